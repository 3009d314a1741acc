// Access parameters of the database sources and targets; see vhdatabaseaccessparams.h.
#include "engine/definitions/vhdatabaseaccessparams.h"

#include <cstring>

#include "common/Generic/Utilities/CountedTextString.h"
#include "common/HalvornEngine/HalvornEngineInterfaces.h"
#include "common/ResourceInterlude/MessageCatalogue.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhswitch.h"
#include "engine/definitions/ConnectionRecords.h"
#include "engine/definitions/SmallRecords.h"
#include "engine/definitions/vhckmsg.h"
#include "engine/definitions/vhdatabaseconnectionparams.h"
#include "engine/language/vhrsymbl.h"
#include "engine/language/vhsymref.h"

namespace {

// Turns a database source or target definition into access parameters and checks them against the
// DBMS. The table and SQL variants first check and copy their own part of the definition, then
// call the base setUp, which resolves the name, connects, and tests the requested features on the
// connection's adapter. The base calls back into the table variant through checkUtilityOptions and
// fastLoadWithdrawn, so the table's fields must be filled before the base runs. A refused fast
// load only changes the load method, whereas a failed capability check makes the source or target
// unusable.
constexpr int kMsgEmptyTableName = 1453;      // TANAEM
constexpr int kMsgEmptySql = 1460;            // SQTEEM
constexpr int kMsgFastLoadWithSql = 2086;     // DBSQLDIV
constexpr int kMsgFastLoadUnsupported = 2092; // FASTLDIV
constexpr int kMsgFastLoadWithMatch = 2682;   // DBMATFLD
constexpr int kMsgNoUpdates = 2686;           // DBMSNMRG
constexpr int kMsgNoAbortIfError = 2753;      // DBMSNABE
constexpr int kMsgNoCommitInterval = 2840;    // DBMSNCOM
constexpr int kMsgAbortIfErrorMandatory = 2910;  // DBMSABM
constexpr int kMsgUtilityOption = 3035;       // TDOPTION

constexpr int32_t kKindTeradata = 4;
constexpr int32_t kSymbolSapConnection = 6;
constexpr int32_t kAccessTable = 1;
constexpr int32_t kAccessSql = 2;
// A write mode of the definition record, not an engine disposition: match is 4 here and becomes
// disposition 3 in the table's setUp.
constexpr int32_t kDispositionMatch = 4;
constexpr int32_t kLoadNone = 0;
constexpr int32_t kLoadOrdinary = 1;
constexpr int32_t kLoadFast = 2;

// The adapter is stored in the record by a successful TDatabaseConnectionParams::setUp, so this
// may be used only after that call.
HalvornEngineDatabaseConnection* connectionOf(const ConnectionSpec& spec) {
  return static_cast<HalvornEngineDatabaseConnection*>(spec.connection);
}

// A message of severity 32 and no position whose only insert is the DBMS name.
void dbmsMessage(int number, const ConnectionSpec& connection) {
  const char* dbms = vhdatabase_dbms_name(connection.dbmsKind);
  vhperr(number, 32, nullptr, 1, kInsertText, dbms, static_cast<int>(std::strlen(dbms)));
}

// Keeps the order of the chain; a null column gives an empty list.
std::vector<std::string> namesOf(const ColumnName* column) {
  std::vector<std::string> names;
  for (; column != nullptr; column = column->nextColumn) names.push_back(countedtext_to_string(column->name));
  return names;
}

}  // namespace

bool TDatabaseAccessParams::setUp(DatabaseSourceSpec& spec, int32_t forTarget) {
  forTarget_ = forTarget;
  // The connection: undefined and ambiguous names are reported by the symbol table, and then
  // nothing is connected.
  NameReference reference{spec.connectionName.length, spec.connectionName.data, 0, nullptr};
  void* definition = nullptr;
  // An empty name is never looked up, and a lookup that succeeds without giving a definition also
  // counts as failure.
  if (spec.connectionName.length <= 0 ||
      vhrsymbl(&reference, spec.connectionSymbolKind, &definition) == 0 ||
      definition == nullptr) {
    // The request in the definition record is cleared too, so the record no longer asks for a fast
    // load that cannot happen.
    spec.fastLoad = 0;
    return false;
  }
  // An SAP connection has a different record type, so it is first turned into a ConnectionSpec.
  // The same spec comes back on each call, which keeps its connection state shared.
  auto* connection = spec.connectionSymbolKind == kSymbolSapConnection
                         ? vhsapconnection_database_spec(static_cast<SapConnectionSpec*>(definition))
                         : static_cast<ConnectionSpec*>(definition);
  spec.connection = connection;
  // The parameters last only for this call; the adapter and the connection state stay in the
  // connection record.
  TDatabaseConnectionParams parameters;
  if (!parameters.setUp(*connection)) {
    spec.fastLoad = 0;
    return false;
  }
  // Has to follow the connection step, because the checks question the connected adapter.
  const bool usable = checkCapabilities(spec, *connection, forTarget);
  // The fast-load check is skipped for an unusable source or target, so no warning is added to the
  // errors already reported. A refusal alone still returns true.
  if (spec.fastLoad == 1 && (!usable || !fastLoadAccepted(spec, *connection))) {
    spec.fastLoad = 0;
    if (usable) fastLoadWithdrawn();
  }
  return usable;
}

