// A connection to an FTP server: loads the FTP driver library on its first connect, keeps one
// control connection, logs on with the password it holds scrambled (unscrambled only for the
// logon), uses passive data connections until the server refuses one, and notices MVS servers.
// It makes the FtpRemoteFileImp objects through which files are read and written.
#pragma once

#include <string>

#include "common/RemoteFileAccess/RemoteServerConnectionInterface.h"

class DynamicLoadableLibrarySystemObject;
class FtpWrapperObject;
struct FtpControlHandle;

class FtpServerConnectionImp : public virtual RemoteServerConnectionInterface {
 public:
  FtpServerConnectionImp(const std::string& host, const std::string& user,
                         const std::string& scrambledPassword, const std::string& jobCard);
  FtpServerConnectionImp(const FtpServerConnectionImp&) = delete;
  FtpServerConnectionImp& operator=(const FtpServerConnectionImp&) = delete;
  ~FtpServerConnectionImp() override;

  int connect() override;
  bool transferFile(const std::string& first, const std::string& second) override;
  ByteStreamIO* openRemoteFile(const std::string& path, int mode, int* status) override;
  bool getRemoteFileSize(const std::string& path, double* size) override;
  bool deleteRemoteFile(const std::string& path) override;
  bool makeRemoteDirectory(const std::string& path) override;
  bool isConnected() override;
  bool reservedOperation() override;
  bool isMvsDataSet(const std::string& path) override;
  bool getSystemType(std::string& text) override;
  BasicExceptionMessage* getLastErrorMessage() override { return error_; }
  BasicExceptionMessage* getLastWarningMessage() override { return warning_; }

  // For the remote files: a new control connection and logon (0, or 2 with an error held).
  int connectAndLogin();
  FtpControlHandle* getControlHandle() const { return control_; }
  std::string getUserName() const { return user_; }
  std::string getJobCard() const { return jobCard_; }
  // Active data connections from now on, for this and every later logon.
  void switchToActiveMode();
  // The first line of the server's last reply.
  std::string getLastResponseLine();

 private:
  void disconnect();
  void setLastError(BasicExceptionMessage* message);
  void setLastWarning(BasicExceptionMessage* message);

  std::string host_;      // "host" or "host:port"
  std::string user_;
  std::string password_;  // scrambled
  std::string jobCard_;

  FtpControlHandle* control_;                    // null when not connected
  DynamicLoadableLibrarySystemObject* library_;  // owned; null until loaded
  FtpWrapperObject* wrapper_;                    // owned through the library
  bool activeMode_;
  bool mvsServer_;                               // the system type was exactly "MVS"

  BasicExceptionMessage* error_;    // owned
  BasicExceptionMessage* warning_;  // owned
};
