// Loading with dlopen and dlsym: what DynamicLoadableLibrarySystemObject::create makes.
#pragma once

#include "common/Generic/System/UnixDynamicLoadableLibrarySystemObject.h"

class UnixDLDynamicLoadableLibrarySystemObject : public UnixDynamicLoadableLibrarySystemObject {
 public:
  UnixDLDynamicLoadableLibrarySystemObject() = default;
  // Forgets the handle; the library stays loaded.
  ~UnixDLDynamicLoadableLibrarySystemObject() override;

  bool load() override;
  void* getSymbol(const std::string& name) override;
  bool unload() override;
  void setGlobalSymbols(bool global) override;
  void reservedOperation(long value) override;

 private:
  void* handle_ = nullptr;  // the loader's handle; null when none
  int globalSymbols_ = 0;   // 0, or RTLD_GLOBAL for the next load
};
