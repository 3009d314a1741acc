// The VSAM copy of FTP remote files: the LISTCAT and REPRO jobs sent to JES, the polling of the
// job list, the access log. See FtpRemoteFileImp.h and FtpJobControl.h.
//
// The polling ends after kMostPolls seconds with a reason in the error text, so that a job
// that never reaches the output queue does not hold the run for ever. Access logs are made
// readable by their owner only (0600): they hold the job cards.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <vector>

#include "common/Generic/System/SystemObject.h"
#include "common/Generic/Utilities/StringHelper.h"
#include "common/RemoteFileAccess/FtpJobControl.h"
#include "common/RemoteFileAccess/FtpRemoteFileImp.h"
#include "common/RemoteFileAccess/FtpServerConnectionImp.h"
#include "common/RemoteFileAccess/FtpWrapperObject.h"

namespace {

// Copies a VSAM data set into a temporary sequential one by running two batch jobs over FTP.
// prepareVsamCopy sends a LISTCAT job to learn the size, then a REPRO job with space to match.
// submitJob logs and stores each job text, then polls once a second through collectJobOutput,
// which fetches the output and deletes the job from the spool. All steps share the file's single
// data_ handle, so each transfer must be closed before the next opens. The server is put in JES
// mode for a job and back to data sets after it.
constexpr int kMostPolls = 600;
constexpr int kListPiece = 1024;
constexpr int kOutputPiece = 10240;

// The expanded text must fit 64 characters with its NUL; the two formats used here give 19 and 20.
std::string localTime(const char* format) {
  char text[64];
  const std::time_t now = std::time(nullptr);
  struct tm parts {};
  localtime_r(&now, &parts);
  std::strftime(text, sizeof text, format, &parts);
  return text;
}

// Continues after short writes and interrupted calls. When a write fails, errno is left for the
// caller to turn into text.
bool writeAll(int descriptor, const std::string& text) {
  size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(descriptor, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    written += static_cast<size_t>(n);
  }
  return true;
}

std::string temporaryDirectory() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
}

}  // namespace

bool FtpRemoteFileImp::prepareVsamCopy() {
  if (!temporaryDataSet_.empty()) return true;
  const std::string user = connection_->getUserName();
  const std::string jobName = ftpjob_job_name(user);
  const std::string dataSet = ftpjob_temporary_data_set(user);
  const std::string jobCard = buildJobCard(jobName, connection_->getJobCard());
  // The assumed size stands when the LISTCAT job fails or its output tells no size: 500000 / 224
  // asks for about 2232 tracks.
  int64_t size = kAssumedVsamKilobytes;
  std::string output;
  if (submitJob(jobName, ftpjob_listcat_job(jobCard, dataSetName_), output)) {
    int64_t estimated = 0;
    if (estimateVsamSize(output, &estimated)) size = estimated;
  }
  const std::string repro = ftpjob_repro_job(jobCard, dataSetName_, dataSet,
                                             ftpjob_tracks(size), skipCount_, recordCount_);
  // The quotes make the server take the name as fully qualified instead of putting the user's
  // prefix before it; the job text uses it without them. It is set before the job runs so that the
  // close also deletes a copy left by a failed REPRO.
  temporaryDataSet_ = "'" + dataSet + "'";
  return submitJob(jobName, repro, output);
}

bool FtpRemoteFileImp::submitJob(const std::string& jobName, const std::string& jcl,
                                 std::string& output) {
  const std::string text = StringHelper::toUpperCase(jcl);
  output.clear();
  // The text is logged before anything is sent, and a job that cannot be logged is not submitted.
  if (!writeAccessLog("\n*** JCL SENT ON " + localTime("%Y-%m-%d %H:%M:%S") + " ***\n\n" +
                      text)) {
    return false;
  }
  FtpControlHandle* control = connection_->getControlHandle();
  // In JES mode a store submits a job, a listing shows the jobs, a retrieval fetches spool output
  // and a delete removes the job.
  if (wrapper_->site("file=jes", control) == 0) {
    recordLastResponse();
    return false;
  }
  const char* reply = wrapper_->getLastResponse(control);
  // Reply codes beginning with 4 or 5 are refusals: "200" passes, "504" does not.
  if (reply == nullptr || reply[0] > '3') {
    recordLastResponse();
    return false;
  }
  // Type 'A' lets the server translate the job text into its own character set.
  bool stored = openTransfer(jobName.c_str(), kFtpTransferStore, 'A');
  for (size_t at = 0; stored && at < text.size();) {
    const int n = wrapper_->write(text.data() + at, static_cast<int>(text.size() - at), data_);
    if (n == 0) {
      recordLastResponse();
      stored = false;
      break;
    }
    at += static_cast<size_t>(n);
  }
  // The transfer is closed even after a failed write. A failing close is recorded only if the
  // writes went well, so the first error stays.
  if (data_ != nullptr) {
    if (wrapper_->closeTransfer(data_) != 1 && stored) {
      recordLastResponse();
      stored = false;
    }
    data_ = nullptr;
  }
  if (stored) {
    bool again = true;
    int polls = 0;
    while (again) {
      // Allows 600 looks at the job list; the 601st pass gives up. Time spent on the listings
      // comes on top of the sleeps.
      if (++polls > kMostPolls) {
        errorText_ = "the job " + jobName + " did not finish within " +
                     std::to_string(kMostPolls) + " seconds";
        stored = false;
        break;
      }
      sleep(1);
      if (!collectJobOutput(jobName, output, again)) break;
    }
  }
  // Without this, the following retrieval of the copy would look in the spool instead of among the
  // data sets.
  wrapper_->site("file=seq", connection_->getControlHandle());
  return stored;
}

