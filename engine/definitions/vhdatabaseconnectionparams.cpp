// Connection parameters of the database sources and targets; see vhdatabaseconnectionparams.h.
#include "engine/definitions/vhdatabaseconnectionparams.h"

#include <algorithm>
#include <cstring>

#include "common/Generic/Utilities/PasswordScrambling.h"
#include "common/Generic/Utilities/CountedTextString.h"
#include "common/MessageFormatting/MessageRecord.h"
#include "engine/api/TExceptionReporter.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhswitch.h"
#include "engine/definitions/ConnectionRecords.h"
#include "engine/definitions/SmallRecords.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/definitions/vhsecret.h"
#include "engine/execution/DatabaseEnvironment.h"

namespace {

// Fills the parameters of a database connection from its definition record and makes the
// connection at most once per record. An SAP connection is first given an equivalent
// ConnectionSpec, so that it can take the same path. The record's connectState is shared by all
// users of that connection: later calls still fill their own parameters, but reuse the earlier
// success or failure instead of connecting again.
constexpr int kMsgConnectionFailed = 2114;     // DBCNNTES
constexpr int kMsgSapConnectionFailed = 2837;  // DBCNNTEH
constexpr int32_t kKindDb2 = 1;
constexpr int32_t kKindOdbc = 5;
constexpr int32_t kKindSap = 6;
constexpr int32_t kStateConnected = 1;
constexpr int32_t kStateFailed = 2;

struct DbmsRow {
  const char* name;
  int32_t engineType;
};
// Rows are in order of DBMS kind, 1 to 6, and must stay so because rowOf indexes by kind. The
// engine types differ from that order: ODBC is kind 5 but type 3.
constexpr DbmsRow kDbms[] = {{"DB2", 0}, {"ORACLE", 1}, {"SYBASE", 2},
                             {"TERADATA", 4}, {"ODBC", 3}, {"SAP", 5}};

const DbmsRow& rowOf(int32_t dbmsKind) {
  // Guards the index below; kind 4 reads row 3, TERADATA.
  if (dbmsKind < 1 || dbmsKind > 6) vhinterr("vhdatabaseconnectionparams", 1);
  return kDbms[dbmsKind - 1];
}

// The password as the connection adapter takes it: a password written with ENCRYPTEDPASSWORD is
// already scrambled and is passed unchanged, any other is scrambled here. The clear text lives
// only in a local buffer, wiped before return.
std::string scrambledPassword(const ConnectionCredentials* credentials) {
  // Missing credentials give the scrambled form of an empty text, not an empty string.
  if (credentials == nullptr) return scramble_string(std::string());
  char clear[1024];
  int32_t length = 0;
  if (credentials->password != nullptr) {
    length = vh_secret_reveal(credentials->password, clear, sizeof clear);
    // A negative length from the reveal call is treated as an empty password, which keeps the size
    // conversions and the wipe loop valid.
    if (length < 0) length = 0;
  }
  std::string result;
  if (credentials->passwordEncrypted == 1) {
    result.assign(clear, static_cast<size_t>(length));
  } else {
    const int out = scrambled_text_length(clear, length);
    // The buffer is sized from the computed length, then cut to the length actually produced.
    std::string scrambled(static_cast<size_t>(out > 0 ? out : 0), '\0');
    int produced = out;
    scramble_text(clear, length, scrambled.data(), &produced);
    scrambled.resize(static_cast<size_t>(produced > 0 ? produced : 0));
    result = scrambled;
  }
  // Writing through a volatile pointer keeps the compiler from dropping the wipe as stores to a
  // buffer that is not read again.
  volatile char* wipe = clear;
  for (int32_t i = 0; i < length; ++i) wipe[i] = 0;
  return result;
}

}  // namespace

const char* vhdatabase_dbms_name(int32_t dbmsKind) { return rowOf(dbmsKind).name; }

int32_t vhdatabase_engine_dbms_type(int32_t dbmsKind) { return rowOf(dbmsKind).engineType; }

