// One file on a Secure FTP server as a byte stream, through the connection's driver: reads and
// writes go in driver calls of at most 32 KiB straight into or from the caller's buffer. The
// first error of the object is kept as its text ("following sftp error code (n) ...").
#pragma once

#include <cstdint>
#include <string>

#include "common/RemoteFileAccess/ByteStreamIO.h"

class LibsshWrapperObject;
class SecureFtpServerConnectionImp;
struct SftpFileHandle;

class SecureFtpRemoteFileImp : public virtual ByteStreamIO {
 public:
  // The connection and its wrapper must outlive the file; a null wrapper is a broken invariant.
  SecureFtpRemoteFileImp(const std::string& path, SecureFtpServerConnectionImp* connection,
                         LibsshWrapperObject* wrapper);
  SecureFtpRemoteFileImp(const SecureFtpRemoteFileImp&) = delete;
  SecureFtpRemoteFileImp& operator=(const SecureFtpRemoteFileImp&) = delete;
  // Does not close an open handle: the caller closes first.
  ~SecureFtpRemoteFileImp() override = default;

  bool openForReading() override { return open(false); }
  bool openForWriting() override { return open(true); }
  bool read(void* buffer, int length, int* count) override;
  bool write(const void* buffer, int length, int* count) override;
  bool close() override;
  const std::string* getLastErrorText(bool* hasError, std::string* logFileName) override;
  void setPath(const std::string& path) override { path_ = path; }
  bool copyToLocalFile(const std::string& localPath) override;
  bool pathExists(const std::string& path) override;
  bool makeDirectory(const std::string& path) override;
  void setSkipCount(double) override {}
  void setRecordCount(double) override {}
  bool reservedOperation() override { return false; }
  double getRecordCount() override { return 0.0; }

 private:
  bool open(bool forWriting);
  void recordError();

  std::string path_;
  SftpFileHandle* handle_;                   // null while closed
  SecureFtpServerConnectionImp* connection_;  // not owned
  LibsshWrapperObject* wrapper_;             // the connection's
  std::string errorText_;                    // empty: no error
  int64_t bytesWritten_;                     // since the open for writing
  bool writeStarted_;
  bool readStarted_;
  bool writing_;                             // direction of the open handle
};
