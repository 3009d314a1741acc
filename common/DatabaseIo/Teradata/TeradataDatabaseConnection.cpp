// The Teradata connection.
#include "common/DatabaseIo/Teradata/TeradataDatabaseConnection.h"

#include <memory>

#include "common/DatabaseIo/ColumnInformation.h"
#include "common/DatabaseIo/ColumnTypeDescription.h"
#include "common/DatabaseIo/Teradata/TeradataColumnFormat.h"
#include "common/DatabaseIo/Teradata/TeradataReadSqlStatement.h"
#include "common/DatabaseIo/Teradata/TeradataSqlStatement.h"
#include "common/DatabaseIo/Teradata/TeradataWriteSqlStatement.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/PasswordScrambling.h"
#include "common/Generic/Utilities/StringHelper.h"
#include "common/MessageFormatting/StatusMessage.h"
#include "common/ValueHandling/ValueFormat.h"

using CLI = TeradataCLIEnvironmentWithExceptions;

namespace {
// Logs on to Teradata, runs short one-column queries and makes the statement objects that do the
// larger work. doConnect opens this connection's own session, which the queries, the table
// creation and the schema and table lists use. Each statement that reads or writes rows instead
// gets a further connection, a copy with the same parameters and a newly logged-on session. All
// copies share one pointer to the environment holder, which must be filled before the first
// session is opened.
const char kTeradataDatabaseConnectionSource[] =
    "HalvornEngine/implementation/DatabaseIo/Teradata/TeradataDatabaseConnection";
constexpr int kMsgEmptyPassword = 2398;  // EMPAPR
constexpr int kMsgEmptyUser = 2399;      // EUNP
constexpr int kMsgStatementUnusable = 1958;  // SSUI

// The number passed as line only tells the callers apart in the error report, so each call site
// keeps its own.
void requireConnected(bool connected, int line) {
  if (!connected) reportInternalError(kTeradataDatabaseConnectionSource, line);
}

// The name must match exactly. The result points into the static table, so it stays valid and must
// not be deleted.
const ColumnTypeDescription* findType(const char* name) {
  for (const ColumnTypeDescription& type : teradata_column_types()) {
    if (type.getTypeName() == name) return &type;
  }
  return nullptr;
}
}  // namespace

// The types offered for new columns. kBigint and kVariableBinary are not among them, although
// TeradataColumnFormat has formats for both.
const std::vector<ColumnTypeDescription>& teradata_column_types() {
  // A function-local static is built once, under the compiler's guard, whichever thread asks
  // first.
  static const std::vector<ColumnTypeDescription> types = {
      {"BLOB", true, 1000, true, 0, true, 0, teradata::kBlob},
      {"BYTE", false, 1, true, 0, true, 0, teradata::kByte},
      {"BYTEINT", true, 0, true, 0, true, 0, teradata::kByteint},
      {"CHAR", false, 1, true, 0, true, 0, teradata::kChar},
      {"CLOB", true, 1000, true, 0, true, 0, teradata::kClob},
      {"DATE", true, 0, true, 0, true, 0, teradata::kDate},
      {"DECIMAL", true, 0, false, 5, false, 0, teradata::kDecimal},
      {"FLOAT", true, 0, true, 0, true, 0, teradata::kFloat},
      {"INTEGER", true, 0, true, 0, true, 0, teradata::kInteger},
      {"LONG VARCHAR", true, 4000, true, 0, true, 0, teradata::kLongVarchar},
      {"SMALLINT", true, 0, true, 0, true, 0, teradata::kSmallint},
      {"TIME", true, 0, false, 6, true, 0, teradata::kTime},
      {"TIMESTAMP", true, 0, false, 6, true, 0, teradata::kTimestamp},
      {"VARBYTE", false, 32000, true, 0, true, 0, teradata::kVarbyte},
      {"VARCHAR", false, 32000, true, 0, true, 0, teradata::kVarchar},
  };
  return types;
}

TeradataDatabaseConnection::TeradataDatabaseConnection(TeradataEnvironmentHolder** environment)
    : environment_(environment) {}

TeradataDatabaseConnection::TeradataDatabaseConnection(const TeradataDatabaseConnection& other)
    : DatabaseConnection(other), environment_(other.environment_) {
  // The copy does not take over the session, since two connections would then delete the same
  // holder. It counts as unconnected until openFurtherConnection has given it a session of its
  // own.
  setConnected(false);
}

TeradataDatabaseConnection::~TeradataDatabaseConnection() {
  try {
    // An exception leaving a destructor would end the process, so a status raised while
    // disconnecting is dropped. The disconnect comes first because it may still need the session
    // deleted below.
    disconnectIfConnected();
  } catch (const ExceptionWithStatus&) {
  }
  CLI::deleteSession(session_);
}

