// The Sybase driver and the client-library context of a connection.
#include "common/DatabaseIo/Sybase/SybaseDatabaseDriver.h"

#include <memory>

#include "common/DatabaseIo/DatabaseDriverInformation.h"
#include "common/DatabaseIo/Sybase/SybaseDatabaseConnection.h"
#include "common/DatabaseIo/Sybase/SybaseDiagnostics.h"
#include "common/DatabaseIo/Sybase/SybaseServiceWrapper.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/MessageFormatting/StatusMessage.h"

namespace {
// Builds and tears down the client-library context a connection runs on, and hands out new
// connections. createConnection needs the wrapper that setServiceWrapper supplies; it initialises
// a context completely and then passes its ownership to the connection. A checked step of
// initialize that fails throws with that step's own message number, and release undoes whatever
// stage was reached. Contexts keep the driver's wrapper pointer without owning it, so connections
// must be gone before the driver is deleted or its wrapper replaced.
const char kSybaseDatabaseDriverSource[] =
    "HalvornEngine/implementation/DatabaseIo/Sybase/SybaseDatabaseDriver";
constexpr int kMsgLocaleNotSet = 2151;       // cannot set localization information
constexpr int kMsgDriverDiagnosticsMemory = 2154;  // cannot allocate sufficient memory
constexpr int kMsgVersionNotSet = 2157;      // cannot initialize the client library version
constexpr int kMsgDateFormatNotSet = 2159;   // cannot set datetime format
constexpr int kMsgLocaleMemory = 2162;       // cannot allocate sufficient memory
constexpr int kMsgContextMemory = 2164;      // cannot allocate a Sybase context
constexpr int kMsgLocaleNotFreed = 2165;     // cannot free localization information
}  // namespace

void SybaseContext::initialize() {
  SybaseServiceWrapper& w = *wrapper_;
  SybaseDiagnostics::checkDiagnosticResult(w.allocateContext(version_, &handle_),
                                           StatusMessage(kMsgContextMemory, 2));
  // Message queuing is switched on as soon as the context exists, because SybaseDiagnostics later
  // counts and reads CS-Library messages through this same call.
  SybaseDiagnostics::checkDiagnosticResult(
      w.contextDiagnostics(handle_, sybase::kInit, sybase::kUnused, sybase::kUnused, nullptr),
      StatusMessage(kMsgDriverDiagnosticsMemory, 2));
  SybaseDiagnostics::checkDiagnosticResult(w.initializeClientLibrary(handle_, version_),
                                           StatusMessage(kMsgVersionNotSet, "12.5", 2));
  // Set right after the library has started: from here on release must exit the library before it
  // drops the context.
  initialized_ = true;
  int32_t on = 1;
  w.contextConfiguration(handle_, sybase::kSet, sybase::kPropertyNoInterruptNote, &on,
                         sybase::kUnused, nullptr);
  void* locale = nullptr;
  SybaseDiagnostics::checkDiagnosticResult(w.allocateLocale(handle_, &locale),
                                           StatusMessage(kMsgLocaleMemory, 2));
  int32_t format = 9;
  int32_t length = 0;
  // The locale only carries the date format into the context. The format has to be set before the
  // locale is attached, as the locale is dropped straight afterwards.
  try {
    SybaseDiagnostics::checkDiagnosticResult(
        w.dateTimeInformation(handle_, sybase::kSet, locale, sybase::kDateTimeFormat,
                              sybase::kUnused, &format, 4, &length),
        StatusMessage(kMsgDateFormatNotSet, 2));
    SybaseDiagnostics::checkDiagnosticResult(
        w.contextConfiguration(handle_, sybase::kSet, sybase::kPropertyLocale, locale,
                               sybase::kUnused, nullptr),
        StatusMessage(kMsgLocaleNotSet, 2));
  } catch (...) {
    // The locale goes with the failed start.
    w.dropLocale(handle_, locale);
    // handle_ and initialized_ stay set, so the context's destructor still exits the library and
    // drops the context.
    throw;
  }
  // Kept outside the try block, so that a failing drop is not followed by a second drop of the
  // same locale in the handler.
  SybaseDiagnostics::checkDiagnosticResult(w.dropLocale(handle_, locale),
                                           StatusMessage(kMsgLocaleNotFreed, 2));
}

void SybaseContext::release() {
  if (initialized_) {
    wrapper_->exitClientLibrary(handle_, sybase::kForceExit);
    wrapper_->dropContext(handle_);
  } else if (handle_ != nullptr) {
    // A context allocated by a start that failed before the library was initialised.
    wrapper_->dropContext(handle_);
  }
  // Resetting both fields makes a repeated call do nothing, which matters because the destructor
  // calls release again after an explicit one.
  initialized_ = false;
  handle_ = nullptr;
}

SybaseDatabaseDriver::~SybaseDatabaseDriver() { delete wrapper_; }

void SybaseDatabaseDriver::setServiceWrapper(ServiceWrapperGetEntryPoint getEntry,
                                             ServiceWrapperDeleteEntryPoint deleteEntry) {
  if (deleteEntry != nullptr) reportInternalError(kSybaseDatabaseDriverSource, 77);
  if (getEntry == nullptr) reportInternalError(kSybaseDatabaseDriverSource, 78);
  auto* wrapper = static_cast<SybaseServiceWrapper*>(getEntry());
  // This test must precede the delete; otherwise handing in the held object again would leave
  // wrapper_ pointing at a deleted one.
  if (wrapper == wrapper_) return;
  delete wrapper_;
  wrapper_ = wrapper;
}

DatabaseConnection* SybaseDatabaseDriver::createConnection() {
  if (wrapper_ == nullptr) reportInternalError(kSybaseDatabaseDriverSource, 88);
  // The smart pointer covers a throw from initialize: its destructor releases a half-started
  // context.
  auto context = std::make_unique<SybaseContext>(wrapper_);
  context->initialize();
  // This is the smart pointer's release, not SybaseContext::release: it gives up ownership and
  // leaves the client context running.
  return new SybaseDatabaseConnection(context.release());
}

DatabaseDriverInformation* SybaseDatabaseDriver::createDatabaseDriverInformation() {
  return newDatabaseDriverInformationOfKind(1);
}
