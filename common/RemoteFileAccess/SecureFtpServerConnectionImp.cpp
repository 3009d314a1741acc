// Secure FTP connections; see SecureFtpServerConnectionImp.h.
//
// The host-key algorithms offered are rsa-sha2-512, rsa-sha2-256 and ssh-rsa, in that order:
// servers that refuse SHA-1 signatures still take the RSA key, and a host recorded with its RSA
// key matches whichever of the three is signed with. A server not yet recorded is trusted on
// first use and recorded, with warning 2779 naming the key; a recorded key that differs stops
// the connection.
#include "common/RemoteFileAccess/SecureFtpServerConnectionImp.h"

#include <cstring>
#include <vector>

#include "common/Generic/System/DynamicLoadableLibrarySystemObject.h"
#include "common/Generic/System/SocketSystemObject.h"
#include "common/Generic/Utilities/BasicExceptionMessage.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/PasswordScrambling.h"
#include "common/Generic/Utilities/RemoteFileName.h"
#include "common/RemoteFileAccess/LibsshWrapperObject.h"
#include "common/RemoteFileAccess/SecureFtpRemoteFileImp.h"
#include "common/RepositoryManager/PerUserDirectory.h"
#include "common/RepositoryManager/SecureFtpKeySetDefinitionRepositoryManager.h"

namespace {

// Brings up a Secure FTP session and serves file requests on it. connect() loads the driver
// library once and makes a socket; startSession() then runs a fixed sequence of network connect,
// handshake, host-key check, authentication and SFTP start, each step relying on those before it.
// Remote files call startSession() again when they find the session dead, so the user, the stored
// secret and the driver are kept between sessions. Opening, sizing and deleting files need the
// loaded driver, so connect() has to come first.
constexpr int kMsgSftpDelete = 365;
constexpr int kMsgSftpLibrary = 2772;
constexpr int kMsgKnownHostsNotUpdated = 2774;
constexpr int kMsgKeyChanged = 2776;
constexpr int kMsgKeyOtherType = 2778;
constexpr int kMsgHostAdded = 2779;
constexpr int kMsgPublicKeyFailed = 2780;
constexpr int kMsgSftpFailed = 2782;
constexpr int kMsgSftpConnectFailed = 2783;
constexpr int kMsgPasswordRefused = 2785;
constexpr int kMsgMethodPreference = 2796;
constexpr int kMsgKnownHostsRead = 2797;
constexpr int kMsgSessionStart = 2798;
constexpr int kMsgKnownHostsWrite = 2799;
constexpr int kMsgNoPublicKeyMethod = 2887;
constexpr int kMsgNoPasswordMethod = 2888;
constexpr int kMsgNoneRefused = 2904;
constexpr int kMsgNoPassword = 2905;
constexpr int kMsgNoMethodList = 2934;
constexpr int kMsgNoUser = 2943;
constexpr int kSftpWarning = 1;
constexpr int kSftpError = 2;
constexpr int kSshPort = 22;
constexpr char kSftpLibraryName[] = "RAVovizuZudide_64";
constexpr char kHostKeyAlgorithms[] = "rsa-sha2-512,rsa-sha2-256,ssh-rsa";

bool knownHostsFile(std::string& path) { return per_user_file_path("tlv_known_hosts", path); }

// Clears a plain secret before its memory goes back.
void wipe(std::string& text) {
  // Writes to memory that is not read again may be optimised away; volatile makes them happen.
  volatile char* p = text.data();
  for (size_t i = 0; i < text.size(); ++i) p[i] = 0;
  text.clear();
}

}  // namespace

// No driver call or network traffic happens here, so an empty user or an unusable method is first
// noticed in authenticate().
SecureFtpServerConnectionImp::SecureFtpServerConnectionImp(const std::string& host,
                                                           const std::string& user, int method,
                                                           const std::string& secret)
    : host_(host),
      user_(user),
      method_(method),
      secret_(secret),
      library_(nullptr),
      wrapper_(nullptr),
      socket_(nullptr),
      session_(nullptr),
      sftp_(nullptr),
      error_(nullptr),
      warning_(nullptr),
      hostAdded_(false) {}