// Every check runs, also after one failed; the answer is whether all passed.
bool TDatabaseAccessParams::checkCapabilities(DatabaseSourceSpec& spec,
                                              const ConnectionSpec& connection,
                                              int32_t forTarget) {
  HalvornEngineDatabaseConnection* adapter = connectionOf(connection);
  bool passed = true;
  // The detail is a TableSpec only for table access, so the source kind must be tested before the
  // cast.
  if (spec.sourceKind == kAccessTable &&
      static_cast<const TableSpec*>(spec.detail)->writeMode == kDispositionMatch &&
      !adapter->isUpdateSupported(0, 0)) {
    dbmsMessage(kMsgNoUpdates, connection);
    passed = false;
  }
  // A request to abort on error needs support from the adapter. The reverse case, no request
  // although the adapter demands it, is tested for targets only.
  if (spec.abortOnError == 1) {
    if (!adapter->isAbortIfErrorSupported(this)) {
      dbmsMessage(kMsgNoAbortIfError, connection);
      passed = false;
    }
  } else if (spec.abortOnError == 0 && forTarget == 1 && adapter->isAbortIfErrorMandatory(this)) {
    dbmsMessage(kMsgAbortIfErrorMandatory, connection);
    passed = false;
  }
  // Only 0 and 1 are valid; another value is an internal error, not a user's mistake.
  if (spec.abortOnError != 0 && spec.abortOnError != 1) vhinterr("vhdatabaseaccessparams", 1);
  abortIfError_ = spec.abortOnError == 1;
  const CommitInterval* interval = spec.commitInterval;
  // Kind 0 means no interval was given, so the adapter is not asked about it.
  if (interval != nullptr && interval->commitKind != 0 &&
      !adapter->isCommitModeSupported(interval->commitKind)) {
    dbmsMessage(kMsgNoCommitInterval, connection);
    passed = false;
  }
  if (interval != nullptr) {
    if (interval->commitKind < 0 || interval->commitKind > 2) {
      vhinterr("vhdatabaseaccessparams", 2);
    }
    commit_.commitKind = interval->commitKind;
    // A count has meaning only for kind 2; for kinds 0 and 1 it is set to 0 whatever the record
    // holds.
    commit_.recordCount = interval->commitKind == 2 ? interval->recordCount : 0;
  }
  // Called even when an earlier check has failed, so that its messages appear in the same run.
  if (!checkUtilityOptions(connection)) passed = false;
  return passed;
}

// Warnings at the fast-load request; false when the request is refused.
bool TDatabaseAccessParams::fastLoadAccepted(DatabaseSourceSpec& spec,
                                             const ConnectionSpec& connection) {
  // An SQL text is refused before the adapter is asked, so beyond this point anything but a table
  // is an internal error.
  if (spec.sourceKind == kAccessSql) {
    vhck_report(kMsgFastLoadWithSql, 2, &spec.fastLoadLocation);
    return false;
  }
  // The adapter gets this object and can read its settings; the abort and commit values were
  // filled by checkCapabilities just before.
  if (connectionOf(connection)->isFastLoadSupported(this)) {
    if (spec.sourceKind != kAccessTable || spec.detail == nullptr) {
      vhinterr("vhdatabaseaccessparams", 3);
    }
    const auto* table = static_cast<const TableSpec*>(spec.detail);
    // Even where the DBMS supports fast load, a table written by match cannot use it; the warning
    // names the table.
    if (table->writeMode != kDispositionMatch) return true;
    vhck_report_text(kMsgFastLoadWithMatch, 2, &spec.fastLoadLocation, table->tableName.data,
                     table->tableName.length);
    return false;
  }
  const char* dbms = vhdatabase_dbms_name(connection.dbmsKind);
  vhck_report_texts(kMsgFastLoadUnsupported, 2, &spec.fastLoadLocation, dbms,
                    static_cast<int32_t>(std::strlen(dbms)), connection.connectionName.data,
                    connection.connectionName.length);
  return false;
}

