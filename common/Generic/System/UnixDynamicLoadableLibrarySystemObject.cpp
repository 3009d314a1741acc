// Library naming for Unix: "lib" + name + ".so", or a file name as given.
#include "common/Generic/System/UnixDynamicLoadableLibrarySystemObject.h"

#include "common/Generic/Utilities/InternalError.h"

// Holds the file name that a loading subclass reads through getLibraryPath. Both setters write the
// same string, so the later call wins: the name "abc" gives "libabc.so", while a path is kept
// unchanged.
void UnixDynamicLoadableLibrarySystemObject::setLibraryName(const std::string& name) {
  libraryPath_ = "lib" + name + ".so";
}

void UnixDynamicLoadableLibrarySystemObject::setLibraryPath(const std::string& path) {
  libraryPath_ = path;
}

std::string UnixDynamicLoadableLibrarySystemObject::getLibraryPath() const {
  return libraryPath_;
}

void UnixDynamicLoadableLibrarySystemObject::setGlobalSymbols(bool) {}

void UnixDynamicLoadableLibrarySystemObject::reservedOperation(long) {
  reportInternalError("UnixDynamicLoadableLibrarySystemObject", 130);
}
