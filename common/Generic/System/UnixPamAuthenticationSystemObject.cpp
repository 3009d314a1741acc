// PAM checks; see UnixPamAuthenticationSystemObject.h.
#include "common/Generic/System/UnixPamAuthenticationSystemObject.h"

#include <security/pam_appl.h>

#include <cstdlib>
#include <cstring>

#include "common/Generic/System/DynamicLoadableLibrarySystemObject.h"
#include "common/Generic/Utilities/InternalError.h"

namespace {

using StartFunction = int (*)(const char*, const char*, const struct pam_conv*, pam_handle_t**);
using HandleFunction = int (*)(pam_handle_t*, int);
using ErrorTextFunction = const char* (*)(pam_handle_t*, int);

// Includes the terminating zero: a password of 511 characters fills the block exactly, and one of
// 512 is left unanswered.
constexpr size_t kResponseSize = 512;

// Answers PAM's prompts: the kept password for a password prompt; other texts become the last
// error of the object.
int converse(int count, const struct pam_message** messages, struct pam_response** responses,
             void* data) {
  if (data == nullptr) reportInternalError(__FILE__, __LINE__);
  auto* self = static_cast<UnixPamAuthenticationSystemObject*>(data);
  // PAM takes over this array and its texts and releases them with free, so they must come from
  // calloc and malloc, not new. The zeroing leaves a null answer for each message that gets no
  // text.
  auto* answers =
      static_cast<struct pam_response*>(std::calloc(static_cast<size_t>(count), sizeof **responses));
  if (answers == nullptr) return PAM_BUF_ERR;
  for (int i = 0; i < count; ++i) {
    switch (messages[i]->msg_style) {
      case PAM_PROMPT_ECHO_OFF: {
        const std::string& password = self->keptPassword();
        // A password that does not fit the block is not answered rather than cut or overrun.
        if (password.size() >= kResponseSize) break;
        char* text = static_cast<char*>(std::malloc(kResponseSize));
        if (text == nullptr) break;
        std::memcpy(text, password.c_str(), password.size() + 1);
        answers[i].resp = text;
        break;
      }
      case PAM_PROMPT_ECHO_ON:
      case PAM_ERROR_MSG:
      case PAM_TEXT_INFO:
        // The number recorded is the message's index, not a PAM code. If the check then fails,
        // authenticate replaces both text and number.
        self->setLastError(messages[i]->msg != nullptr ? messages[i]->msg : "", i);
        break;
      default:
        reportInternalError(__FILE__, __LINE__);
    }
  }
  *responses = answers;
  return PAM_SUCCESS;
}

}  // namespace

UnixPamAuthenticationSystemObject::UnixPamAuthenticationSystemObject()
    : library_(DynamicLoadableLibrarySystemObject::create()),
      start_(nullptr),
      authenticate_(nullptr),
      accountManagement_(nullptr),
      errorText_(nullptr),
      end_(nullptr) {}

UnixPamAuthenticationSystemObject::~UnixPamAuthenticationSystemObject() { delete library_; }

// Must succeed before authenticate, which calls through these pointers. One missing symbol is
// enough for failure, even when the library itself was loaded.
bool UnixPamAuthenticationSystemObject::load() {
  library_->setGlobalSymbols(true);
  library_->setLibraryName("pam");
  if (library_->load()) {
    start_ = library_->getSymbol("pam_start");
    authenticate_ = library_->getSymbol("pam_authenticate");
    accountManagement_ = library_->getSymbol("pam_acct_mgmt");
    errorText_ = library_->getSymbol("pam_strerror");
    end_ = library_->getSymbol("pam_end");
    if (start_ && authenticate_ && accountManagement_ && errorText_ && end_) return true;
  }
  copyLastError(*library_);
  return false;
}

bool UnixPamAuthenticationSystemObject::authenticate(const std::string& name,
                                                     const std::string& password) {
  // Kept in the object because PAM asks for it through a callback: converse receives this object
  // as its data pointer and reads keptPassword while pam_authenticate runs.
  password_ = password;
  struct pam_conv conversation = {converse, this};
  pam_handle_t* handle = nullptr;
  auto errorText = reinterpret_cast<ErrorTextFunction>(errorText_);
  int code = reinterpret_cast<StartFunction>(start_)("tlvd", name.c_str(), &conversation, &handle);
  bool ok = false;
  if (code != PAM_SUCCESS) {
    setLastError(errorText(handle, code), code);
  } else {
    // The flag makes PAM refuse accounts with an empty password.
    code = reinterpret_cast<HandleFunction>(authenticate_)(handle, PAM_DISALLOW_NULL_AUTHTOK);
    if (code == PAM_SUCCESS) {
      // Runs only after the password was accepted. It can still refuse the user, for example
      // because the account has expired, and its code then replaces the earlier success.
      code = reinterpret_cast<HandleFunction>(accountManagement_)(handle, PAM_DISALLOW_NULL_AUTHTOK);
    }
    if (code != PAM_SUCCESS) {
      // The text is fetched while the handle is still valid, before pam_end releases it.
      setLastError(errorText(handle, code), code);
    } else {
      ok = true;
    }
    // pam_end gets the final code so that the modules' cleanup can see how the check ended.
    reinterpret_cast<HandleFunction>(end_)(handle, code);
  }
  // Wipe the kept password in place before letting it go.
  volatile char* bytes = password_.data();
  // Writing through a volatile pointer keeps the compiler from dropping stores that nothing reads
  // afterwards. clear() alone would only reset the length and leave the characters in memory, so
  // it has to come last.
  for (size_t i = 0; i < password_.size(); ++i) bytes[i] = static_cast<char>(0xFF);
  for (size_t i = 0; i < password_.size(); ++i) bytes[i] = 0;
  password_.clear();
  return ok;
}
