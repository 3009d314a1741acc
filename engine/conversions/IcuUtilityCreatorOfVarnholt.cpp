// Loading the Unicode-services driver and making its objects.
#include "engine/conversions/IcuUtilityCreatorOfVarnholt.h"

#include <cstring>
#include <string>

#include "common/Generic/System/DynamicLoadableLibrarySystemObject.h"
#include "common/Generic/System/MutexLockSystemObject.h"
#include "common/Generic/System/MutexSystemObject.h"
#include "common/Generic/Utilities/EncodingConverter.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/ObjectCollector.h"
#include "common/Generic/Utilities/SystemCallHelper.h"
#include "common/Generic/Utilities/UnicodeComparator.h"
#include "common/Generic/Utilities/UnicodeComparisonContext.h"
#include "common/Generic/Utilities/UnicodeStringUtilities.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhswitch.h"
#include "engine/execution/RunContext.h"

namespace {

// Serves both as the name the driver is loaded by and as the first insert of messages 2358 and
// 2359.
const char kLibrary[] = "ROZOVAzadov";
// Goes to reportInternalError together with __LINE__, so the position it reports moves when lines
// are added above the call.
const char kIcuCreatorModule[] = "IcuUtilityCreatorOfVarnholt";

// The insert length of code is a fixed 1, so a step code must be a single character. loadDriver
// uses 1 and 4, the collating comparator 2 and the encoding converter 3.
[[noreturn]] void raiseInitialisation(const char* code, const std::string& text) {
  vhperr_raise(2358, 1024, 3, kInsertText, kLibrary, static_cast<int>(std::strlen(kLibrary)),
               kInsertText, code, 1, kInsertText, text.data(), static_cast<int>(text.size()));
}

}  // namespace

IcuUtilityCreatorOfVarnholt::IcuUtilityCreatorOfVarnholt()
    : mutex_(MutexSystemObject::create(false)) {
  // loadDriver locks this mutex before it looks at anything else, so it has to be initialised
  // here.
  SystemCallHelper::assertSucceeded(mutex_->init());
}

IcuUtilityCreatorOfVarnholt::~IcuUtilityCreatorOfVarnholt() {
  // The wrapper goes first because its deleter is code inside the driver, which must still be
  // loaded when it runs. If the driver was never needed, these pointers are null and only the
  // mutex is deleted.
  if (deleter_ && wrapper_) deleter_(wrapper_);
  delete library_;
  delete mutex_;
}

// Called first by the methods that hand wrapper_ on. library_ is tested only after the lock is
// taken, so two threads cannot both load the driver; the second finds it set and returns.
void IcuUtilityCreatorOfVarnholt::loadDriver() {
  MutexLockSystemObject lock(mutex_, false);
  SystemCallHelper::assertSucceeded(lock.lock());
  if (library_) return;
  library_ = DynamicLoadableLibrarySystemObject::create();
  library_->setLibraryName(kLibrary);
  std::string text;
  int number = 0;
  if (!library_->load()) {
    library_->getLastError(text, number);
    // The error text is fetched first, then the mutex is given up, so that it is not still held
    // while the raised message is handled.
    lock.unlock();
    vhperr_raise(2359, 1024, 2, kInsertText, kLibrary, static_cast<int>(std::strlen(kLibrary)),
                 kInsertText, text.data(), static_cast<int>(text.size()));
  }
  // Symbols are found by name and cast, so the compiler cannot check them: these signatures must
  // match the ones the driver exports.
  auto* create = reinterpret_cast<IcuWrapper* (*)()>(library_->getSymbol("getIcuWrapperObject"));
  if (!create) {
    library_->getLastError(text, number);
    lock.unlock();
    raiseInitialisation("1", text);
  }
  wrapper_ = create();
  // The driver also supplies the release function, so the wrapper is freed by the library that
  // made it.
  deleter_ =
      reinterpret_cast<void (*)(IcuWrapper*)>(library_->getSymbol("deleteIcuWrapperObject"));
  if (!deleter_) {
    library_->getLastError(text, number);
    lock.unlock();
    raiseInitialisation("4", text);
  }
}

