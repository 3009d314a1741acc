// The wrapper-library tables of the DBMS kinds and the checks of a table's consistency.
#include "common/DatabaseIo/DatabaseDriverInformation.h"

#include "common/Generic/Utilities/InternalError.h"

namespace {

// Builds and checks the per-kind table of library names, entry point names and message texts that
// each driver hands to the library loader. The factory at the end picks literal arrays by driver
// kind and passes them to the constructor, which refuses inconsistent input before it copies
// anything. The number of wrapper names fixes the version count, and the other per-version lists
// are brought to that length or, for preloads, may stay empty. One version index therefore
// addresses the same client version in each getter, and a bad index stops with an internal error
// whose number tells which check failed.
const char kDatabaseDriverInformationSource[] =
    "HalvornEngine/implementation/DatabaseIo/DatabaseDriverInformation";

// Copies count texts, or one text count times when only one is given.
void fillPerVersion(std::vector<std::string>& out, const char* const* texts, int32_t count,
                    int32_t versions) {
  // With a count of 1 the index stays 0, so the single text is repeated for each version.
  // Otherwise count must equal versions, or the read would run past the array; the constructor
  // checks this before it calls here.
  for (int32_t i = 0; i < versions; ++i) out.emplace_back(texts[count == 1 ? 0 : i]);
}

}  // namespace

// The texts are copied into strings, so the caller's arrays need to live only for the duration of
// the call. All count rules are checked first, because the copy loops below index the arrays
// without further bounds checks.
DatabaseDriverInformation::DatabaseDriverInformation(
    const char* const* wrappers, int32_t versionCount, const char* const* clientFiles,
    int32_t clientFileCount, const char* const* versionLabels, int32_t versionLabelCount,
    const char* clientListText, const char* getEntryPoint, const char* deleteEntryPoint,
    const char* dbmsName, const PreloadEntry* preloads, int32_t preloadCount) {
  if (wrappers == nullptr || versionCount < 1)
    reportInternalError(kDatabaseDriverInformationSource, 50);
  if (clientFiles == nullptr) reportInternalError(kDatabaseDriverInformationSource, 51);
  // For 4 versions, 1 or 4 client texts pass; 2 or 3 would leave versions without a text and stop
  // here.
  if (clientFileCount != 1 && clientFileCount != versionCount)
    reportInternalError(kDatabaseDriverInformationSource, 52);
  if (versionLabels == nullptr) reportInternalError(kDatabaseDriverInformationSource, 53);
  if (versionLabelCount != 1 && versionLabelCount != versionCount) {
    reportInternalError(kDatabaseDriverInformationSource, 54);
  }
  if (clientListText == nullptr || getEntryPoint == nullptr)
    reportInternalError(kDatabaseDriverInformationSource, 55);
  // The release entry point must be given as a text even by a wrapper that has none: such a table
  // passes an empty text, and null is refused.
  if (deleteEntryPoint == nullptr || dbmsName == nullptr)
    reportInternalError(kDatabaseDriverInformationSource, 56);
  // Preloads cannot be shared like the texts above: a count of 1 is accepted only for a table of
  // one version, since no entry is repeated.
  if (preloadCount != 0 && preloadCount != versionCount)
    reportInternalError(kDatabaseDriverInformationSource, 57);
  if (preloadCount != 0 && preloads == nullptr)
    reportInternalError(kDatabaseDriverInformationSource, 58);
  // This loop sets the size that getVersionCount answers, and with it the index range of the three
  // getters for the wrapper, client files and label.
  for (int32_t i = 0; i < versionCount; ++i) {
    if (wrappers[i] == nullptr) reportInternalError(kDatabaseDriverInformationSource, 59);
    wrapperLibraries_.emplace_back(wrappers[i]);
  }
  fillPerVersion(clientLibraryFiles_, clientFiles, clientFileCount, versionCount);
  fillPerVersion(versionLabels_, versionLabels, versionLabelCount, versionCount);
  // Name and flag are appended together, so both preload lists keep equal length and the same
  // index means the same version. With a count of 0 both stay empty, which the getters take as "no
  // preload".
  for (int32_t i = 0; i < preloadCount; ++i) {
    if (preloads[i].name == nullptr) reportInternalError(kDatabaseDriverInformationSource, 59);
    preloadLibraries_.emplace_back(preloads[i].name);
    preloadFlags_.push_back(preloads[i].flag);
  }
  clientListText_ = clientListText;
  dbmsName_ = dbmsName;
  getEntryPoint_ = getEntryPoint;
  deleteEntryPoint_ = deleteEntryPoint;
}

// The reference points into the table, so it is valid only while the table lives.
const std::string& DatabaseDriverInformation::getWrapperLibraryName(int32_t version) const {
  if (version < 0 || version >= getVersionCount())
    reportInternalError(kDatabaseDriverInformationSource, 109);
  return wrapperLibraries_[version];
}

const std::string& DatabaseDriverInformation::getClientLibraryFiles(int32_t version) const {
  if (version < 0 || version >= getVersionCount())
    reportInternalError(kDatabaseDriverInformationSource, 122);
  return clientLibraryFiles_[version];
}

const std::string& DatabaseDriverInformation::getVersionLabel(int32_t version) const {
  if (version < 0 || version >= getVersionCount())
    reportInternalError(kDatabaseDriverInformationSource, 139);
  return versionLabels_[version];
}

