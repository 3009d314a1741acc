// The XML execution environment of an invocation.
#include "engine/execution/XMLExecutionEnvironmentImp.h"

#include "common/Generic/System/DynamicLoadableLibrarySystemObject.h"
#include "common/Generic/Utilities/BasicExceptionMessage.h"
#include "common/Generic/Utilities/ExceptionNotifier.h"
#include "common/XML/XMLAPIWrapper.h"
#include "engine/execution/TLVExecutionEnvironment.h"

namespace {
constexpr int kMsgLibrary = 2650;       // XMLLIBLD
constexpr int kMsgLoaderText = 2231;    // DYNLDERR
constexpr int kTerminating = 3;
constexpr const char* kEntryPoint = "getXMLAPIWrapperObject";

// The process's wrapper holders: the first initialises the outside library, the last
// terminates it.
std::mutex holdersMutex;
// Counts the environments that hold a wrapper, across all invocations of the process; read and
// changed only under holdersMutex.
int holders = 0;
}  // namespace

XMLExecutionEnvironmentImp::~XMLExecutionEnvironmentImp() {
  if (wrapper_ != nullptr) {
    {
      std::lock_guard<std::mutex> lock(holdersMutex);
      // The count drops and terminate runs under one lock, so no other environment can initialise
      // the outside library in between.
      if (--holders == 0) wrapper_->terminate();
    }
    // The wrapper came from the loaded library, so it must go before unloadLibrary takes its code
    // away.
    delete wrapper_;
  }
  unloadLibrary();
}

void XMLExecutionEnvironmentImp::unloadLibrary() {
  if (library_ == nullptr) return;
  library_->unload();
  delete library_;
  library_ = nullptr;
}

// Builds the library message with the loader's reason chained below it, and deletes it once the
// notifier has returned. Without a notifier the failure shows only in the caller's null result.
void XMLExecutionEnvironmentImp::reportLoadFailure(ExceptionNotifier* notifier,
                                                   const std::string& reason) {
  BasicExceptionMessage* message = BasicExceptionMessage::create(kMsgLibrary, libraryName_,
                                                                 kTerminating);
  message->addChainedMessage(BasicExceptionMessage::create(kMsgLoaderText, reason, 2));
  if (notifier != nullptr) notifier->notify(message);
  delete message;
}

XMLAPIWrapper* XMLExecutionEnvironmentImp::getXMLAPIWrapper(ExceptionNotifier* notifier) {
  // Held for the whole load, so threads sharing this environment load the library once and then
  // get the same wrapper. After a failure wrapper_ stays null and the next call tries again.
  std::lock_guard<std::mutex> lock(mutex_);
  if (wrapper_ != nullptr) return wrapper_;
  // A library left from an earlier attempt is let go before the next load.
  unloadLibrary();
  library_ = DynamicLoadableLibrarySystemObject::create();
  library_->setLibraryName(libraryName_);
  std::string reason;
  int number = 0;
  if (!library_->load()) {
    // The error text is fetched before unloadLibrary, which deletes the object that supplies it.
    library_->getLastError(reason, number);
    unloadLibrary();
    reportLoadFailure(notifier, reason);
    return nullptr;
  }
  auto entry = reinterpret_cast<GetXMLAPIWrapperObjectFunction>(library_->getSymbol(kEntryPoint));
  XMLAPIWrapper* wrapper = entry != nullptr ? entry() : nullptr;
  if (wrapper == nullptr) {
    library_->getLastError(reason, number);
    // The loader's text is kept only when the entry point is missing and the loader gave a reason.
    // If the entry point ran but returned null, a loader text would not describe that, so the
    // reason becomes "getXMLAPIWrapperObject of <path> returned no wrapper".
    if (entry != nullptr || reason.empty()) {
      reason = std::string(kEntryPoint) + " of " + library_->getLibraryPath() +
               (entry != nullptr ? " returned no wrapper" : " was not found");
    }
    unloadLibrary();
    reportLoadFailure(notifier, reason);
    return nullptr;
  }
  wrapper_ = wrapper;
  // Taken while mutex_ is held, so code that needs both locks must take them in this order. A
  // second environment waits here until the first one's initialize has finished.
  std::lock_guard<std::mutex> count(holdersMutex);
  if (holders++ == 0) wrapper_->initialize();
  return wrapper_;
}

ValueFormatConversionEnvironment* XMLExecutionEnvironmentImp::getValueFormatConversionEnvironment() {
  return environment_ != nullptr ? environment_->getValueFormatConversionEnvironment() : nullptr;
}

const char* XMLExecutionEnvironmentImp::getCenturyWindow() {
  return environment_ != nullptr ? environment_->getCenturyWindow() : nullptr;
}

const LocaleConventions* XMLExecutionEnvironmentImp::getLocaleConventions() {
  return environment_ != nullptr ? environment_->getLocaleConventions() : nullptr;
}