// Hands the comparator to the collector, so a caller must finish its own checks, and any delete,
// before this call. The context is raw memory with no constructor run, which is why its fields are
// assigned one by one.
UnicodeComparisonContext* IcuUtilityCreatorOfVarnholt::newContext(UnicodeComparator* comparator) {
  runcontext_get_object_collector()->add(comparator);
  auto* context = static_cast<UnicodeComparisonContext*>(vhgtmef(sizeof(UnicodeComparisonContext)));
  context->comparator = comparator;
  context->ok = 1;
  context->errorText = nullptr;
  context->errorCapacity = 0;
  return context;
}

UnicodeComparisonContext* IcuUtilityCreatorOfVarnholt::createCollatingComparator() {
  loadDriver();
  auto* comparator = new UnicodeComparator();
  comparator->setWrapper(wrapper_);
  comparator->openCollator();
  if (!comparator->isOk()) {
    // The text is taken before the comparator that supplies it is deleted. Deleting directly is
    // right here because newContext has not registered it yet.
    std::string text = comparator->getErrorText();
    delete comparator;
    raiseInitialisation("2", text);
  }
  return newContext(comparator);
}

// Needs neither the driver nor a wrapper, so it works where the driver cannot be loaded.
UnicodeComparisonContext* IcuUtilityCreatorOfVarnholt::createCodePointComparator() {
  return newContext(new UnicodeComparator());
}

// Sets the wrapper but opens no collator, so unlike the collating form there is no open error to
// test.
UnicodeComparisonContext* IcuUtilityCreatorOfVarnholt::createSearchComparator() {
  loadDriver();
  auto* comparator = new UnicodeComparator();
  comparator->setWrapper(wrapper_);
  return newContext(comparator);
}

// Fills a context the caller already has. The comparator is cloned and registered separately, so
// the two contexts do not share one; the source's status and error text are not carried over.
void IcuUtilityCreatorOfVarnholt::copyComparisonContext(const UnicodeComparisonContext* source,
                                                        UnicodeComparisonContext* target) {
  if (!source || !target) reportInternalError(kIcuCreatorModule, __LINE__);
  auto* copy = static_cast<UnicodeComparator*>(source->comparator->clone());
  runcontext_get_object_collector()->add(copy);
  target->comparator = copy;
  target->ok = 1;
  target->errorText = nullptr;
  target->errorCapacity = 0;
}

EncodingConverter* IcuUtilityCreatorOfVarnholt::createEncodingConverter(EncodingEnum source,
                                                                        EncodingEnum target) {
  loadDriver();
  // The leading :: picks the free function; without it the name would mean this method, which
  // would call itself. The result is not registered in the collector, unlike the comparators.
  EncodingConverter* converter = ::createEncodingConverter(source, target);
  if (!converter) reportInternalError(kIcuCreatorModule, __LINE__);
  converter->setWrapper(wrapper_);
  converter->open();
  if (!converter->isOk()) {
    std::string text = converter->getErrorText();
    delete converter;
    raiseInitialisation("3", text);
  }
  return converter;
}

UnicodeStringUtilities* IcuUtilityCreatorOfVarnholt::createStringUtilities() {
  loadDriver();
  UnicodeStringUtilities* utilities = newUnicodeStringUtilities();
  utilities->setWrapper(wrapper_);
  return utilities;
}

UnicodeComparisonContext* icu_utility_create_comparator(ICUUtility* utility) {
  return utility->createCollatingComparator();
}
UnicodeComparisonContext* icu_utility_create_default_comparator(ICUUtility* utility) {
  return utility->createCodePointComparator();
}
UnicodeComparisonContext* icu_utility_create_search_comparator(ICUUtility* utility) {
  return utility->createSearchComparator();
}
void icu_utility_copy_comparison_context(ICUUtility* utility,
                                         const UnicodeComparisonContext* source,
                                         UnicodeComparisonContext* target) {
  utility->copyComparisonContext(source, target);
}

bool isUnicodeCollationEnabled() {
  std::int32_t value = 0;
  // Both the call's result and the value must be 1, so a setting of 2 leaves collation off.
  return vhgetenv_int("TLV_UNICODE_COLLATION", &value) == 1 && value == 1;
}
