// User accounts and password checks; see UnixUserAccountSystemObject.h.
#include "common/Generic/System/UnixUserAccountSystemObject.h"

#include <crypt.h>
#include <errno.h>
#include <pwd.h>
#include <shadow.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

#include "common/Generic/System/DynamicLoadableLibrarySystemObject.h"
#include "common/Generic/System/UnixKerberosAuthenticationSystemObject.h"
#include "common/Generic/System/UnixPamAuthenticationSystemObject.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/StringHelper.h"

namespace {

// Holds one user's account data and checks that user's password. The constructor can fill the
// object for the current user; verifyPassword() first runs lookUp() for the stored name.
// checkMode_ then picks the path: 1 compares with the stored hash and turns to Kerberos if that
// fails and the service exists, 2 asks PAM. The outcome is returned and kept in valid_. The
// default mode below is copied at construction, so changing it affects only later objects.
std::atomic<int> defaultCheckMode{1};

using CryptFunction = char* (*)(const char*, const char*, struct crypt_data*);

// crypt_r of libcrypt, loaded by name once; null (with the loader's text) when missing.
CryptFunction cryptFunction(std::string& error) {
  static std::string loadError;
  // A static initialiser runs once even with several threads, so loadError is written only here. A
  // failed load is remembered as well and not tried again.
  static CryptFunction function = [] {
    DynamicLoadableLibrarySystemObject* library = DynamicLoadableLibrarySystemObject::create();
    library->setLibraryName("crypt");
    CryptFunction found = nullptr;
    if (library->load()) found = reinterpret_cast<CryptFunction>(library->getSymbol("crypt_r"));
    if (found == nullptr) {
      int number = 0;
      library->getLastError(loadError, number);
    }
    delete library;  // the library itself stays mapped
    return found;
  }();
  error = loadError;
  return function;
}

// Buffer size for the reentrant account calls.
size_t entryBufferSize() {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when the system sets no fixed size.
  return size > 0 ? static_cast<size_t>(size) : 16384;
}

}  // namespace

UserAccountSystemObject* UserAccountSystemObject::create(bool currentUser) {
  return new UnixUserAccountSystemObject(currentUser);
}

void UserAccountSystemObject::setDefaultCheckMode(int mode) { defaultCheckMode = mode; }

int UserAccountSystemObject::parseCheckMode(const std::string& text) {
  if (StringHelper::compareIgnoringCase(text, "DEFAULT") == 0) return 1;
  if (StringHelper::compareIgnoringCase(text, "PAM") == 0) return 2;
  // An unknown word gives 0, which setCheckMode() ignores, so the mode in force stays.
  return 0;
}

UnixUserAccountSystemObject::UnixUserAccountSystemObject(bool currentUser)
    : valid_(false), userId_(0), groupId_(0), checkMode_(defaultCheckMode) {
  if (!currentUser) return;
  std::vector<char> buffer(entryBufferSize());
  struct passwd entry;
  struct passwd* found = nullptr;
  // A user without an entry gives a null result and no error code, so both are tested.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
      found != nullptr) {
    name_ = found->pw_name != nullptr ? found->pw_name : "";
    userId_ = static_cast<int32_t>(found->pw_uid);
    groupId_ = static_cast<int32_t>(found->pw_gid);
    home_ = found->pw_dir != nullptr ? found->pw_dir : "";
    shell_ = found->pw_shell != nullptr ? found->pw_shell : "";
    valid_ = true;
  }
}

void UnixUserAccountSystemObject::setCheckMode(int mode) {
  if (mode == 0) return;
  if (mode != 1 && mode != 2) reportInternalError(__FILE__, __LINE__);
  checkMode_ = mode;
}

bool UnixUserAccountSystemObject::getShell(std::string& shell) {
  shell = shell_;
  return !shell_.empty();
}

bool UnixUserAccountSystemObject::getHomeDirectory(std::string& home) {
  home = home_;
  return !home_.empty();
}

bool UnixUserAccountSystemObject::lookUp() {
  std::vector<char> buffer(entryBufferSize());
  struct passwd entry;
  struct passwd* found = nullptr;
  int code = getpwnam_r(name_.c_str(), &entry, buffer.data(), buffer.size(), &found);
  if (found == nullptr) {
    // getpwnam_r returns 0 with a null result for an unknown name; that case is recorded as
    // ENOENT.
    setLastErrorNumber(code != 0 ? code : ENOENT);
    valid_ = false;
    return false;
  }
  userId_ = static_cast<int32_t>(found->pw_uid);
  groupId_ = static_cast<int32_t>(found->pw_gid);
  // The entry's strings point into buffer, so they are copied before it goes out of scope.
  home_ = found->pw_dir != nullptr ? found->pw_dir : "";
  shell_ = found->pw_shell != nullptr ? found->pw_shell : "";
  // valid_ is not set here, since finding the account proves nothing about the password.
  return true;
}

bool UnixUserAccountSystemObject::checkByCrypt(const std::string& password,
                                               const std::string& stored) {
  std::string loadError;
  CryptFunction cryptR = cryptFunction(loadError);
  if (cryptR == nullptr) {
    setLastError(loadError, 0);
    return false;
  }
  auto data = std::make_unique<struct crypt_data>();
  std::memset(data.get(), 0, sizeof(struct crypt_data));
  // The stored hash also serves as the salt argument, because it begins with the method and salt;
  // the right password then yields the same text again.
  const char* encrypted = cryptR(password.c_str(), stored.c_str(), data.get());
  // A result that begins with * is libcrypt's mark for an error, not a hash.
  bool same = encrypted != nullptr && encrypted[0] != '*' && stored == encrypted;
  std::memset(data.get(), 0, sizeof(struct crypt_data));
  return same;
}

bool UnixUserAccountSystemObject::verifyPassword(const std::string& password) {
  if (!lookUp()) return false;
  if (checkMode_ == 1) {
    std::vector<char> buffer(entryBufferSize());
    std::string stored;
    struct spwd shadow;
    struct spwd* shadowFound = nullptr;
    // Reading the shadow entry usually needs privileges; when it fails, the password field of the
    // passwd entry is used and buffer is filled anew.
    if (getspnam_r(name_.c_str(), &shadow, buffer.data(), buffer.size(), &shadowFound) == 0 &&
        shadowFound != nullptr && shadowFound->sp_pwdp != nullptr) {
      stored = shadowFound->sp_pwdp;
    } else {
      struct passwd entry;
      struct passwd* found = nullptr;
      if (getpwnam_r(name_.c_str(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
          found != nullptr && found->pw_passwd != nullptr) {
        stored = found->pw_passwd;
      }
    }
    // An empty stored password never matches: an account without a password is no login.
    valid_ = !stored.empty() && checkByCrypt(password, stored);
    // Reached after any failure of the local check, including an empty hash or a crypt_r that
    // could not be loaded.
    if (!valid_ && UnixKerberosAuthenticationSystemObject::service() != nullptr) {
      valid_ = UnixKerberosAuthenticationSystemObject::service()->verify(name_, password);
    }
    return valid_;
  }
  // setDefaultCheckMode() stores its value unchecked, so an unknown default is noticed only here.
  if (checkMode_ != 2) reportInternalError(__FILE__, __LINE__);
  UnixPamAuthenticationSystemObject pam;
  valid_ = pam.load() && pam.authenticate(name_, password);
  // pam is a local object, so its error has to be copied out before it is destroyed.
  if (!valid_) copyLastError(pam);
  return valid_;
}