SecureFtpServerConnectionImp::~SecureFtpServerConnectionImp() {
  // Must come first, because ending the session needs the driver that is released below.
  disconnect();
  if (library_ != nullptr) {
    if (wrapper_ == nullptr) reportInternalError(__FILE__, __LINE__);
    auto release = reinterpret_cast<DeleteLibsshWrapperObjectFunction>(
        library_->getSymbol("deleteLibsshWrapperObject"));
    if (release == nullptr) reportInternalError(__FILE__, __LINE__);
    // The object was made inside the library, so the library takes it back, and it must do so
    // before unload() removes the code that runs the release.
    release(wrapper_);
    wrapper_ = nullptr;
    library_->unload();
    delete library_;
  } else if (wrapper_ != nullptr) {
    reportInternalError(__FILE__, __LINE__);
  }
  delete warning_;
  delete error_;
  delete socket_;
}

// Between calls, library_ and wrapper_ are either both null or both set. Failing here means that
// connect() has not loaded the driver.
void SecureFtpServerConnectionImp::requireDriver() const {
  if (library_ == nullptr || wrapper_ == nullptr) reportInternalError(__FILE__, __LINE__);
}

// Takes ownership of the message in either case. The first error is kept as the likely cause, and
// a later one is deleted.
void SecureFtpServerConnectionImp::recordError(BasicExceptionMessage* message) {
  if (error_ != nullptr) {
    delete message;
    return;
  }
  error_ = message;
}

// Copies the driver's text, which lasts only until the next driver call. It must be called before
// freeSession(); without a session the result is empty.
std::string SecureFtpServerConnectionImp::sessionReason() {
  const char* text = nullptr;
  if (session_ != nullptr) wrapper_->getSessionError(session_, &text);
  return text != nullptr ? std::string(text) : std::string();
}

int SecureFtpServerConnectionImp::connect() {
  // A reconnect reuses the loaded driver, so wrapper_ keeps its address and remote files that hold
  // it stay usable.
  if (library_ == nullptr) {
    library_ = DynamicLoadableLibrarySystemObject::create();
    library_->setLibraryName(kSftpLibraryName);
    if (!library_->load()) {
      std::string reason;
      int number = 0;
      library_->getLastError(reason, number);
      BasicExceptionMessage* message =
          BasicExceptionMessage::create(kMsgSftpLibrary, library_->getLibraryPath(), kSftpError);
      message->setSystemErrorText(reason);
      // Replaces an older error directly, unlike recordError(), since this path returns before
      // startSession() could clear it.
      delete error_;
      error_ = message;
      delete library_;
      // Back to null, so the next connect() tries the load again and the destructor does not
      // expect a wrapper.
      library_ = nullptr;
      return 2;
    }
    auto make = reinterpret_cast<GetLibsshWrapperObjectFunction>(
        library_->getSymbol("getLibsshWrapperObject"));
    if (make == nullptr) reportInternalError(__FILE__, __LINE__);
    wrapper_ = make();
    if (wrapper_ == nullptr) reportInternalError(__FILE__, __LINE__);
  }
  SocketSystemObject* socket = SocketSystemObject::create();
  if (socket_ != nullptr && socket_ != socket) {
    // The old session runs over the old socket's descriptor, so it has to end before that socket
    // is deleted.
    disconnect();
    delete socket_;
  }
  socket_ = socket;
  return startSession();
}