// Sets again when the job is listed but not yet in the output queue. False means only that the
// listing could not be opened.
bool FtpRemoteFileImp::collectJobOutput(const std::string& jobName, std::string& output,
                                        bool& again) {
  again = false;
  if (!openTransfer(nullptr, kFtpTransferList, 'A')) return false;
  std::string list;
  std::vector<char> piece(kListPiece);
  for (;;) {
    const int n = wrapper_->read(piece.data(), kListPiece, data_);
    if (n <= 0) break;
    list.append(piece.data(), static_cast<size_t>(n));
  }
  wrapper_->closeTransfer(data_);
  data_ = nullptr;
  // Ends the last line too, so the search for a line feed below always succeeds.
  list += "\n";
  size_t at = 0;
  while (at < list.size()) {
    const size_t end = list.find('\n', at);
    const std::string line = list.substr(at, end - at);
    at = end + 1;
    // The blank keeps a longer name from matching: "USERA1 " is not found in "USERA12 JOB00042".
    if (line.find(jobName + " ") == std::string::npos) continue;
    if (line.find("OUTPUT") == std::string::npos) {
      again = true;
      continue;
    }
    // From "USERA1 JOB00042 OUTPUT" this takes "JOB00042", the text from "JOB" up to the next
    // blank.
    const size_t job = line.find("JOB");
    if (job == std::string::npos) continue;  // no job id to fetch the output by
    const size_t blank = line.find(' ', job);
    const std::string jobId = line.substr(job, blank == std::string::npos ? std::string::npos
                                                                          : blank - job);
    if (openTransfer(jobId.c_str(), kFtpTransferRetrieve, 'A')) {
      std::vector<char> chunk(kOutputPiece);
      for (;;) {
        const int n = wrapper_->read(chunk.data(), kOutputPiece, data_);
        if (n <= 0) break;
        output.append(chunk.data(), static_cast<size_t>(n));
      }
      wrapper_->closeTransfer(data_);
      data_ = nullptr;
    }
    // The job is deleted only once its output is in the log. Both jobs run under one name, so a
    // LISTCAT job left in the spool could be taken for the REPRO job.
    if (writeAccessLog("\n*** JCL OUTPUT ***\n\n" + output)) {
      jclMessages_ = extractJobMessages(output, jobId);
      if (wrapper_->deleteFile(jobId.c_str(), connection_->getControlHandle()) == 0) {
        recordLastResponse();
      }
    }
    // An earlier line of the same name may have set this; output found here ends the polling.
    again = false;
    break;
  }
  return true;
}

bool FtpRemoteFileImp::writeAccessLog(const std::string& text) {
  bool ok = true;
  int descriptor = -1;
  if (accessLogFileName_.empty()) {
    std::string base = name_;
    const size_t cut = base.find_last_of("/\\");
    if (cut != std::string::npos) base = base.substr(cut + 1);
    std::string path = temporaryDirectory() + "/talvane_vsamAccessLog_" + base +
                       localTime("_%Y.%m.%d.%H.%M.%S") + "XXXXXX.log";
    std::vector<char> name(path.begin(), path.end());
    name.push_back('\0');
    // The 4 is the length of ".log"; the six X directly before it are replaced in place, hence the
    // writable buffer.
    descriptor = mkstemps(name.data(), 4);  // made 0600
    errorReported_ = false;
    if (descriptor >= 0) accessLogFileName_ = name.data();
  } else {
    descriptor = ::open(accessLogFileName_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  }
  if (descriptor < 0 || !writeAll(descriptor, text)) {
    errorText_ = SystemObject::getErrorText(errno);
    ok = false;
  }
  if (descriptor >= 0) ::close(descriptor);
  // The shared log gets the text even when the file's own log failed; either failure makes the
  // answer false.
  if (sharedAccessLog_ >= 0 && !writeAll(sharedAccessLog_, text)) {
    errorText_ = SystemObject::getErrorText(errno);
    ok = false;
  }
  return ok;
}

// Clearing the name lets the next open make a new copy. The server's answer to the delete is not
// looked at.
void FtpRemoteFileImp::deleteVsamCopy() {
  if (temporaryDataSet_.empty()) return;
  wrapper_->deleteFile(temporaryDataSet_.c_str(), connection_->getControlHandle());
  temporaryDataSet_.clear();
}

// The name is forgotten even when the file stays, so the next job text starts a new log.
void FtpRemoteFileImp::removeAccessLogFile() {
  if (!accessLogFileName_.empty() && !errorReported_) ::unlink(accessLogFileName_.c_str());
  accessLogFileName_.clear();
  jclMessages_.clear();
  errorReported_ = false;
}
