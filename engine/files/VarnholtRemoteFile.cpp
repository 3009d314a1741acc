// Remote-file object I/O; see VarnholtRemoteFile.h.
#include "engine/files/VarnholtRemoteFile.h"

#include <algorithm>
#include <cstring>

#include "common/Generic/Utilities/BasicExceptionMessage.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/ObjectCollector.h"
#include "common/Generic/Utilities/StringHelper.h"
#include "common/RemoteFileAccess/ByteStreamIO.h"
#include "common/RemoteFileAccess/RemoteServerConnectionInterface.h"
#include "engine/api/TExceptionReporter.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/ConnectionRecords.h"
#include "engine/definitions/SmallRecords.h"
#include "engine/definitions/vhsvcref.h"
#include "engine/execution/RunContext.h"
#include "engine/execution/VarnholtRecordSet.h"
#include "engine/records/EngineFile.h"

namespace {

constexpr int kMsgRemoteIo = 2054;
constexpr int kMsgVsamFailed = 2847;
constexpr int kMsgJobMessage = 2940;
constexpr int kSeverity = 1024;
constexpr int64_t kStagingSize = 1 << 20;

}  // namespace

// Copies the connection's name by its length, so a reference without a name gives an empty string.
// The reference itself is kept as a bare pointer and is not freed by the destructor, so it must
// outlive this object.
VarnholtRemoteFile::VarnholtRemoteFile(ServerConnectionReference* reference,
                                       const std::string& path)
    : path_(path),
      connectionName_(reference->name != nullptr
                          ? std::string(reference->name, static_cast<size_t>(reference->nameLength))
                          : std::string()),
      reference_(reference),
      remote_(nullptr),
      staging_(nullptr),
      stagingSize_(0) {}

VarnholtRemoteFile::~VarnholtRemoteFile() {
  delete remote_;
  delete[] staging_;
}

// Returns an object even when no connection can be had. remote_ then stays null, and the open,
// read, write and close methods test for that and answer 0, so the failure surfaces at the first
// open rather than here.
VarnholtRemoteFile* VarnholtRemoteFile::create(ServerConnectionReference* reference,
                                               const std::string& path, int mode) {
  if (reference == nullptr) reportInternalError(__FILE__, __LINE__);
  auto* object = new VarnholtRemoteFile(reference, path);
  // Registered before the connection is tried, so the early return below already hands out an
  // object the collector owns.
  runcontext_get_object_collector()->add(static_cast<VarnholtObjectIO*>(object));
  if (!vhserverref_get_connection(reference)) return object;
  auto* connection = static_cast<RemoteServerConnectionInterface*>(reference->connection);
  int status = 0;
  object->remote_ = connection->openRemoteFile(path, mode, &status);
  // Status 1 comes with a warning from the connection, which is passed on to the validation
  // reporter. Any other non-zero status is an internal error.
  if (status == 1) {
    BasicExceptionMessage* warning = connection->getLastWarningMessage();
    if (warning == nullptr) reportInternalError(__FILE__, __LINE__);
    TValidationExceptionReporter reporter;
    reporter.notifyException(warning, true);
  } else if (status != 0) {
    reportInternalError(__FILE__, __LINE__);
  }
  return object;
}

// The definition receives pointers into this object, including the character storage of
// connectionName_, so it must not be used after the object is deleted. Without a remote file the
// size and the descriptor record are left as they were.
void VarnholtRemoteFile::setupFileBlock(FileDefinition* definition) {
  definition->objectIo = static_cast<VarnholtObjectIO*>(this);
  definition->remoteName = connectionName_.c_str();
  definition->remoteNameLength = static_cast<int32_t>(connectionName_.size());
  if (remote_ == nullptr) {
    definition->exists[0] = 0;
    definition->exists[1] = 0;
    return;
  }
  double size = 0;
  if (getRemoteFileSize(&size)) {
    definition->size = size;
    definition->exists[0] = 1;
    definition->exists[1] = 1;
  } else {
    definition->exists[0] = 0;
    definition->exists[1] = 0;
  }
  if (definition->descriptorRecord != nullptr) definition->descriptorRecord->descriptor = -1;
}