// The first argument is ignored, and reading on this connection itself is refused:
// onFurtherConnection must be true. The statement receives the only pointer to the new connection.
ReadSqlStatement* TeradataDatabaseConnection::createStatementToRead(bool,
                                                                    bool onFurtherConnection) {
  requireConnected(isConnected(), 130);
  if (!onFurtherConnection) reportInternalError(kTeradataDatabaseConnectionSource, 131);
  return new TeradataReadSqlStatement(openFurtherConnection());
}

WriteSqlStatement* TeradataDatabaseConnection::createStatementToWrite(int32_t,
                                                                      int32_t tableDisposition) {
  requireConnected(isConnected(), 137);
  return new TeradataWriteSqlStatement(openFurtherConnection(), tableDisposition);
}

// Works on this connection without a second logon, so the connection must outlive the statement's
// use of it.
CreateTableSqlStatement* TeradataDatabaseConnection::createStatementToCreateTable() {
  requireConnected(isConnected(), 142);
  return new TeradataCreateTableSqlStatement(this);
}

// The type is known by its text only, so its code is -1, its value type 0 and no ValueFormat can
// be made from it.
ColumnFormat* TeradataDatabaseConnection::createColumnFormat(const std::string& dataTypeText) {
  return new TeradataColumnFormat(new TeradataDataType(dataTypeText));
}

void TeradataDatabaseConnection::getColumnTypeDescription(ColumnTypeDescription*& descriptions,
                                                          int32_t& count) {
  const std::vector<ColumnTypeDescription>& types = teradata_column_types();
  count = static_cast<int32_t>(types.size());
  // The caller receives a new array and has to free it with delete[]; the overload below appends
  // to a vector and keeps what is already there.
  descriptions = new ColumnTypeDescription[types.size()];
  for (size_t i = 0; i < types.size(); ++i) descriptions[i] = types[i];
}

void TeradataDatabaseConnection::getColumnTypeDescription(
    std::vector<ColumnTypeDescription>& descriptions) {
  const std::vector<ColumnTypeDescription>& types = teradata_column_types();
  descriptions.insert(descriptions.end(), types.begin(), types.end());
}

void TeradataDatabaseConnection::getColumnInformation(const std::string& columnName,
                                                      const ValueFormat& format,
                                                      int32_t nullable,
                                                      ColumnInformation& column) {
  // Set before the switch so that a value type without a Teradata counterpart still leaves a
  // column with its name, but with no format.
  column = ColumnInformation(columnName);
  const char* name = nullptr;
  switch (getValueType(format)) {
    case 1: name = "VARCHAR"; break;
    // Numeric values of every kind, whole numbers included, become FLOAT; likewise every date or
    // time value becomes TIMESTAMP.
    case 2: name = "FLOAT"; break;
    case 3: name = "TIMESTAMP"; break;
    case 6: name = "BLOB"; break;
    default: return;  // bit, binary and other values get no column
  }
  const ColumnTypeDescription* type = findType(name);
  // Reached only if a name in the switch above is missing from teradata_column_types; change the
  // two together.
  if (type == nullptr) reportInternalError(kTeradataDatabaseConnectionSource, 180);
  auto* columnFormat =
      new TeradataColumnFormat(new TeradataDataType(type->getTypeCode(), type->getTypeName()));
  // The one-argument constructor leaves these at -1, so the defaults of the table entry are filled
  // in, such as length 32000 for VARCHAR.
  columnFormat->setLength(type->getLengthValue());
  columnFormat->setPrecision(type->getPrecisionValue());
  columnFormat->setScale(type->getScaleValue());
  column = ColumnInformation(columnName, "", columnFormat, nullable != 0);
}

std::string TeradataDatabaseConnection::getCurrentSchema() {
  requireConnected(isConnected(), 193);
  std::vector<std::string> rows;
  queryTexts("select database", rows, true);
  // A session answers exactly one default database; any other answer fails the statement
  // (the server's fault, not a broken program).
  if (rows.size() != 1) throw ExceptionWithStatus(StatusMessage(kMsgStatementUnusable, 2));
  // Trimmed so that padding blanks do not become part of the schema name.
  return StringHelper::trimBlanks(rows[0]);
}

SchemaListSqlStatement* TeradataDatabaseConnection::createSchemaListSqlStatement() {
  requireConnected(isConnected(), 206);
  return new TeradataSchemaListSqlStatement(this);
}

TableListForSchemaAndTableTypeSqlStatement*
TeradataDatabaseConnection::createTableListForSchemaAndTableTypeSqlStatement(
    const std::string& schema, int32_t tableType) {
  requireConnected(isConnected(), 213);
  return new TeradataTableListForSchemaAndTableTypeSqlStatement(this, schema, tableType);
}

// Replaces whatever kinds held; the default, 2, is also the first entry.
void TeradataDatabaseConnection::getSupportedAuthenticationKinds(std::vector<int32_t>& kinds,
                                                                 int32_t& defaultKind) {
  kinds.clear();
  kinds.push_back(2);
  kinds.push_back(1);
  defaultKind = 2;
}

