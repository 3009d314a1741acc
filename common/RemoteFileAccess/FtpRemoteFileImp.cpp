// FTP remote files; see FtpRemoteFileImp.h.
//
// A read after an open that failed answers false, so that a download that never started is
// reported as the failure it is and not taken for an empty file.
#include "common/RemoteFileAccess/FtpRemoteFileImp.h"

#include <unistd.h>

#include <cstring>

#include "common/Generic/Utilities/InternalError.h"
#include "common/RemoteFileAccess/FtpServerConnectionImp.h"
#include "common/RemoteFileAccess/FtpWrapperObject.h"
#include "common/RemoteFileAccess/MainframePaths.h"

// Moves bytes between a caller and one file on an FTP server. The first read or write opens its
// own transfer; both go through openTransfer, which leaves the driver's handle in data_, and
// closeTransfer ends the transfer and clears data_. Failures collect in errorText_: while it holds
// text, read and write move no more bytes, and getLastErrorText hands it out. The connection and
// the wrapper are borrowed and must stay alive while the object is in use.
FtpRemoteFileImp::FtpRemoteFileImp(const std::string& path, FtpServerConnectionImp* connection,
                                   FtpWrapperObject* wrapper, int mode, int sharedAccessLog)
    : wrapper_(wrapper),
      errorReported_(false),
      mode_(mode),
      data_(nullptr),
      connection_(connection),
      transferType_('I'),
      sharedAccessLog_(sharedAccessLog),
      writingStarted_(false),
      readingStarted_(false),
      openFailed_(false),
      skipCount_(0),
      recordCount_(0) {
  if (wrapper_ == nullptr) reportInternalError(__FILE__, __LINE__);
  // Mode 3 differs from mode 0 only in the transfer type: it becomes 'A' with mode_ 0, so such a
  // file is later retrieved with NORDW.
  if (mode_ == 3) {
    transferType_ = 'A';
    mode_ = 0;
  }
  setPath(path);
}

FtpRemoteFileImp::~FtpRemoteFileImp() {
  if (sharedAccessLog_ >= 0) ::close(sharedAccessLog_);
}

void FtpRemoteFileImp::setPath(const std::string& path) {
  name_ = path;
  mainframe_map_path(path, remoteName_, dataSetName_);
}

void FtpRemoteFileImp::recordLastResponse() { errorText_ = connection_->getLastResponseLine(); }

// Tries once more, in active mode, when the passive data connection fails. The switch is kept by
// the connection, so later transfers start in active mode.
bool FtpRemoteFileImp::openTransfer(const char* path, int kind, char type) {
  FtpControlHandle* control = connection_->getControlHandle();
  int rc = wrapper_->openTransfer(path, kind, type, control, &data_);
  if (rc == 1) return true;
  if (rc == kFtpPassiveFailed) {
    connection_->switchToActiveMode();
    rc = wrapper_->openTransfer(path, kind, type, connection_->getControlHandle(), &data_);
    if (rc == 1) return true;
  }
  data_ = nullptr;
  recordLastResponse();
  return false;
}

bool FtpRemoteFileImp::openForReading() {
  // A full close also drops the VSAM copy, so the reopened file gets a fresh one. The reply that
  // an early close may record is cleared, as it would make read refuse the new transfer.
  if (data_ != nullptr) {
    closeTransfer(true);
    errorText_.clear();
  }
  openFailed_ = false;
  if (!connection_->isConnected()) connection_->connectAndLogin();
  std::string name = remoteName_;
  if (mode_ == 2) {
    if (!prepareVsamCopy()) {
      openFailed_ = true;
      return false;
    }
    name = temporaryDataSet_;
  }
  // Sent before each retrieval because other files share this control connection and may have left
  // the opposite setting.
  wrapper_->site(mode_ != 0 ? "RDW" : "NORDW", connection_->getControlHandle());
  const bool opened = openTransfer(name.c_str(), kFtpTransferRetrieve, transferType_);
  openFailed_ = !opened;
  return opened;
}

bool FtpRemoteFileImp::openForWriting() {
  if (data_ != nullptr) {
    closeTransfer(false);
    errorText_.clear();
  }
  if (!connection_->isConnected()) connection_->connectAndLogin();
  return openTransfer(remoteName_.c_str(), kFtpTransferStore, transferType_);
}

// End of data is true with a count of 0; false means an error or no open transfer.
bool FtpRemoteFileImp::read(void* buffer, int length, int* count) {
  bool ok = true;
  if (!readingStarted_) {
    readingStarted_ = true;
    ok = openForReading();
  }
  *count = 0;
  if (!ok || openFailed_) {
    if (errorText_.empty()) errorText_ = connection_->getLastResponseLine();
    return false;
  }
  if (!errorText_.empty() || data_ == nullptr) return false;
  const int n = wrapper_->read(buffer, length, data_);
  if (n < 0) {
    recordLastResponse();
    return false;
  }
  *count = n;
  return true;
}

bool FtpRemoteFileImp::write(const void* buffer, int length, int* count) {
  bool ok = true;
  if (!writingStarted_) {
    writingStarted_ = true;
    ok = openForWriting();
  }
  *count = 0;
  if (ok && errorText_.empty() && data_ != nullptr) {
    *count = wrapper_->write(buffer, length, data_);
    if (*count == 0) recordLastResponse();
  }
  return *count > 0;
}

bool FtpRemoteFileImp::closeTransfer(bool full) {
  const int r = data_ != nullptr ? wrapper_->closeTransfer(data_) : 1;
  data_ = nullptr;
  // The reply is taken before the VSAM copy is deleted, since that command brings a new reply. An
  // earlier error text is kept.
  if (r != 1 && errorText_.empty()) recordLastResponse();
  if (full) {
    deleteVsamCopy();
    removeAccessLogFile();
  }
  return r == 1;
}

// Call this before close: it marks the access log as reported, which keeps removeAccessLogFile
// from deleting it. Once a log exists the answer is the JES messages, which the close clears.
const std::string* FtpRemoteFileImp::getLastErrorText(bool* hasError, std::string* logFileName) {
  *hasError = !errorText_.empty();
  if (errorText_.empty()) return &errorText_;
  if (logFileName != nullptr) *logFileName = accessLogFileName_;
  errorReported_ = true;
  return accessLogFileName_.empty() ? &errorText_ : &jclMessages_;
}

bool FtpRemoteFileImp::makeDirectory(const std::string& path) {
  return connection_->makeRemoteDirectory(path);
}
