// The naming half of a Unix dynamic library: keeps the library path.
#pragma once

#include <string>

#include "common/Generic/System/DynamicLoadableLibrarySystemObject.h"
#include "common/Generic/System/UnixSystemObject.h"

class UnixDynamicLoadableLibrarySystemObject : public UnixSystemObject,
                                               public DynamicLoadableLibrarySystemObject {
 public:
  UnixDynamicLoadableLibrarySystemObject(const UnixDynamicLoadableLibrarySystemObject&) = delete;
  UnixDynamicLoadableLibrarySystemObject& operator=(
      const UnixDynamicLoadableLibrarySystemObject&) = delete;

  void setLibraryName(const std::string& name) override;
  void setLibraryPath(const std::string& path) override;
  std::string getLibraryPath() const override;
  // Ignored at this level.
  void setGlobalSymbols(bool global) override;
  void reservedOperation(long value) override;

 protected:
  UnixDynamicLoadableLibrarySystemObject() = default;
  ~UnixDynamicLoadableLibrarySystemObject() override = default;

 private:
  std::string libraryPath_;  // the file name handed to the loader; empty until set
};
