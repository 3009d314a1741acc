// Loads the outside libraries of one DBMS: tries its client versions newest first, loads the
// maker's wrapper library of the first version whose libraries load, and looks up the wrapper's
// entry points. When no version loads it tells a missing library apart from a library that is
// there but cannot be loaded (wrong format, missing dependency, unresolved symbol): the first
// gives message 2230, the second 2155 with the loader's text in 2231.
//
// A library is missing when the loader's text has the shape of its text for a library that
// surely does not exist (the probe "lib__vh_d_u_m_m_y__.so") and names the very file tried: a
// wrapper whose own dependency is missing fails with a text of the same shape that names the
// dependency, and that is a load failure, not a missing wrapper.
#pragma once

#include <string>

#include "common/DatabaseIo/DatabaseDriver.h"

class DatabaseDriverInformation;
class DynamicLoadableLibrarySystemObject;

class DBLibraryLoader {
 public:
  // Takes ownership of the table.
  explicit DBLibraryLoader(DatabaseDriverInformation* information);
  DBLibraryLoader(const DBLibraryLoader&) = delete;
  DBLibraryLoader& operator=(const DBLibraryLoader&) = delete;
  // Forgets the libraries' handles; what was loaded stays in the process.
  ~DBLibraryLoader();

  // Loads the newest version that loads; throws ExceptionWithStatus 2230, or 2155 with 2231 per
  // version that failed other than by a missing file.
  void load();
  // The factory entry point, and the release entry point (null when the table names none);
  // throws ExceptionWithStatus 1422 when the wrapper lacks one.
  ServiceWrapperGetEntryPoint getEntryPoints(ServiceWrapperDeleteEntryPoint& deleteEntry);

  // The loader's text for a missing library, as the probe taught it (empty before load).
  const std::string& getNotFoundErrorText() const { return notFoundErrorText_; }
  // True when errorText says that the library file fileTried does not exist.
  bool isLibraryNotFoundError(const std::string& errorText, const std::string& fileTried) const;

 private:
  void learnNotFoundErrorForm();
  static std::string getLastErrorText(const DynamicLoadableLibrarySystemObject& library);
  void unloadClientLibrary();
  [[noreturn]] void failEntryPoint(const std::string& name);

  DynamicLoadableLibrarySystemObject* wrapperLibrary_;  // owned
  DynamicLoadableLibrarySystemObject* clientLibrary_ = nullptr;  // owned, made for a preload
  DatabaseDriverInformation* information_;  // owned
  std::string notFoundErrorText_;
  std::string probeFileName_;
};
