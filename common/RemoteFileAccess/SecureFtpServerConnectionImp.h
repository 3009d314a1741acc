// A connection to a Secure FTP server: loads the SFTP driver library on its first connect,
// starts an SSH session over its own socket to port 22, checks the server's host key against
// ~/.talvane/tlv_known_hosts (a server met for the first time is added, with warning 2779),
// logs on by password or by a key set of the key-set file, and starts SFTP. Every failure
// leaves one numbered message held.
#pragma once

#include <string>

#include "common/RemoteFileAccess/RemoteServerConnectionInterface.h"

class DynamicLoadableLibrarySystemObject;
class LibsshWrapperObject;
class SocketSystemObject;
struct SshSessionHandle;
struct SftpSessionHandle;

class SecureFtpServerConnectionImp : public virtual RemoteServerConnectionInterface {
 public:
  // method: 0 none, 1 password (secret scrambled), 2 key set (secret its name).
  SecureFtpServerConnectionImp(const std::string& host, const std::string& user, int method,
                               const std::string& secret);
  SecureFtpServerConnectionImp(const SecureFtpServerConnectionImp&) = delete;
  SecureFtpServerConnectionImp& operator=(const SecureFtpServerConnectionImp&) = delete;
  ~SecureFtpServerConnectionImp() override;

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

  // Starts a new session over the loaded driver: 0, 1 (server added) or 2 (error held).
  int startSession();
  SftpSessionHandle* getSftpHandle() const { return sftp_; }

 private:
  void disconnect();
  bool verifyHostKey();
  bool addToKnownHosts();
  bool authenticate();
  bool authenticateByPassword();
  bool authenticateByKeySet();
  bool resolveKeySet(std::string& publicKeyFile, std::string& privateKeyFile,
                     std::string& passPhrase);
  std::string sessionReason();
  // Holds message as the error; the first error held stands until the next session start.
  void recordError(BasicExceptionMessage* message);
  void requireDriver() const;

  // What the task gave.
  std::string host_;
  std::string user_;
  int method_;
  std::string secret_;  // password scrambled, or the key-set name

  // The driver and the session.
  DynamicLoadableLibrarySystemObject* library_;  // owned; null until loaded
  LibsshWrapperObject* wrapper_;                  // owned through the library
  SocketSystemObject* socket_;                    // owned; a new one per connect
  SshSessionHandle* session_;
  SftpSessionHandle* sftp_;

  BasicExceptionMessage* error_;    // owned
  BasicExceptionMessage* warning_;  // owned
  bool hostAdded_;
};
