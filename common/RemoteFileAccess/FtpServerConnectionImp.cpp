// FTP connections; see FtpServerConnectionImp.h.
//
// The password is unscrambled into a string of its own length for the logon call and wiped at
// once: any length is taken, no fixed buffer cuts it.
#include "common/RemoteFileAccess/FtpServerConnectionImp.h"

#include <errno.h>
#include <fcntl.h>

#include <cstring>

#include "common/Generic/System/DynamicLoadableLibrarySystemObject.h"
#include "common/Generic/System/SystemObject.h"
#include "common/Generic/Utilities/BasicExceptionMessage.h"
#include <cstdlib>
#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/PasswordScrambling.h"
#include "common/RemoteFileAccess/FtpRemoteFileImp.h"
#include "common/RemoteFileAccess/FtpWrapperObject.h"
#include "common/RemoteFileAccess/MainframePaths.h"

namespace {

// Keeps one control connection to an FTP server and runs file operations over it through a driver
// object from a shared library. connect loads the library once and then calls connectAndLogin,
// which remote files also call when the connection has dropped. wrapper_ lives as long as the
// library, while control_ is replaced at each logon, so callers must fetch the handle anew and not
// store it. Operations that find no connection fail without calling the driver. Failures and
// warnings are held as owned message objects until the next one replaces them.
constexpr int kMsgDelete = 365;
constexpr int kMsgConnectFailed = 2894;
constexpr int kMsgLoginFailed = 2895;
constexpr int kMsgLibrary = 2906;
constexpr int kMsgAccessLog = 2907;
constexpr int kWarning = 1;
constexpr int kError = 2;
constexpr int kSystemTypeSize = 1024;
constexpr char kLibraryName[] = "RORizEzuruz_64";

}  // namespace

FtpServerConnectionImp::FtpServerConnectionImp(const std::string& host, const std::string& user,
                                               const std::string& scrambledPassword,
                                               const std::string& jobCard)
    : host_(host),
      user_(user),
      password_(scrambledPassword),
      jobCard_(jobCard),
      control_(nullptr),
      library_(nullptr),
      wrapper_(nullptr),
      activeMode_(false),
      mvsServer_(false),
      error_(nullptr),
      warning_(nullptr) {}

// The order matters: quit and the release function are code inside the library, so both must run
// before it is unloaded. The driver object goes back through the library's own function because it
// was created there. A driver object without a library is a broken invariant.
FtpServerConnectionImp::~FtpServerConnectionImp() {
  disconnect();
  if (library_ != nullptr) {
    auto release = reinterpret_cast<DeleteFtpWrapperObjectFunction>(
        library_->getSymbol("deleteFtpWrapperObject"));
    if (release == nullptr) reportInternalError(__FILE__, __LINE__);
    release(wrapper_);
    wrapper_ = nullptr;
    library_->unload();
    delete library_;
  } else if (wrapper_ != nullptr) {
    reportInternalError(__FILE__, __LINE__);
  }
  delete error_;
  delete warning_;
}

// Takes ownership of the message. A pointer obtained earlier from getLastErrorMessage is invalid
// afterwards, and the message already held must not be passed in again.
void FtpServerConnectionImp::setLastError(BasicExceptionMessage* message) {
  delete error_;
  error_ = message;
}

void FtpServerConnectionImp::setLastWarning(BasicExceptionMessage* message) {
  delete warning_;
  warning_ = message;
}

// Answers 0 when logged on and 2 on failure. Later calls skip the loading and only log on again.
int FtpServerConnectionImp::connect() {
  if (library_ == nullptr) {
    library_ = DynamicLoadableLibrarySystemObject::create();
    library_->setLibraryName(kLibraryName);
    // Cleared so that an old error number is not reported for this load, then saved below before
    // other calls can change it. It is used only when the library object gives no reason of its
    // own.
    errno = 0;
    if (!library_->load()) {
      const int error = errno;
      BasicExceptionMessage* message =
          BasicExceptionMessage::create(kMsgLibrary, library_->getLibraryPath(), kError);
      std::string reason;
      int number = 0;
      library_->getLastError(reason, number);
      message->setSystemErrorText(!reason.empty() ? reason : SystemObject::getErrorText(error));
      setLastError(message);
      // Dropping the library object lets the next connect try the load again; a non-null library_
      // thus implies a usable wrapper_.
      delete library_;
      library_ = nullptr;
      return 2;
    }
    auto make = reinterpret_cast<GetFtpWrapperObjectFunction>(
        library_->getSymbol("getFtpWrapperObject"));
    if (make == nullptr) reportInternalError(__FILE__, __LINE__);
    wrapper_ = make();
    if (wrapper_ == nullptr) reportInternalError(__FILE__, __LINE__);
    wrapper_->initialize();
  }
  return connectAndLogin();
}