// Serves both the first connection and the restart asked for by a remote file, so it begins by
// tearing down whatever session is left. SFTP and file handles obtained before this call must not
// be used after it. The result is 0, 1 or 2, as for connect().
int SecureFtpServerConnectionImp::startSession() {
  requireDriver();
  hostAdded_ = false;
  disconnect();
  // A new session starts with no error of an earlier one.
  delete error_;
  error_ = nullptr;
  if (socket_ == nullptr) socket_ = SocketSystemObject::create();
  if (!socket_->connect(host_, kSshPort)) {
    std::string reason;
    int number = 0;
    socket_->getLastError(reason, number);
    // Keeps only the first line of the reason. Without a newline, find gives npos and substr keeps
    // the whole text.
    reason = reason.substr(0, reason.find('\n'));
    BasicExceptionMessage* message =
        BasicExceptionMessage::create(kMsgSftpConnectFailed, host_, kSftpError);
    message->setSystemErrorText(reason);
    recordError(message);
    return 2;
  }
  session_ = wrapper_->createSession();
  // The preference has to be set before startupSession(), because the key exchange there settles
  // the algorithm.
  if (wrapper_->setMethodPreference(session_, 1, kHostKeyAlgorithms) != 0) {
    BasicExceptionMessage* message =
        BasicExceptionMessage::create(kMsgMethodPreference, host_, kSftpError);
    message->setSystemErrorText(sessionReason());
    recordError(message);
    // No handshake has taken place, so the session is freed without a disconnect. The reason was
    // fetched above because the session is needed to ask for it.
    wrapper_->freeSession(session_);
    session_ = nullptr;
    return 2;
  }
  int descriptor = -1;
  if (!socket_->getDescriptor(descriptor) || descriptor < 0) {
    reportInternalError(__FILE__, __LINE__);
  }
  if (wrapper_->startupSession(session_, descriptor) != 0) {
    BasicExceptionMessage* message =
        BasicExceptionMessage::create(kMsgSessionStart, host_, kSftpError);
    message->setSystemErrorText(sessionReason());
    recordError(message);
    wrapper_->freeSession(session_);
    session_ = nullptr;
    return 2;
  }
  // From here on a failure leaves session_ and the socket in place. sftp_ is still null, so
  // isConnected() answers false, and the next startSession() or the destructor cleans up.
  if (!verifyHostKey()) return 2;
  if (!authenticate()) return 2;
  sftp_ = wrapper_->initSftp(session_);
  if (sftp_ == nullptr) {
    BasicExceptionMessage* message = BasicExceptionMessage::create(kMsgSftpFailed, kSftpError);
    message->setSystemErrorText(sessionReason());
    recordError(message);
    return 2;
  }
  // 1 tells the caller that this very start recorded the host and that a warning is held; a
  // warning left from an earlier start does not count.
  return hostAdded_ ? 1 : 0;
}

// Undoes the setup in reverse: SFTP, session, then the socket that carries both. Each pointer is
// nulled once released, so a repeated call, or one before any session exists, does no harm.
void SecureFtpServerConnectionImp::disconnect() {
  if (session_ != nullptr) {
    requireDriver();
    if (sftp_ != nullptr) {
      wrapper_->shutdownSftp(sftp_);
      sftp_ = nullptr;
    }
    wrapper_->disconnectSession(session_, nullptr);
    wrapper_->freeSession(session_);
    session_ = nullptr;
  }
  if (socket_ != nullptr && socket_->isOpen()) socket_->close();
}

// Sorts the driver's answer into accept, record or stop. A host without an entry answers -2, is
// looked up once more, and goes to addToKnownHosts() if the answer is still -2 or -3.
bool SecureFtpServerConnectionImp::verifyHostKey() {
  std::string file;
  int answer = kHostNoFile;
  // Without a file name the driver is not asked: the second try decides.
  const bool named = knownHostsFile(file);
  if (named) answer = wrapper_->checkKnownHost(session_, file.c_str(), host_.c_str());
  if (!named || answer == kHostNotKnown || answer == kHostNoFile) {
    if (!knownHostsFile(file)) {
      recordError(BasicExceptionMessage::create(kMsgKnownHostsRead, kSftpError));
      return false;
    }
    answer = wrapper_->checkKnownHost(session_, file.c_str(), host_.c_str());
  }
  switch (answer) {
    case kHostKnown:
      return true;
    // The host is on record with a key of another type, so it is not new and must not be added
    // like an unknown one.
    case kHostOtherKeyType:
      recordError(BasicExceptionMessage::create(kMsgKeyOtherType, host_, kSftpError));
      return false;
    case kHostNotKnown:
    case kHostNoFile:
      return addToKnownHosts();
    case kHostKeyChanged:
      recordError(BasicExceptionMessage::create(kMsgKeyChanged, host_, kSftpError));
      return false;
    default:
      reportInternalError(__FILE__, __LINE__);
  }
}

