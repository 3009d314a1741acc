// dlopen/dlsym loading. Libraries are never closed: entry points and objects they handed out
// stay valid after the object is gone.
#include "common/Generic/System/UnixDLDynamicLoadableLibrarySystemObject.h"

#include <dlfcn.h>

#include "common/Generic/Utilities/InternalError.h"

// Opens a shared library with the system loader and looks up symbols in it. The path and the
// symbol visibility must be set before load, which reads both; getSymbol then searches the handle
// that load stored. Failures leave the loader's own text as the last error, with number 0.
DynamicLoadableLibrarySystemObject* DynamicLoadableLibrarySystemObject::create() {
  return new UnixDLDynamicLoadableLibrarySystemObject;
}

UnixDLDynamicLoadableLibrarySystemObject::~UnixDLDynamicLoadableLibrarySystemObject() {
  if (handle_ != nullptr) unload();
}

bool UnixDLDynamicLoadableLibrarySystemObject::load() {
  // RTLD_NOW resolves undefined functions during the load, so a missing one fails here and not at
  // its first call.
  handle_ = dlopen(getLibraryPath().c_str(), RTLD_NOW | globalSymbols_);
  if (handle_ == nullptr) {
    const char* text = dlerror();
    setLastError(text ? text : "", 0);
    return false;
  }
  return true;
}

void* UnixDLDynamicLoadableLibrarySystemObject::getSymbol(const std::string& name) {
  // Clears an older loader error, so that text read after the lookup belongs to this lookup.
  dlerror();
  void* address = dlsym(handle_, name.c_str());
  if (address == nullptr) {
    const char* text = dlerror();
    setLastError(text ? text : name + ": undefined symbol", 0);
  }
  return address;
}

bool UnixDLDynamicLoadableLibrarySystemObject::unload() {
  handle_ = nullptr;
  return true;
}

void UnixDLDynamicLoadableLibrarySystemObject::setGlobalSymbols(bool global) {
  globalSymbols_ = global ? RTLD_GLOBAL : 0;
}

void UnixDLDynamicLoadableLibrarySystemObject::reservedOperation(long) {
  reportInternalError("UnixDLDynamicLoadableLibrarySystemObject", 193);
}
