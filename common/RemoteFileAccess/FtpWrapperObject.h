// The object the FTP driver library ("lib" + "RORizEzuruz_64" + ".so") hands out: one virtual
// operation per FTP step, called through fixed slots (the destructor takes slots 0 and 1; the
// reserved slots are never called). The library exports `getFtpWrapperObject` (a new object)
// and `deleteFtpWrapperObject` (takes it back).
//
// Handles are opaque: a control handle per control connection, a data handle per transfer.
// Texts are NUL-terminated.
#pragma once

struct FtpControlHandle;
struct FtpDataHandle;

// Kinds of openTransfer.
inline constexpr int kFtpTransferList = 2;
inline constexpr int kFtpTransferRetrieve = 3;
inline constexpr int kFtpTransferStore = 4;
// Option 1 of setOption: the data connection mode.
inline constexpr int kFtpOptionConnectionMode = 1;
inline constexpr int kFtpModePassive = 1;
inline constexpr int kFtpModeActive = 2;
// openTransfer's answer when a passive data connection failed.
inline constexpr int kFtpPassiveFailed = -2;

class FtpWrapperObject {
 public:
  virtual ~FtpWrapperObject() = default;
  virtual void initialize() = 0;
  // host may be "host:port". Non-zero: connected, *handle set.
  virtual int connect(const char* host, FtpControlHandle** handle) = 0;
  virtual int login(const char* user, const char* password, FtpControlHandle* handle) = 0;
  virtual void quit(FtpControlHandle* handle) = 0;
  // The last reply, lines ending in CR LF, reply code first; never null.
  virtual const char* getLastResponse(FtpControlHandle* handle) = 0;
  // Non-zero: the terminated system type in buffer.
  virtual int getSystemType(char* buffer, int size, FtpControlHandle* handle) = 0;
  virtual int site(const char* command, FtpControlHandle* handle) = 0;
  virtual int reserved9() = 0;
  virtual int reserved10() = 0;
  // Greater than 0: created.
  virtual int makeDirectory(const char* path, FtpControlHandle* handle) = 0;
  virtual int reserved12() = 0;
  virtual int setOption(int option, int value, FtpControlHandle* handle) = 0;
  // 1 open; kFtpPassiveFailed; other values failure. path is null for a listing.
  virtual int openTransfer(const char* path, int kind, char type, FtpControlHandle* handle,
                           FtpDataHandle** data) = 0;
  virtual int deleteFile(const char* path, FtpControlHandle* handle) = 0;
  virtual int getFileSize(const char* path, double* size, char type,
                          FtpControlHandle* handle) = 0;
  virtual int transferFile(const char* first, const char* second, char type,
                           FtpControlHandle* handle) = 0;
  virtual int reserved18() = 0;
  // Bytes read; 0 end; negative error.
  virtual int read(void* buffer, int size, FtpDataHandle* data) = 0;
  // Bytes written; 0 failure.
  virtual int write(const void* buffer, int size, FtpDataHandle* data) = 0;
  // 1 closed and the server confirmed the transfer. A null data handle answers 1.
  virtual int closeTransfer(FtpDataHandle* data) = 0;
  // 1 while the control connection answers.
  virtual int isConnected(FtpControlHandle* handle) = 0;
};

extern "C" {
using GetFtpWrapperObjectFunction = FtpWrapperObject* (*)();
using DeleteFtpWrapperObjectFunction = void (*)(FtpWrapperObject*);
}