// The answer is a copy, unlike the other texts, because a table without preloads has no stored
// string to refer to. In that case the index is not checked at all, so a loader can ask for any
// version without first testing for preloads.
std::string DatabaseDriverInformation::getPreloadLibraryName(int32_t version) const {
  if (preloadLibraries_.empty()) return std::string();
  if (version < 0 || version >= static_cast<int32_t>(preloadLibraries_.size())) {
    reportInternalError(kDatabaseDriverInformationSource, 168);
  }
  return preloadLibraries_[version];
}

// Answers false for a table without preloads, again before looking at the index.
bool DatabaseDriverInformation::getPreloadFlag(int32_t version) const {
  if (preloadFlags_.empty()) return false;
  if (version < 0 || version >= static_cast<int32_t>(preloadFlags_.size())) {
    reportInternalError(kDatabaseDriverInformationSource, 203);
  }
  return preloadFlags_[version];
}

// The arrays inside the cases are parallel: position i in each describes the same client version,
// so an entry must be added or removed in all of them, and the counts in the constructor call
// changed to match.
DatabaseDriverInformation* newDatabaseDriverInformationOfKind(int32_t kind) {
  switch (kind) {
    case 0: {
      static const char* const wrappers[] = {"VHOracle111xDriver_64", "VHOracle101xDriver_64",
                                             "VHOracle90xDriver_64", "VHOracle81xDriver_64"};
      static const char* const clients[] = {"libclntsh.so.11.1", "libclntsh.so.10.0",
                                            "libclntsh.so.9.0", "libclntsh.so.8.0"};
      static const char* const labels[] = {"Oracle 11", "Oracle 10", "Oracle 9", "Oracle 8"};
      // Version 0 is Oracle 11 and version 3 is Oracle 8. The client list text names the library
      // without a version suffix, as it stands for the whole table rather than for one version.
      return new DatabaseDriverInformation(wrappers, 4, clients, 4, labels, 4, "libclntsh.so",
                                           "getOciServiceWrapperObject",
                                           "deleteOciServiceWrapperObject", "Oracle", nullptr, 0);
    }
    case 1: {
      static const char* const wrappers[] = {"VHSybase15xDriver_64", "VHSybase125xDriver_64"};
      static const char* const clients[] = {
          "libsybct_r64.so, libsybcs_r64.so, libsybtcl_r64.so, libsybcomn_r64.so, "
          "libsybintl_r64.so",
          "libct_r64.so, libcs_r64.so, libtcl_r64.so, libcomn_r64.so, lib_intl_r64.so"};
      static const char* const labels[] = {"Sybase 15", "Sybase 12.5"};
      return new DatabaseDriverInformation(
          wrappers, 2, clients, 2, labels, 2,
          "libct_r64.so, libcs_r64.so, libtcl_r64.so, libcomn_r64.so, lib_intl_r64.so",
          "getSybaseServiceWrapperObject", "", "Sybase", nullptr, 0);
    }
    // These four kinds share arrays but not a table: each gets a table of exactly one version, cut
    // from position kind - 2.
    case 2:
    case 3:
    case 4:
    case 5: {
      static const char* const wrappers[] = {"VHODBCDriver_64", "VHODBCDriver_64L",
                                             "ODBCDriver_64", "VHDB28xDriver_64"};
      static const char* const clients[] = {"libodbcVH.so.1", "libodbcVHL.so.1", "libodbc.so",
                                            "libdb2.so.1"};
      static const char* const lists[] = {"libodbcVH.so", "libodbcVHL.so", "libodbc.so",
                                          "libdb2.so"};
      static const char* const labels[] = {"ODBC", "ODBC", "ODBC", "DB2"};
      static const char* const names[] = {"ODBC", "ODBC", "ODBC", "DB2"};
      // Kind 5 gives i = 3, so &wrappers[3] with a count of 1 passes just VHDB28xDriver_64,
      // together with libdb2.so.1 and the DB2 label. A new case label in this group needs a
      // matching entry in all five arrays.
      const int i = kind - 2;
      return new DatabaseDriverInformation(&wrappers[i], 1, &clients[i], 1, &labels[i], 1,
                                           lists[i], "getCLIEnvironment", "deleteCLIEnvironment",
                                           names[i], nullptr, 0);
    }
    case 6: {
      static const char* const wrappers[] = {"ROZiziruvaZodazi_64"};
      static const char* const clients[] = {"libcliv2.so"};
      static const char* const labels[] = {"Teradata"};
      return new DatabaseDriverInformation(wrappers, 1, clients, 1, labels, 1, "libcliv2.so",
                                           "getTeradataCLIEnvironment", "", "Teradata", nullptr,
                                           0);
    }
    case 7: {
      static const char* const wrappers[] = {"VHSap7xDriver_64"};
      static const char* const clients[] = {"libsapnwrfc.so"};
      static const char* const labels[] = {"SAP 7"};
      // The only table here with a preload entry; its count of 1 is valid because the table has
      // one version.
      static const DatabaseDriverInformation::PreloadEntry preloads[] = {{"", false}};
      return new DatabaseDriverInformation(wrappers, 1, clients, 1, labels, 1, "libsapnwrfc.so",
                                           "getSapCLIEnvironment", "deleteSapCLIEnvironment", "SAP",
                                           preloads, 1);
    }
    default:
      reportInternalError(kDatabaseDriverInformationSource, 250);
  }
}
