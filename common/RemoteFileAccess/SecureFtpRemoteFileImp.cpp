// Secure FTP remote files; see SecureFtpRemoteFileImp.h.
//
// A session found dead at an open is restarted and the file opened again from its start, but
// never once bytes went out through the open handle: reopening would truncate the target and
// lose them, so the write fails instead and the caller reports it.
#include "common/RemoteFileAccess/SecureFtpRemoteFileImp.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "common/Generic/System/SystemObject.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/RemoteFileAccess/LibsshWrapperObject.h"
#include "common/RemoteFileAccess/SecureFtpServerConnectionImp.h"
#include "common/ResourceInterlude/MessageCatalogue.h"

namespace {

// Streams one remote file through the SFTP driver, borrowing the session from its connection. The
// first read or write opens the handle, restarting a dead session if needed; later calls use that
// handle without probing the connection again. close() drops the handle but leaves the started
// flags set, so reading or writing again after a close needs an explicit openForReading() or
// openForWriting() first.
constexpr int kResourceSftpError = 10060;
constexpr int kReadFlags = kSftpOpenRead;
constexpr int kWriteFlags = kSftpOpenWrite | kSftpOpenCreate | kSftpOpenTruncate;
constexpr int kNewFilePermissions = 0644;

}  // namespace

SecureFtpRemoteFileImp::SecureFtpRemoteFileImp(const std::string& path,
                                               SecureFtpServerConnectionImp* connection,
                                               LibsshWrapperObject* wrapper)
    : path_(path),
      handle_(nullptr),
      connection_(connection),
      wrapper_(wrapper),
      bytesWritten_(0),
      writeStarted_(false),
      readStarted_(false),
      writing_(false) {
  if (wrapper_ == nullptr) reportInternalError(__FILE__, __LINE__);
}

bool SecureFtpRemoteFileImp::open(bool forWriting) {
  if (!connection_->isConnected()) {
    if (handle_ != nullptr && writing_ && bytesWritten_ > 0) {
      errorText_ = "the connection to the server was lost while the file was written";
      return false;
    }
    // The handle belongs to the dead session, so it must go before startSession() frees that
    // session. An error from this close is cleared below, because a fresh attempt follows.
    close();
    if (handle_ != nullptr) reportInternalError(__FILE__, __LINE__);
    errorText_.clear();
    const int started = connection_->startSession();
    // The connection holds the message of a failed start.
    if (started == 2) return false;
    if (started != 0 && started != 1) reportInternalError(__FILE__, __LINE__);
  }
  // An open handle on a live session is kept, so a repeated open neither truncates the target nor
  // resets bytesWritten_.
  if (handle_ != nullptr) return true;
  SftpSessionHandle* sftp = connection_->getSftpHandle();
  if (sftp == nullptr) reportInternalError(__FILE__, __LINE__);
  handle_ = wrapper_->openFile(sftp, path_.c_str(), forWriting ? kWriteFlags : kReadFlags,
                               forWriting ? kNewFilePermissions : 0);
  if (handle_ == nullptr) {
    recordError();
    return false;
  }
  writing_ = forWriting;
  bytesWritten_ = 0;
  return true;
}

bool SecureFtpRemoteFileImp::read(void* buffer, int length, int* count) {
  if (!readStarted_) {
    readStarted_ = true;
    if (!openForReading()) return false;
  }
  if (handle_ == nullptr) reportInternalError(__FILE__, __LINE__);
  *count = 0;
  auto* at = static_cast<char*>(buffer);
  // Short reads are joined until the buffer is full or the file ends. For a length of 70000, full
  // driver calls ask for 32768, 32768 and 4464 bytes. For a positive length, success with a count
  // of 0 means the end of the file.
  while (*count < length) {
    const int64_t wanted = std::min<int64_t>(length - *count, kSftpLargestTransfer);
    const int64_t n = wrapper_->readFile(handle_, at + *count, wanted);
    if (n < 0) {
      recordError();
      return false;
    }
    if (n == 0) break;
    *count += static_cast<int>(n);
  }
  return true;
}

bool SecureFtpRemoteFileImp::write(const void* buffer, int length, int* count) {
  if (!writeStarted_) {
    writeStarted_ = true;
    if (!openForWriting()) return false;
  }
  if (handle_ == nullptr) reportInternalError(__FILE__, __LINE__);
  *count = 0;
  const auto* at = static_cast<const char*>(buffer);
  while (*count < length) {
    const int64_t given = std::min<int64_t>(length - *count, kSftpLargestTransfer);
    const int64_t n = wrapper_->writeFile(handle_, at + *count, given);
    if (n < 0) {
      recordError();
      return false;
    }
    // A driver that accepts nothing would keep this loop running forever.
    if (n == 0) reportInternalError(__FILE__, __LINE__);
    *count += static_cast<int>(n);
    // A count above 0 is what stops open() from reopening, and so truncating, the target after a
    // lost connection.
    bytesWritten_ += n;
  }
  return true;
}

bool SecureFtpRemoteFileImp::close() {
  if (handle_ == nullptr) return true;
  const int status = wrapper_->closeFile(handle_);
  // Cleared before the status is judged, so a failed close never leads to a second close of the
  // same handle.
  handle_ = nullptr;
  if (status != 0) {
    recordError();
    return false;
  }
  return true;
}

void SecureFtpRemoteFileImp::recordError() {
  // Later failures are often consequences of the first, so the first text stays.
  if (!errorText_.empty()) return;
  SftpSessionHandle* sftp = connection_->getSftpHandle();
  if (sftp == nullptr) reportInternalError(__FILE__, __LINE__);
  const unsigned long code = wrapper_->getSftpLastError(sftp);
  char pattern[520];
  int length = 0;
  resource_text_get(kResourceSftpError, pattern, &length);
  char text[600];
  std::snprintf(text, sizeof text, pattern, static_cast<int>(code));
  errorText_ = text;
}

// The result points at the member itself, so later errors change the text and it ends with this
// object.
const std::string* SecureFtpRemoteFileImp::getLastErrorText(bool* hasError, std::string*) {
  *hasError = !errorText_.empty();
  return &errorText_;
}

bool SecureFtpRemoteFileImp::copyToLocalFile(const std::string& localPath) {
  // Comes before the local open, which truncates its target: a remote file that cannot be opened
  // leaves the local one as it was.
  if (!openForReading()) return false;
  // Keeps the first read() below from calling open() again, which would probe the server a second
  // time.
  readStarted_ = true;
  bool result = true;
  const int local = ::open(localPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (local < 0) {
    errorText_ = SystemObject::getErrorText(errno);
    result = false;
  } else {
    std::vector<char> buffer(kSftpLargestTransfer);
    for (;;) {
      int count = 0;
      if (!read(buffer.data(), static_cast<int>(buffer.size()), &count)) {
        result = false;
        break;
      }
      if (count <= 0) break;
      if (::write(local, buffer.data(), static_cast<size_t>(count)) != count) {
        errorText_ = SystemObject::getErrorText(errno);
        result = false;
        break;
      }
    }
    ::close(local);
  }
  // Reached after a failed local open too, so the remote handle is not left open.
  close();
  return result;
}

bool SecureFtpRemoteFileImp::pathExists(const std::string&) { return false; }

// The connection does not offer directories over Secure FTP, so the answer is false.
bool SecureFtpRemoteFileImp::makeDirectory(const std::string& path) {
  return connection_->makeRemoteDirectory(path);
}
