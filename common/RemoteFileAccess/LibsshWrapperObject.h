// The object the Secure FTP driver library ("lib" + "RAVovizuZudide_64" + ".so") hands out: the
// SSH session, host-key, authentication and SFTP file steps, called through fixed slots (the
// destructor takes slots 0 and 1; the reserved slots are never called). The library exports
// `getLibsshWrapperObject` (a new object) and `deleteLibsshWrapperObject` (takes it back).
//
// Handles are opaque; texts are NUL-terminated; a status is 0 on success.
#pragma once

#include <cstdint>

struct SshSessionHandle;
struct SftpSessionHandle;
struct SftpFileHandle;

// What statFile gives: bit 0 of flags says the size is present.
struct SftpFileAttributes {
  uint32_t flags;
  uint64_t size;
  uint32_t permissions;
};

// SFTP open flags and the largest transfer of one call.
inline constexpr int kSftpOpenRead = 1;
inline constexpr int kSftpOpenWrite = 2;
inline constexpr int kSftpOpenCreate = 8;
inline constexpr int kSftpOpenTruncate = 16;
inline constexpr int kSftpLargestTransfer = 32768;
// Answers of checkKnownHost.
inline constexpr int kHostKnown = 0;
inline constexpr int kHostOtherKeyType = -1;
inline constexpr int kHostNotKnown = -2;
inline constexpr int kHostNoFile = -3;
inline constexpr int kHostKeyChanged = -4;

class LibsshWrapperObject {
 public:
  virtual ~LibsshWrapperObject() = default;
  virtual SshSessionHandle* createSession() = 0;
  virtual int startupSession(SshSessionHandle* session, int socketDescriptor) = 0;
  virtual int disconnectSession(SshSessionHandle* session, const char* description) = 0;
  virtual void freeSession(SshSessionHandle* session) = 0;
  // The session's last error text (the driver's, valid until the next call).
  virtual int getSessionError(SshSessionHandle* session, const char** text) = 0;
  // Type 1: the host-key algorithms, comma-separated, in order of preference.
  virtual int setMethodPreference(SshSessionHandle* session, int type, const char* list) = 0;
  virtual int reserved8() = 0;
  virtual int reserved9() = 0;
  virtual int checkKnownHost(SshSessionHandle* session, const char* file, const char* host) = 0;
  virtual int addKnownHost(SshSessionHandle* session, const char* file, const char* host) = 0;
  // A text describing the server's host key (type and fingerprint).
  virtual int getHostKeyDescription(SshSessionHandle* session, const char** text) = 0;
  virtual int isAuthenticated(SshSessionHandle* session) = 0;
  // Comma-separated method names, or null (none, or the server accepted "none").
  virtual const char* getAuthenticationList(SshSessionHandle* session, const char* user) = 0;
  virtual int authenticateWithPassword(SshSessionHandle* session, const char* user,
                                       const char* password) = 0;
  virtual int authenticateWithPublicKey(SshSessionHandle* session, const char* user,
                                        const char* publicKeyFile, const char* privateKeyFile,
                                        const char* passPhrase) = 0;
  virtual SftpSessionHandle* initSftp(SshSessionHandle* session) = 0;
  virtual void shutdownSftp(SftpSessionHandle* sftp) = 0;
  virtual unsigned long getSftpLastError(SftpSessionHandle* sftp) = 0;
  virtual int reserved20() = 0;
  virtual int reserved21() = 0;
  virtual int reserved22() = 0;
  virtual int removeFile(SftpSessionHandle* sftp, const char* path) = 0;
  virtual int reserved24() = 0;
  virtual int statFile(SftpSessionHandle* sftp, const char* path,
                       SftpFileAttributes* attributes) = 0;
  // -1 on failure.
  virtual int resolvePath(SftpSessionHandle* sftp, const char* path, char* buffer, int size) = 0;
  virtual SftpFileHandle* openFile(SftpSessionHandle* sftp, const char* path, int flags,
                                   int permissions) = 0;
  virtual int closeFile(SftpFileHandle* file) = 0;
  // Bytes read (at most kSftpLargestTransfer), 0 at the end, -1 on failure.
  virtual int64_t readFile(SftpFileHandle* file, void* buffer, int64_t size) = 0;
  // Bytes written, -1 on failure.
  virtual int64_t writeFile(SftpFileHandle* file, const void* buffer, int64_t size) = 0;
};

extern "C" {
using GetLibsshWrapperObjectFunction = LibsshWrapperObject* (*)();
using DeleteLibsshWrapperObjectFunction = void (*)(LibsshWrapperObject*);
}