bool SecureFtpServerConnectionImp::addToKnownHosts() {
  std::string file;
  if (!knownHostsFile(file)) {
    recordError(BasicExceptionMessage::create(kMsgKnownHostsWrite, kSftpError));
    return false;
  }
  // A host that cannot be recorded is not accepted, since a later connection would have no key to
  // compare with.
  if (wrapper_->addKnownHost(session_, file.c_str(), host_.c_str()) != 0) {
    recordError(BasicExceptionMessage::create(kMsgKnownHostsNotUpdated, file, kSftpError));
    return false;
  }
  const char* description = nullptr;
  wrapper_->getHostKeyDescription(session_, &description);
  // The newest warning replaces an older one. It stays held even if authentication fails next and
  // startSession() returns 2.
  delete warning_;
  warning_ = BasicExceptionMessage::create(kMsgHostAdded, host_, file,
                                           description != nullptr ? description : "", kSftpWarning);
  hostAdded_ = true;
  return true;
}

bool SecureFtpServerConnectionImp::authenticate() {
  if (user_.empty()) {
    recordError(BasicExceptionMessage::create(kMsgNoUser, host_, kSftpError));
    return false;
  }
  // This query may itself log the user in with the method "none", so isAuthenticated() must be
  // asked after it. Only when that says no does a null list mean a failure.
  const char* list = wrapper_->getAuthenticationList(session_, user_.c_str());
  if (wrapper_->isAuthenticated(session_) != 0) {
    if (list != nullptr) reportInternalError(__FILE__, __LINE__);
    return true;
  }
  if (list == nullptr) {
    BasicExceptionMessage* message =
        BasicExceptionMessage::create(kMsgNoMethodList, host_, kSftpError);
    message->setSystemErrorText(sessionReason());
    recordError(message);
    return false;
  }
  // The names are searched as plain text, so a list such as "publickey,password" satisfies both
  // method 1 and method 2.
  const std::string methods(list);
  switch (method_) {
    case 1:
      if (methods.find("password") == std::string::npos) {
        recordError(BasicExceptionMessage::create(kMsgNoPasswordMethod, kSftpError));
        return false;
      }
      return authenticateByPassword();
    case 2:
      if (methods.find("publickey") == std::string::npos) {
        recordError(BasicExceptionMessage::create(kMsgNoPublicKeyMethod, kSftpError));
        return false;
      }
      return authenticateByKeySet();
    // Reached only when the server did not accept "none", because acceptance has already returned
    // true above.
    case 0:
      recordError(BasicExceptionMessage::create(kMsgNoneRefused, kSftpError));
      return false;
    default:
      reportInternalError(__FILE__, __LINE__);
  }
}

bool SecureFtpServerConnectionImp::authenticateByPassword() {
  // The plain password exists just for this call; secret_ stays scrambled so that a restarted
  // session can authenticate again.
  std::string password = unscramble_string(secret_);
  if (password.empty()) {
    recordError(BasicExceptionMessage::create(kMsgNoPassword, kSftpError));
    return false;
  }
  const int status = wrapper_->authenticateWithPassword(session_, user_.c_str(), password.c_str());
  // Done before the status is judged, so the plain text is cleared on success and on refusal
  // alike.
  wipe(password);
  if (status != 0) {
    recordError(BasicExceptionMessage::create(kMsgPasswordRefused, kSftpError));
    return false;
  }
  return true;
}

bool SecureFtpServerConnectionImp::authenticateByKeySet() {
  std::string publicKeyFile;
  std::string privateKeyFile;
  std::string passPhrase;
  // resolveKeySet() deals with its own error messages, so none is added here.
  if (!resolveKeySet(publicKeyFile, privateKeyFile, passPhrase)) return false;
  const int status = wrapper_->authenticateWithPublicKey(
      session_, user_.c_str(), publicKeyFile.c_str(), privateKeyFile.c_str(), passPhrase.c_str());
  wipe(passPhrase);
  if (status != 0) {
    BasicExceptionMessage* message = BasicExceptionMessage::create(kMsgPublicKeyFailed, kSftpError);
    message->setSystemErrorText(sessionReason());
    recordError(message);
    return false;
  }
  return true;
}

