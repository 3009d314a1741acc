// The XML execution environment of an invocation: what the XML sources and targets share for
// one run. It loads our XML driver library on first use, hands out its wrapper object, and
// answers the invocation's value-format conversion environment, century window and locale
// conventions. The wrapper is initialised once per process, by the first environment that
// obtains one, and terminated by the last that goes away.
#pragma once

#include <mutex>
#include <string>

#include "common/XML/XMLExecutionEnvironment.h"

class DynamicLoadableLibrarySystemObject;
class TLVExecutionEnvironment;

class XMLExecutionEnvironmentImp : public virtual XMLExecutionEnvironment {
 public:
  static constexpr const char* kLibraryName = "ZIZOZUziver_64";

  explicit XMLExecutionEnvironmentImp(TLVExecutionEnvironment* environment,
                                      const std::string& libraryName = kLibraryName)
      : environment_(environment), libraryName_(libraryName) {}
  ~XMLExecutionEnvironmentImp() override;
  XMLExecutionEnvironmentImp(const XMLExecutionEnvironmentImp&) = delete;
  XMLExecutionEnvironmentImp& operator=(const XMLExecutionEnvironmentImp&) = delete;

  // The driver's wrapper; null after message 2650 (with the loader's text chained as 2231) when
  // the library cannot be loaded, lacks its entry point or hands out no wrapper. A failed load
  // is tried again at the next request.
  XMLAPIWrapper* getXMLAPIWrapper(ExceptionNotifier* notifier) override;
  ValueFormatConversionEnvironment* getValueFormatConversionEnvironment() override;
  const char* getCenturyWindow() override;
  const LocaleConventions* getLocaleConventions() override;

  // The run's environment the XML environment was made over.
  TLVExecutionEnvironment* getExecutionEnvironment() const { return environment_; }

 private:
  void reportLoadFailure(ExceptionNotifier* notifier, const std::string& reason);
  void unloadLibrary();

  TLVExecutionEnvironment* environment_;  // not owned
  std::string libraryName_;
  std::mutex mutex_;                                  // serialises the lazy load
  DynamicLoadableLibrarySystemObject* library_ = nullptr;  // owned
  XMLAPIWrapper* wrapper_ = nullptr;                  // owned
};