ConnectionSpec* vhsapconnection_database_spec(SapConnectionSpec* sap) {
  if (sap == nullptr) vhinterr("vhdatabaseconnectionparams", 3);
  // The spec made on the first call is returned again, so several users of one SAP connection
  // share its connectState and adapter.
  if (sap->databaseConnection != nullptr) return sap->databaseConnection;
  ConnectionSpec* spec = nullptr;
  vh_new_connection_spec(&spec);
  spec->dbmsKind = kKindSap;
  spec->connectionName = sap->destination;
  spec->alias = sap->alias;
  // A pointer into the SAP record, not a copy: the record must outlive the spec. setUp casts it
  // back to a CountedText, so it must point to the client text.
  spec->sapOptions = &sap->client;
  if (const AuthenticationItem* logon = sap->logon; logon != nullptr) {
    auto* credentials = static_cast<ConnectionCredentials*>(vhgtmps(sizeof(ConnectionCredentials)));
    credentials->userName = logon->userName;
    credentials->userLocation = logon->userLocation;
    credentials->password = logon->secret;
    credentials->passwordLocation = logon->secretLocation;
    // Any value other than 1 becomes 0, that is, a clear password that still has to be scrambled.
    credentials->passwordEncrypted = logon->encrypted == 1 ? 1 : 0;
    spec->credentials = credentials;
  }
  sap->databaseConnection = spec;
  return spec;
}

TDatabaseConnectionParams::~TDatabaseConnectionParams() {
  std::fill(password_.begin(), password_.end(), '\0');
}

// The alias takes precedence; the data source name is used only when no alias was given.
std::string TDatabaseConnectionParams::getConnectionName() const {
  return alias_.empty() ? dataSource_ : alias_;
}

bool TDatabaseConnectionParams::setUp(ConnectionSpec& spec) {
  dataSource_ = countedtext_to_string(spec.connectionName);
  alias_ = countedtext_to_string(spec.alias);
  if (spec.authenticationMethod < 0 || spec.authenticationMethod > 3) {
    vhinterr("vhdatabaseconnectionparams", 2);
  }
  authenticationKind_ = spec.authenticationMethod;
  userName_ = spec.credentials != nullptr ? countedtext_to_string(spec.credentials->userName) : std::string();
  password_ = scrambledPassword(spec.credentials);
  // An ODBC data source may be driven as DB2, for this task and everything that uses the
  // connection.
  int32_t useDb2 = 0;
  if (vhgetenv_int("USE_DB2_DRIVER_FOR_ODBC_KEYWORD_WITH_DB2_DATASOURCE", &useDb2) != 0 &&
      useDb2 == 1 && spec.dbmsKind == kKindOdbc) {
    // This changes the shared record, so it has to come before the engine type and the DBMS name
    // in the failure message are derived from the kind.
    spec.dbmsKind = kKindDb2;
  }
  dbmsType_ = vhdatabase_engine_dbms_type(spec.dbmsKind);
  // The SAP system text is the client the logon goes to.
  if (spec.dbmsKind == kKindSap && spec.sapOptions != nullptr) {
    sapSystem_ = countedtext_to_string(*static_cast<const CountedText*>(spec.sapOptions));
  }

  // Tested only after the fields above are filled, so that an object using an existing connection
  // still has complete parameters.
  if (spec.connectState == kStateConnected) return true;
  // An earlier failure is not tried again and gives no second message here.
  if (spec.connectState == kStateFailed) return false;
  // The failure is recorded before anything can report it.
  spec.connectState = kStateFailed;
  TValidationExceptionReporter reporter;
  const std::string name = getConnectionName();
  const char* dbms = vhdatabase_dbms_name(spec.dbmsKind);
  // The failure message is prepared and handed to the reporter before the attempt, so it is in
  // place if connecting reports an exception.
  reporter.setPendingMessages(vhmsg_new_record(
      spec.dbmsKind == kKindSap ? kMsgSapConnectionFailed : kMsgConnectionFailed, 32, 3,
      kInsertText, name.data(), static_cast<int>(name.size()), kInsertText, dbms,
      static_cast<int>(std::strlen(dbms)), kInsertText, dataSource_.data(),
      static_cast<int>(dataSource_.size())));
  HalvornEngineDatabaseConnection* connection = nullptr;
  const bool connected = vhdbenvironment_connect(*this, *this, &connection, &reporter);
  // Withdrawn after the attempt, whether it succeeded or not.
  reporter.setPendingMessages(nullptr);
  // connectState is still kStateFailed here, so later calls for this record return false at once.
  if (!connected) return false;
  spec.connectState = kStateConnected;
  spec.connection = connection;
  return true;
}