// Requires a TableSpec in spec.detail. An empty table name returns before any connection is
// attempted.
bool TDatabaseTableAccessParams::setUp(DatabaseSourceSpec& spec, int32_t forTarget) {
  const auto* table = static_cast<const TableSpec*>(spec.detail);
  // Kept for checkUtilityOptions, which the base setUp calls later and which reads the options and
  // the table name from it.
  table_ = table;
  if (table->tableName.length <= 0) {
    vhck_report(kMsgEmptyTableName, 32, &table->tableNameLocation);
    return false;
  }
  tableName_ = countedtext_to_string(table->tableName);
  switch (table->writeMode) {
    case 1: {  // read: straight from the table's blocks unless VARNHOLT_DBINPUT is 0
      disposition_ = 0;
      int32_t value = 0;
      // Direct reading is off only when the variable is set and equals 0; unset or any other
      // number leaves it on.
      directReadAllowed_ = !(vhgetenv_int("VARNHOLT_DBINPUT", &value) != 0 && value == 0);
      break;
    }
    case 2: case 3: {  // insert, truncate and insert: fast load on request or by the variable
      // Write modes 2 and 3 become dispositions 1 and 2.
      disposition_ = table->writeMode - 1;
      loadMethod_ = spec.fastLoad == 1 ? kLoadFast : kLoadOrdinary;
      int32_t value = 0;
      // The variable overrides the request in both directions: 1 selects fast load, 0 selects no
      // load method, and other values keep the choice made above.
      if (vhgetenv_int("VARNHOLT_DBOUTPUT", &value) != 0) {
        if (value == 1) loadMethod_ = kLoadFast;
        else if (value == 0) loadMethod_ = kLoadNone;
      }
      break;
    }
    case 4:
      disposition_ = 3;
      loadMethod_ = kLoadNone;
      break;
    default:
      vhinterr("vhdatabasetableaccessparams", 1);
  }
  columnNames_ = namesOf(table->columns);
  // A match specification must carry both its whenMatched and whenNotMatched parts, as both are
  // read here.
  if (table->matchSpec != nullptr) {
    updateColumnNames_ = namesOf(table->matchSpec->whenMatched->actionColumns);
    matchColumnNames_ = namesOf(table->matchSpec->whenNotMatched->actionColumns);
  }
  sourceOrTargetNumber_ = spec.sourceOrTargetNumber;
  // Must stay last: the base setUp calls the overrides below, which depend on table_ and
  // loadMethod_.
  return TDatabaseAccessParams::setUp(spec, forTarget);
}

void TDatabaseTableAccessParams::fastLoadWithdrawn() {
  // Only a fast-load choice falls back to ordinary inserts; kLoadNone, set through the variable,
  // stays as it is.
  if (loadMethod_ == kLoadFast) loadMethod_ = kLoadOrdinary;
}

// The options of the bulk-load utility are Teradata's: given to another DBMS, each is named
// with the connection's database and the table.
bool TDatabaseTableAccessParams::checkUtilityOptions(const ConnectionSpec& connection) {
  const LoadUtilityOptions* options = table_->utilityOptions;
  if (options == nullptr) return true;
  // For Teradata the options are copied without a check, and hasTeradataOptions_ makes
  // getTeradataOptions return them instead of null.
  if (connection.dbmsKind == kKindTeradata) {
    teradataOptions_.utility = countedtext_to_string(options->utilityName);
    teradataOptions_.maximumSessions = options->sessions;
    teradataOptions_.sleep = options->sleep;
    teradataOptions_.tenacity = options->tenacity;
    teradataOptions_.errorLimit = options->errorLimit;
    teradataOptions_.workDatabase = countedtext_to_string(options->workDatabase);
    teradataOptions_.generateJobScript = options->generateJobScript == 1;
    hasTeradataOptions_ = true;
    return true;
  }
  // A null text pointer or a negative number marks an option as not given, so 0 sessions counts as
  // given. The order must match the label texts, which are numbered from 10129: entry 1, the
  // sessions, uses 10130.
  const bool given[] = {options->utilityName.data != nullptr, options->sessions >= 0,
                        options->sleep >= 0, options->tenacity >= 0, options->errorLimit >= 0,
                        options->workDatabase.data != nullptr, options->generateJobScript == 1};
  bool passed = true;
  for (int i = 0; i < 7; ++i) {
    if (!given[i]) continue;
    char label[520];
    // Set again on each pass, because the call receives its address and the value is then used as
    // the label's length.
    int length = sizeof label;
    resource_text_get(10129 + i, label, &length);
    vhperr(kMsgUtilityOption, 32, nullptr, 3, kInsertText, label, length, kInsertText,
           connection.connectionName.data, static_cast<int>(connection.connectionName.length),
           kInsertText, table_->tableName.data, static_cast<int>(table_->tableName.length));
    // The loop goes on, so each option given is reported, not just the first.
    passed = false;
  }
  return passed;
}

// Requires an SqlText in spec.detail; an empty text is reported and returns before any connection
// is attempted.
bool TDatabaseSQLAccessParams::setUp(DatabaseSourceSpec& spec, int32_t forTarget) {
  const auto* sql = static_cast<const SqlText*>(spec.detail);
  if (sql->text.length <= 0) {
    vhck_report(kMsgEmptySql, 32, &sql->textLocation);
    return false;
  }
  sqlText_ = countedtext_to_string(sql->text);
  return TDatabaseAccessParams::setUp(spec, forTarget);
}