bool SecureFtpServerConnectionImp::resolveKeySet(std::string& publicKeyFile,
                                                 std::string& privateKeyFile,
                                                 std::string& passPhrase) {
  if (method_ != 2) reportInternalError(__FILE__, __LINE__);
  SecureFtpKeySetDefinitionRepositoryManager repository(0);
  SecureFtpKeySetDefinition keySet;
  bool found = false;
  // The internal name is looked up first in the repository opened with 1. If it is not there, the
  // search goes on in the one opened with 0, where other names are looked up directly.
  if (secret_ == kInternalKeySetName) {
    SecureFtpKeySetDefinitionRepositoryManager temporary(1);
    found = temporary.findKeySet(secret_, keySet);
  }
  if (!found) found = repository.findKeySet(secret_, keySet);
  if (!found) {
    BasicExceptionMessage* held = repository.getLastError();
    if (held != nullptr) {
      // The repository's message is copied, because error_ is deleted by this connection and so
      // must be its own object.
      recordError(dynamic_cast<BasicExceptionMessage*>(held->clone()));
    }
    return false;
  }
  if (keySet.getPublicKeyFile().empty() || keySet.getPrivateKeyFile().empty()) {
    reportInternalError(__FILE__, __LINE__);
  }
  // A name of the form host:/path names the path on this machine.
  auto localPart = [](const std::string& name) {
    const char* host = nullptr;
    const char* path = nullptr;
    const char* prefix = nullptr;
    int hostLength = 0;
    int pathLength = 0;
    int prefixLength = 0;
    // The parts come back as pointers with lengths, so the path is cut by its length. For example,
    // "srv:/keys/id" gives "/keys/id", while a name that is not of this form is returned
    // unchanged.
    if (parse_remote_file_name(name.c_str(), &host, &hostLength, &path, &pathLength, &prefix,
                               &prefixLength) == 1) {
      return std::string(path, static_cast<size_t>(pathLength));
    }
    return name;
  };
  publicKeyFile = localPart(keySet.getPublicKeyFile());
  privateKeyFile = localPart(keySet.getPrivateKeyFile());
  // The plain pass phrase goes to the caller, which has to wipe it after use.
  passPhrase = unscramble_string(keySet.getPassPhrase());
  return true;
}

bool SecureFtpServerConnectionImp::transferFile(const std::string&, const std::string&) {
  return false;  // not offered over Secure FTP
}

// The mode is ignored and *status keeps the caller's preset. No live session is needed, only the
// driver: the file starts a session itself when it is opened.
ByteStreamIO* SecureFtpServerConnectionImp::openRemoteFile(const std::string& path, int,
                                                           int*) {
  requireDriver();
  return new SecureFtpRemoteFileImp(path, this, wrapper_);
}

// *size is written only on success. A double holds whole byte counts exactly up to 2^53.
bool SecureFtpServerConnectionImp::getRemoteFileSize(const std::string& path, double* size) {
  requireDriver();
  if (sftp_ == nullptr) return false;
  SftpFileAttributes attributes{};
  if (wrapper_->statFile(sftp_, path.c_str(), &attributes) != 0) return false;
  // A successful answer without this bit carries no size, and the field's 0 must not pass for an
  // empty file.
  if ((attributes.flags & 1u) == 0) return false;
  *size = static_cast<double>(attributes.size);
  return true;
}

bool SecureFtpServerConnectionImp::deleteRemoteFile(const std::string& path) {
  requireDriver();
  // A missing SFTP session and a refused removal end in the same message; with no session at all,
  // its reason text is empty.
  if (sftp_ != nullptr && wrapper_->removeFile(sftp_, path.c_str()) == 0) return true;
  BasicExceptionMessage* message =
      BasicExceptionMessage::create(kMsgSftpDelete, path, kSftpWarning);
  message->setSystemErrorText(sessionReason());
  recordError(message);
  return false;
}

bool SecureFtpServerConnectionImp::makeRemoteDirectory(const std::string&) {
  return false;  // not offered over Secure FTP
}

// A dropped connection shows only when it is used, so a non-null sftp_ is not proof enough.
// Resolving "." makes a harmless round trip to the server, and a failure counts as not connected.
// Calling this before the driver is loaded is an internal error, not a false answer.
bool SecureFtpServerConnectionImp::isConnected() {
  requireDriver();
  if (sftp_ == nullptr) return false;
  char buffer[1024];
  return wrapper_->resolvePath(sftp_, ".", buffer, sizeof buffer) != -1;
}

bool SecureFtpServerConnectionImp::reservedOperation() { return false; }

// Paths go to the server unchanged here, even one that begins with a mainframe root.
bool SecureFtpServerConnectionImp::isMvsDataSet(const std::string&) { return false; }

// The server is not asked, and the caller's text is left as it was.
bool SecureFtpServerConnectionImp::getSystemType(std::string&) { return false; }