// Asks the connection by path and not through remote_, so the answer follows path_ as setPath last
// left it.
bool VarnholtRemoteFile::getRemoteFileSize(double* size) {
  if (reference_->connection == nullptr) return false;
  return static_cast<RemoteServerConnectionInterface*>(reference_->connection)
      ->getRemoteFileSize(path_, size);
}

// Both outputs are written only on success. On false, text and *detail keep what the caller had in
// them.
bool VarnholtRemoteFile::lastErrorText(std::string& text, std::string* detail) {
  if (remote_ == nullptr) return false;
  bool hasError = false;
  std::string logFile;
  const std::string* reported = remote_->getLastErrorText(&hasError, &logFile);
  if (!hasError || reported == nullptr) return false;
  text = *reported;
  if (detail != nullptr) *detail = logFile;
  return true;
}

bool VarnholtRemoteFile::hasRemoteErrorText() {
  std::string text;
  return lastErrorText(text, nullptr);
}

// Builds one of three results: with a job log name, 2847 followed by a chain of 2940 messages;
// with a text only, 2054 followed by one 2940; with neither, 2054 alone. The caller gets the head
// of the chain.
MessageRecord* VarnholtRemoteFile::reportError() {
  std::string text;
  std::string detail;
  if (!lastErrorText(text, &detail)) text.clear();
  if (!detail.empty()) {
    MessageRecord* first =
        vhmsg_new_record(kMsgVsamFailed, kSeverity, 2, kInsertText, path_.c_str(),
                         static_cast<int>(path_.size()), kInsertText, detail.c_str(),
                         static_cast<int>(detail.size()));
    MessageRecord* last = first;
    // Cuts the text at newlines and makes one message per non-empty line. For "A\n\nB" the pieces
    // start at 0, 2 and 3: "A" is reported, the empty piece at 2 is skipped, "B" ends at the
    // text's size 4, and the next start, 5, ends the loop.
    size_t at = 0;
    while (at < text.size()) {
      size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      if (end > at) {
        MessageRecord* line = vhmsg_new_record(kMsgJobMessage, kSeverity, 1, kInsertText,
                                               text.c_str() + at, static_cast<int>(end - at));
        last->next = line;
        last = line;
      }
      at = end + 1;
    }
    return first;
  }
  if (text.empty()) {
    return vhmsg_new_record(kMsgRemoteIo, kSeverity, 2, kInsertText, path_.c_str(),
                            static_cast<int>(path_.size()), kInsertText, connectionName_.c_str(),
                            static_cast<int>(connectionName_.size()));
  }
  // The server's reason rides as the third insert, which the message's text does not show:
  // a message of its own follows with it.
  MessageRecord* first =
      vhmsg_new_record(kMsgRemoteIo, kSeverity, 3, kInsertText, path_.c_str(),
                       static_cast<int>(path_.size()), kInsertText, connectionName_.c_str(),
                       static_cast<int>(connectionName_.size()), kInsertText, text.c_str(),
                       static_cast<int>(text.size()));
  first->next = vhmsg_new_record(kMsgJobMessage, kSeverity, 1, kInsertText, text.c_str(),
                                 static_cast<int>(text.size()));
  return first;
}

int VarnholtRemoteFile::openInput() {
  return remote_ != nullptr && remote_->openForReading() ? 1 : 0;
}

int VarnholtRemoteFile::read(void* destination, int wanted, int* received) {
  *received = 0;
  if (remote_ == nullptr) return 0;
  int count = 0;
  if (!remote_->read(destination, wanted, &count)) return 0;
  *received = count;
  // A successful read of no bytes is the end of the file (4). It must stay distinct from 0, which
  // is a failure.
  return count > 0 ? 1 : 4;
}

int VarnholtRemoteFile::openOutput() {
  return remote_ != nullptr && remote_->openForWriting() ? 1 : 0;
}