// Needs the driver loaded by connect. An existing connection is ended first, so a call always
// starts a new session.
int FtpServerConnectionImp::connectAndLogin() {
  disconnect();
  if (wrapper_->connect(host_.c_str(), &control_) == 0) {
    control_ = nullptr;
    setLastError(BasicExceptionMessage::create(kMsgConnectFailed, host_, kError));
    return 2;
  }
  std::string password = unscramble_string(password_);
  const int loggedOn = wrapper_->login(user_.c_str(), password.c_str(), control_);
  // The wipe comes before the result is checked, so it covers failed logons too. Writing through
  // volatile keeps the compiler from dropping stores to a string that is not read again.
  volatile char* wipe = password.data();
  for (size_t i = 0; i < password.size(); ++i) wipe[i] = 0;
  if (loggedOn == 0) {
    BasicExceptionMessage* message = BasicExceptionMessage::create(kMsgLoginFailed, host_, kError);
    // The reply can be read because control_ is still set after a refused logon; without a handle
    // the text would be empty.
    message->setSystemErrorText(getLastResponseLine());
    setLastError(message);
    return 2;
  }
  // The mode belongs to the session, so it is set again after each logon; activeMode_ carries an
  // earlier switch over.
  wrapper_->setOption(kFtpOptionConnectionMode, activeMode_ ? kFtpModeActive : kFtpModePassive,
                      control_);
  char type[kSystemTypeSize] = {};
  // The comparison is exact: any longer answer that merely begins with "MVS" does not count.
  mvsServer_ = wrapper_->getSystemType(type, sizeof type, control_) != 0 &&
               std::strcmp(type, "MVS") == 0;
  return 0;
}

// Does nothing without a connection, so repeated calls are harmless.
void FtpServerConnectionImp::disconnect() {
  if (control_ == nullptr) return;
  if (wrapper_ == nullptr) reportInternalError(__FILE__, __LINE__);
  wrapper_->quit(control_);
  control_ = nullptr;
}

// Cuts the reply at the first CR or LF: "550 Not found\r\n" gives "550 Not found". Without a
// connection or a reply the text is empty.
std::string FtpServerConnectionImp::getLastResponseLine() {
  if (wrapper_ == nullptr || control_ == nullptr) return std::string();
  const char* reply = wrapper_->getLastResponse(control_);
  if (reply == nullptr) return std::string();
  return std::string(reply, std::strcspn(reply, "\r\n"));
}

// Without a connection only the flag changes, and the next logon applies it.
void FtpServerConnectionImp::switchToActiveMode() {
  activeMode_ = true;
  if (wrapper_ != nullptr && control_ != nullptr) {
    wrapper_->setOption(kFtpOptionConnectionMode, kFtpModeActive, control_);
  }
}

bool FtpServerConnectionImp::transferFile(const std::string& first, const std::string& second) {
  if (wrapper_ == nullptr || control_ == nullptr) return false;
  // The two paths are handed to the driver in swapped order: second goes in as its first argument.
  if (wrapper_->transferFile(second.c_str(), first.c_str(), 'I', control_) != 0) return true;
  getLastResponseLine();
  return false;
}

// The caller gets a new object that uses this connection and its driver, so the connection must
// outlive its use. connect must have loaded the library, as a null wrapper is an internal error
// there. status is written only when the shared log cannot be opened, so the caller must set it
// beforehand.
ByteStreamIO* FtpServerConnectionImp::openRemoteFile(const std::string& path, int mode,
                                                     int* status) {
  int accessLog = -1;
  if (mode == kRemoteModeVsam) {
    const char* shared = std::getenv("TLVVSAMAccessLog");
    if (shared != nullptr && *shared != '\0') {
      accessLog = ::open(shared, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
      // Only a warning: the file is still returned, with -1 for the descriptor, and works without
      // the shared log.
      if (accessLog < 0) {
        BasicExceptionMessage* message =
            BasicExceptionMessage::create(kMsgAccessLog, shared, kWarning);
        message->setSystemErrorText(SystemObject::getErrorText(errno));
        setLastWarning(message);
        *status = 1;
      }
    }
  }
  return new FtpRemoteFileImp(path, this, wrapper_, mode, accessLog);
}

bool FtpServerConnectionImp::getRemoteFileSize(const std::string& path, double* size) {
  if (wrapper_ == nullptr || control_ == nullptr) return false;
  return wrapper_->getFileSize(path.c_str(), size, 'I', control_) != 0;
}

// A missing connection ends in the same message as a refused delete, but with an empty reply text.
bool FtpServerConnectionImp::deleteRemoteFile(const std::string& path) {
  if (wrapper_ != nullptr && control_ != nullptr &&
      wrapper_->deleteFile(path.c_str(), control_) != 0) {
    return true;
  }
  BasicExceptionMessage* message = BasicExceptionMessage::create(kMsgDelete, path, kWarning);
  message->setSystemErrorText(getLastResponseLine());
  setLastError(message);
  return false;
}

bool FtpServerConnectionImp::makeRemoteDirectory(const std::string& path) {
  if (wrapper_ == nullptr || control_ == nullptr) return false;
  // Negative answers are failures here, so a test for non-zero would not do.
  return wrapper_->makeDirectory(path.c_str(), control_) > 0;
}

// Asks the driver each time; remote files rely on this to decide whether to log on again before a
// transfer.
bool FtpServerConnectionImp::isConnected() {
  return control_ != nullptr && wrapper_ != nullptr && wrapper_->isConnected(control_) == 1;
}

bool FtpServerConnectionImp::reservedOperation() { return false; }

// Both must hold: a path shaped like a data set name counts only on a server that named itself MVS
// at logon.
bool FtpServerConnectionImp::isMvsDataSet(const std::string& path) {
  return mvsServer_ && isMvsPath(path);
}

// Asks the server anew instead of using the logon's answer; text is left unchanged on failure.
bool FtpServerConnectionImp::getSystemType(std::string& text) {
  if (control_ == nullptr || wrapper_ == nullptr) return false;
  char type[kSystemTypeSize] = {};
  if (wrapper_->getSystemType(type, sizeof type, control_) == 0) return false;
  text = type;
  return true;
}
