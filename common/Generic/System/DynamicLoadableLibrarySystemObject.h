// A library loaded at run time: a short name or a file name, the loader's handle, entry points
// looked up by name, and the loader's own error texts as the last error (number 0).
// The caller owns the object and keeps it while it uses entry points of the library; the
// library itself stays mapped for the life of the process.
#pragma once

#include <string>

#include "common/Generic/System/SystemObject.h"

class DynamicLoadableLibrarySystemObject : public virtual SystemObject {
 public:
  // A new object with no library loaded.
  static DynamicLoadableLibrarySystemObject* create();

  // Library path := "lib" + name + ".so", found by the loader's search rules.
  virtual void setLibraryName(const std::string& name) = 0;
  // Library path := the file name, unchanged.
  virtual void setLibraryPath(const std::string& path) = 0;
  virtual std::string getLibraryPath() const = 0;
  // Loads the library now (all symbols bound); false with the loader's text on failure.
  virtual bool load() = 0;
  // The address of an entry point; null with the loader's text when it is missing.
  virtual void* getSymbol(const std::string& name) = 0;
  // Forgets the handle without closing the library; always true.
  virtual bool unload() = 0;
  // Whether the next load makes the library's symbols available to libraries loaded later.
  virtual void setGlobalSymbols(bool global) = 0;
  // Not provided on this platform: stops the process.
  virtual void reservedOperation(long value) = 0;
};