int VarnholtRemoteFile::write(const void* source, int count, int* written) {
  *written = 0;
  if (remote_ == nullptr) return 0;
  int taken = 0;
  // The count taken is passed on even when the write fails, so the caller can see how much went
  // out before the failure.
  const bool ok = remote_->write(source, count, &taken);
  *written = taken;
  return ok ? 1 : 0;
}

// Alternates between filling staging_ from the set and sending it until the set is exhausted. The
// buffer is kept for later calls, at its grown size, and is freed by the destructor.
int VarnholtRemoteFile::writeRecordSet(VarnholtRecordSet* set) {
  if (remote_ == nullptr) return 0;
  // The output layer hands over one buffer's records at a time; they go out in writes of the
  // staging buffer, which grows only for a record larger than it.
  if (staging_ == nullptr) {
    stagingSize_ = kStagingSize;
    staging_ = new char[static_cast<size_t>(stagingSize_)];
  }
  for (;;) {
    int64_t copied = 0;
    const bool exhausted = set->copyOut(staging_, stagingSize_, &copied);
    // Nothing copied while records remain means the next record does not fit. The buffer holds no
    // unsent bytes at this point, so it can be replaced without copying. A 3 MiB record takes it
    // from 1 to 2 to 4 MiB.
    if (copied == 0 && !exhausted) {
      delete[] staging_;
      stagingSize_ *= 2;
      staging_ = new char[static_cast<size_t>(stagingSize_)];
      continue;
    }
    for (int64_t done = 0; done < copied;) {
      // The remote write takes an int count, so a piece is capped at 1 GiB. With 2.5 GiB staged
      // and every piece taken whole, the writes are 1, 1 and 0.5 GiB.
      const int piece = copied - done > (1 << 30) ? (1 << 30) : static_cast<int>(copied - done);
      int taken = 0;
      // A write may take fewer bytes than offered, and the loop then resumes after them. Taking
      // none counts as failure, as the loop would otherwise never end.
      if (!remote_->write(staging_ + done, piece, &taken) || taken <= 0) return 0;
      done += taken;
    }
    // Tested only after the bytes are sent, because the last copyOut can deliver bytes and report
    // exhaustion together.
    if (exhausted) return 4;
  }
}

int VarnholtRemoteFile::close() { return remote_ != nullptr && remote_->close() ? 1 : 0; }

// Gives "connection:path", cut to fit and always terminated when size is positive. With size 8,
// "srv:/a/b" becomes "srv:/a/" and the terminator. A size of zero or less leaves the buffer
// untouched.
const char* VarnholtRemoteFile::describe(char* buffer, int size) {
  if (size <= 0) return buffer;
  const std::string text = connectionName_ + ":" + path_;
  const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return buffer;
}

// Without a remote file the count is dropped silently, as it is in setRecordCount.
void VarnholtRemoteFile::setSkipCount(double count) {
  if (remote_ != nullptr) remote_->setSkipCount(count);
}

void VarnholtRemoteFile::setRecordCount(double count) {
  if (remote_ != nullptr) remote_->setRecordCount(count);
}

double VarnholtRemoteFile::getRecordCount() {
  return remote_ != nullptr ? remote_->getRecordCount() : 0.0;
}

// Changes both copies of the path: path_ serves messages, comparison and the size query, while the
// remote file uses its own for I/O.
void VarnholtRemoteFile::setPath(const std::string& path) {
  path_ = path;
  if (remote_ != nullptr) remote_->setPath(path);
}

// Paths are compared exactly, case included; only the connection names ignore case.
bool VarnholtRemoteFile::isSameAs(const VarnholtRemoteFile& other) const {
  if (this == &other) return true;
  if (path_ != other.path_) return false;
  return StringHelper::toUpperCase(connectionName_) ==
         StringHelper::toUpperCase(other.connectionName_);
}

// The cast yields null for a null object as well as for another kind of object I/O, so both give
// false. detail may be null when the log's name is not wanted.
bool vhremotefile_error_text(std::string* detail, VarnholtObjectIO* object, std::string& text) {
  auto* remote = dynamic_cast<VarnholtRemoteFile*>(object);
  return remote != nullptr && remote->lastErrorText(text, detail);
}
