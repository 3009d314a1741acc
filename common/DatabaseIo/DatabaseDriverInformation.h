// The table of one DBMS's outside libraries: the maker's wrapper library of each client version
// (newest first), the vendor client files each needs, the wrapper's entry points and the texts
// of the load-failure messages. Each driver makes its own table; the library loader owns it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class DatabaseDriverInformation {
 public:
  // A client library to load before the wrapper (with global symbols) and its extra-option flag.
  struct PreloadEntry {
    const char* name;
    bool flag;
  };

  // wrappers: versionCount names, newest first. clientFiles and versionLabels: 1 or
  // versionCount texts (one text serves every version). preloads: 0 or versionCount entries.
  // A null array or text, or a count that breaks these rules, stops with an internal error.
  DatabaseDriverInformation(const char* const* wrappers, int32_t versionCount,
                            const char* const* clientFiles, int32_t clientFileCount,
                            const char* const* versionLabels, int32_t versionLabelCount,
                            const char* clientListText, const char* getEntryPoint,
                            const char* deleteEntryPoint, const char* dbmsName,
                            const PreloadEntry* preloads, int32_t preloadCount);
  DatabaseDriverInformation(const DatabaseDriverInformation&) = delete;
  DatabaseDriverInformation& operator=(const DatabaseDriverInformation&) = delete;

  int32_t getVersionCount() const { return static_cast<int32_t>(wrapperLibraries_.size()); }
  // Per-version texts; an index out of range stops with an internal error.
  const std::string& getWrapperLibraryName(int32_t version) const;
  const std::string& getClientLibraryFiles(int32_t version) const;
  const std::string& getVersionLabel(int32_t version) const;
  // The client library to preload for the version; empty when the table names none.
  std::string getPreloadLibraryName(int32_t version) const;
  bool getPreloadFlag(int32_t version) const;

  const std::string& getClientListText() const { return clientListText_; }
  const std::string& getDbmsName() const { return dbmsName_; }
  const std::string& getGetEntryPointName() const { return getEntryPoint_; }
  // Empty when the wrapper has no release entry point.
  const std::string& getDeleteEntryPointName() const { return deleteEntryPoint_; }

 private:
  std::vector<std::string> wrapperLibraries_;
  std::vector<std::string> preloadLibraries_;  // empty or one per version
  std::vector<bool> preloadFlags_;
  std::string clientListText_;
  std::vector<std::string> clientLibraryFiles_;  // one per version
  std::vector<std::string> versionLabels_;       // one per version
  std::string dbmsName_;
  std::string getEntryPoint_;
  std::string deleteEntryPoint_;
};

// The table of driver kind 0-7 (0 Oracle, 1 Sybase, 2-4 ODBC, 5 DB2, 6 Teradata, 7 SAP), owned
// by the caller; the DBMS drivers answer createDatabaseDriverInformation with it. A kind outside
// 0-7 stops with an internal error.
DatabaseDriverInformation* newDatabaseDriverInformationOfKind(int32_t kind);
