// The process-wide LocaleInfo. It is built by the library's static initialisation, on the
// loading thread and before any caller can reach the library, and freed at unload. Building it
// sets the process's C locale from the environment; it starts no thread and opens no file
// beyond the C library's own locale data.
#include "common/Generic/Utilities/ProcessLocale.h"

#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/LocaleInfo.h"

namespace {

class ProcessLocaleHolder {
 public:
  ProcessLocaleHolder() : info_(new LocaleInfo(LocaleInfo::Scope::Process)) {}
  ~ProcessLocaleHolder() {
    delete info_;
    info_ = nullptr;
  }
  ProcessLocaleHolder(const ProcessLocaleHolder&) = delete;
  ProcessLocaleHolder& operator=(const ProcessLocaleHolder&) = delete;

  const LocaleInfo* get() const { return info_; }

 private:
  LocaleInfo* info_;
};

// Constructed during static initialisation; zero-initialised (no instance) before that, so an
// early reader sees no instance instead of garbage.
ProcessLocaleHolder processLocale;

}  // namespace

const LocaleInfo* getProcessLocaleInfo() { return processLocale.get(); }

const LocaleConventions* getProcessNumericConventions() {
  const LocaleInfo* info = processLocale.get();
  return info == nullptr ? nullptr : &info->getConventions();
}

void assertProcessLocaleReady() {
  const LocaleConventions* conventions = getProcessNumericConventions();
  if (conventions == nullptr || conventions->decimalPoint == nullptr)
    reportInternalError("ProcessLocale", __LINE__);
}
