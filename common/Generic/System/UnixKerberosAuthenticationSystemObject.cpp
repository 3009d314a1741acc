// The Kerberos service; see UnixKerberosAuthenticationSystemObject.h.
#include "common/Generic/System/UnixKerberosAuthenticationSystemObject.h"

#include <krb5.h>

#include <atomic>
#include <mutex>

#include "common/Generic/System/DynamicLoadableLibrarySystemObject.h"
#include "common/Generic/System/MutexLockSystemObject.h"
#include "common/Generic/System/MutexSystemObject.h"
#include "common/Generic/System/UserAccountSystemObject.h"

namespace {

using InitContext = krb5_error_code (*)(krb5_context*);
using ParseName = krb5_error_code (*)(krb5_context, const char*, krb5_principal*);
using GetInitCreds = krb5_error_code (*)(krb5_context, krb5_creds*, krb5_principal, const char*,
                                         krb5_prompter_fct, void*, krb5_deltat, const char*,
                                         krb5_get_init_creds_opt*);
using FreePrincipal = void (*)(krb5_context, krb5_principal);
using FreeContext = void (*)(krb5_context);
using FreeCredContents = void (*)(krb5_context, krb5_creds*);
using ErrorMessage = const char* (*)(long);

// The order is a contract with verify, which picks entries by index and casts each to its own
// function type: 0 creates the context and 6 gives the error text. A new name needs the count
// changed here, in load's loop and in entries_.
constexpr const char* kEntryNames[7] = {
    "krb5_init_context", "krb5_parse_name",         "krb5_get_init_creds_password",
    "krb5_free_principal", "krb5_free_context",     "krb5_free_cred_contents",
    "error_message"};

// Guards only the pointer theService. Calls on the object itself are serialised by its own mutex
// in verify.
std::mutex serviceMutex;
UnixKerberosAuthenticationSystemObject* theService = nullptr;

}  // namespace

UnixKerberosAuthenticationSystemObject::UnixKerberosAuthenticationSystemObject()
    : library_(DynamicLoadableLibrarySystemObject::create()),
      mutex_(MutexSystemObject::create(false)),
      entries_{} {}

UnixKerberosAuthenticationSystemObject::~UnixKerberosAuthenticationSystemObject() {
  delete mutex_;
  delete library_;
}

// Must succeed before verify, which calls through the entries. It stops at the first step that
// fails and takes over the error of the object concerned.
bool UnixKerberosAuthenticationSystemObject::load() {
  if (!mutex_->init()) {
    copyLastError(*mutex_);
    return false;
  }
  library_->setLibraryName("krb5");
  if (!library_->load()) {
    copyLastError(*library_);
    return false;
  }
  for (int i = 0; i < 7; ++i) {
    entries_[i] = library_->getSymbol(kEntryNames[i]);
    if (entries_[i] == nullptr) {
      copyLastError(*library_);
      return false;
    }
  }
  return true;
}

bool UnixKerberosAuthenticationSystemObject::verify(const std::string& name,
                                                    const std::string& password) {
  MutexLockSystemObject lock(mutex_, false);
  if (!lock.lock()) {
    copyLastError(lock);
    return false;
  }
  // Fetched first because each failure path below needs it, even the one where no context exists
  // yet.
  auto errorMessage = reinterpret_cast<ErrorMessage>(entries_[6]);
  krb5_context context = nullptr;
  krb5_error_code code = reinterpret_cast<InitContext>(entries_[0])(&context);
  if (code != 0) {
    setLastError(errorMessage(code), static_cast<int>(code));
    return false;
  }
  krb5_principal principal = nullptr;
  code = reinterpret_cast<ParseName>(entries_[1])(context, name.c_str(), &principal);
  if (code != 0) {
    // No principal was produced here, so only the context has to be released.
    setLastError(errorMessage(code), static_cast<int>(code));
    reinterpret_cast<FreeContext>(entries_[4])(context);
    return false;
  }
  krb5_creds credentials = {};
  // The password is passed directly and there is no prompter, so the library cannot ask for
  // anything more. Start time 0 means now, and the null service name asks for a ticket-granting
  // ticket.
  code = reinterpret_cast<GetInitCreds>(entries_[2])(context, &credentials, principal,
                                                     password.c_str(), nullptr, nullptr, 0,
                                                     nullptr, nullptr);
  bool ok = code == 0;
  if (ok) {
    // Obtaining the credentials is the whole proof; they are released at once and not stored.
    reinterpret_cast<FreeCredContents>(entries_[5])(context, &credentials);
  } else {
    setLastError(errorMessage(code), static_cast<int>(code));
  }
  // The principal goes first, since freeing it needs the context.
  reinterpret_cast<FreePrincipal>(entries_[3])(context, principal);
  reinterpret_cast<FreeContext>(entries_[4])(context);
  return ok;
}

UnixKerberosAuthenticationSystemObject* UnixKerberosAuthenticationSystemObject::service() {
  // The lock covers reading the pointer, not its later use. As initializeKerberos deletes the
  // previous service, a pointer fetched earlier must not be used after it runs again.
  std::lock_guard<std::mutex> guard(serviceMutex);
  return theService;
}

bool initializeKerberos() {
  auto* made = new UnixKerberosAuthenticationSystemObject();
  // Loading happens before the lock is taken, so callers of service() do not wait for the library.
  bool loaded = made->load();
  std::lock_guard<std::mutex> guard(serviceMutex);
  delete theService;
  // A failed load also drops the service that was there before, and service() then returns null.
  theService = loaded ? made : nullptr;
  if (!loaded) delete made;
  return loaded;
}