// This operation and the three after it are not supported for Teradata. reportInternalError does
// not return, which is why none of them has a return statement.
DatabaseConnection* TeradataDatabaseConnection::createConnection() {
  reportInternalError(kTeradataDatabaseConnectionSource, 228);
}
FindFunctionsSqlStatement* TeradataDatabaseConnection::createFindFunctionsSqlStatement() {
  reportInternalError(kTeradataDatabaseConnectionSource, 231);
}
ObjectTreeSqlStatement* TeradataDatabaseConnection::createObjectTreeSqlStatement() {
  reportInternalError(kTeradataDatabaseConnectionSource, 234);
}
FunctionListForObjectSqlStatement*
TeradataDatabaseConnection::createFunctionListForObjectSqlStatement(ObjectDescription*) {
  reportInternalError(kTeradataDatabaseConnectionSource, 238);
}

void TeradataDatabaseConnection::queryTexts(const std::string& sqlText,
                                            std::vector<std::string>& rows, bool flag) {
  requireConnected(isConnected(), 243);
  if (!flag) reportInternalError(kTeradataDatabaseConnectionSource, 244);
  // An error status has already been thrown by the check inside executeQuery; what comes back is
  // null or a lesser status, which is dropped here.
  delete CLI::executeQuery(session_, sqlText, rows, true);
}

void TeradataDatabaseConnection::queryTextColumn(const std::string& sqlText,
                                                 std::vector<std::string>& values, bool) {
  // Rows are collected locally first, so a failing query leaves values untouched. On success the
  // trimmed texts are appended to what values already holds.
  std::vector<std::string> rows;
  queryTexts(sqlText, rows, true);
  for (const std::string& row : rows) values.push_back(StringHelper::trimBlanks(row));
}

void TeradataDatabaseConnection::doConnect(int32_t& kind, MessageWriterInterface&) {
  if (session_ != nullptr) reportInternalError(kTeradataDatabaseConnectionSource, 258);
  const DatabaseConnectionParameters* parameters = getParameters();
  if (parameters == nullptr) reportInternalError(kTeradataDatabaseConnectionSource, 260);
  // User and password are checked before any session is made, the user first: if both are blank,
  // the message is the one for the user. Blanks alone count as empty.
  if (StringHelper::trimBlanks(parameters->userName).empty()) {
    throw ExceptionWithStatus(StatusMessage(kMsgEmptyUser, 2));
  }
  if (StringHelper::trimBlanks(unscramble_string(parameters->password)).empty()) {
    throw ExceptionWithStatus(StatusMessage(kMsgEmptyPassword, 2));
  }
  TeradataSessionHolder* session = openSession();
  if (session != session_) CLI::deleteSession(session_);
  // Stored only after the logon has succeeded. A failed logon throws out of openSession and leaves
  // session_ null, so the check at the top lets a later attempt through.
  session_ = session;
  setIdentifierQuote(CLI::getIdentifierQuote(session_));
  // Reports back the kind from the parameters unchanged; nothing is negotiated with the server.
  kind = parameters->authenticationKind;
}

TeradataSessionHolder* TeradataDatabaseConnection::openSession() {
  // The order is fixed: create, initialize, log on. If a later step throws, the unique_ptr deletes
  // the holder and with it the half-opened session. The environment is looked up only now, through
  // the shared pointer.
  std::unique_ptr<TeradataSessionHolder> session(CLI::createSession(*environment_));
  CLI::initializeSession(session.get());
  const DatabaseConnectionParameters* parameters = getParameters();
  if (parameters == nullptr) reportInternalError(kTeradataDatabaseConnectionSource, 278);
  CLI::logon(session.get(), parameters->databaseName, parameters->userName,
             unscramble_string(parameters->password));
  // This is the release of the unique_ptr, not of the holder: the holder still owns its session,
  // and the caller now owns the holder.
  return session.release();
}

TeradataDatabaseConnection* TeradataDatabaseConnection::openFurtherConnection() {
  requireConnected(isConnected(), 286);
  // The copy brings the logon parameters along. If its logon throws, the unique_ptr deletes the
  // copy and this connection is unaffected.
  std::unique_ptr<TeradataDatabaseConnection> further(new TeradataDatabaseConnection(*this));
  further->session_ = further->openSession();
  further->setIdentifierQuote(getIdentifierQuote());
  // Must be set by hand because this path bypasses doConnect, and last, so that the copy counts as
  // connected only once session and quote are in place.
  further->setConnected(true);
  return further.release();
}

int32_t TeradataDatabaseConnection::getServerVersion() {
  // Asks the session on each call and caches nothing; call it only while connected, as session_ is
  // passed on as it is.
  return CLI::getServerVersion(session_);
}
