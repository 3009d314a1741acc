// The ODBC and DB2 connection: logon, DBMS identification, catalogue queries, capabilities and
// the statement factories.
#include "common/DatabaseIo/ODBC/OdbcDatabaseConnection.h"

#include <memory>

#include "common/DatabaseIo/ColumnInformation.h"
#include "common/DatabaseIo/ODBC/CLIConnectionWithExceptions.h"
#include "common/DatabaseIo/ODBC/CLIEnvironmentWithExceptions.h"
#include "common/DatabaseIo/ODBC/CLIStatementWithExceptions.h"
#include "common/DatabaseIo/ODBC/DB2FastLoadQuotaManager.h"
#include "common/DatabaseIo/ODBC/DB2FastLoadWriteSqlStatement.h"
#include "common/DatabaseIo/ODBC/OdbcColumnFormat.h"
#include "common/DatabaseIo/ODBC/OdbcCreateTableSqlStatement.h"
#include "common/DatabaseIo/ODBC/OdbcDataType.h"
#include "common/DatabaseIo/ODBC/OdbcReadSqlStatement.h"
#include "common/DatabaseIo/ODBC/OdbcSchemaListSqlStatement.h"
#include "common/DatabaseIo/ODBC/OdbcTableListForSchemaAndTableTypeSqlStatement.h"
#include "common/DatabaseIo/ODBC/OdbcWriteSqlStatement.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/NotBuilt.h"
#include "common/Generic/Utilities/PasswordScrambling.h"
#include "common/Generic/Utilities/StringHelper.h"
#include "common/MessageFormatting/StatusMessage.h"
#include "common/ValueHandling/ValueFormat.h"

namespace {
// Logs on to an ODBC or DB2 data source, finds out what it can do and makes the statements that
// work on it. doConnect sets logon_, which most capability questions need, and
// setConnectionAttributes then settles Unicode translation and code page. The DBMS id, derived
// once from the product name, steers the SQL texts and the capabilities. Questions to the server
// run on probe statements with a logon of their own, and several answers are cached. Writing,
// creating tables and listing use a copy of the connection with its own logon; reading may share
// this one.
const char kOdbcDatabaseConnectionSource[] =
    "HalvornEngine/implementation/DatabaseIo/ODBC/OdbcDatabaseConnection";
constexpr int kMsgOdbcVersionOne = 1069;  // OXDS
constexpr int32_t kCharCType = 3;         // CHAR

bool isOneOf(int32_t id, std::initializer_list<int32_t> ids) {
  for (int32_t each : ids) {
    if (each == id) return true;
  }
  return false;
}
}  // namespace

OdbcDatabaseConnection::OdbcDatabaseConnection(CLIEnvironmentWithExceptions* environment,
                                               DB2FastLoadQuotaManager* quotaManager)
    : environment_(environment), quotaManager_(quotaManager) {
  // Has to precede the next line, which already uses the environment. The quota manager may be
  // null, which rules out fast loading.
  if (environment_ == nullptr) reportInternalError(kOdbcDatabaseConnectionSource, 60);
  sqlLenSize_ = environment_->getSqlLenSize();
  setFastLoadQuotaManager(quotaManager_);
}

// Environment and quota manager are shared, and answers already found are carried over so that the
// copy need not ask again. logon_ is left out on purpose: each connection deletes its own, and a
// shared pointer would be deleted twice. createConnection gives the copy a new one.
OdbcDatabaseConnection::OdbcDatabaseConnection(const OdbcDatabaseConnection& other)
    : DatabaseConnection(other),
      environment_(other.environment_),
      quotaManager_(other.quotaManager_),
      dbmsId_(other.dbmsId_),
      typeDescriptions_(other.typeDescriptions_),
      sqlLenSize_(other.environment_->getSqlLenSize()),
      decimalSeparator_(other.decimalSeparator_),
      unicodeTranslationCode_(other.unicodeTranslationCode_),
      timestampFractionDigits_(other.timestampFractionDigits_) {}

OdbcDatabaseConnection::~OdbcDatabaseConnection() {
  // Disconnecting comes first, while the logon still exists; the logon itself is only released by
  // the delete.
  disconnectIfConnected();
  delete logon_;
}

// The common guard of the methods that need an open logon: asking before doConnect ends in an
// internal error instead of a null dereference.
CLIConnectionWithExceptions* OdbcDatabaseConnection::requireLogon() const {
  if (logon_ == nullptr) reportInternalError(kOdbcDatabaseConnectionSource, 95);
  return logon_;
}

CLIConnectionWithExceptions* OdbcDatabaseConnection::openCliConnection() {
  // Held by a smart pointer until the end, so that a failing allocation or logon releases it. The
  // caller owns the result.
  std::unique_ptr<CLIConnectionWithExceptions> logon(environment_->createConnection());
  logon->allocate();
  const DatabaseConnectionParameters* parameters = getParameters();
  if (parameters == nullptr) reportInternalError(kOdbcDatabaseConnectionSource, 104);
  const std::string& scrambled = parameters->password;
  const int bound = unscrambled_length_bound(scrambled.data(), static_cast<int>(scrambled.size()));
  std::string plain(static_cast<size_t>(bound > 0 ? bound : 0) + 1, '\0');
  // Goes in as the capacity of the buffer and comes back as the length of the text, to which the
  // buffer is then cut. With a bound of 10, 11 bytes are offered; if 8 are used, 8 remain.
  int length = static_cast<int>(plain.size());
  if (!scrambled.empty() &&
      unscramble_text(scrambled.data(), static_cast<int>(scrambled.size()), &plain[0], &length)) {
    plain.resize(static_cast<size_t>(length));
  } else {
    // An empty or unreadable stored password becomes an empty one, and the logon is still tried,
    // leaving the decision to the server.
    plain.clear();
  }
  logon->connect(parameters->databaseName, parameters->userName, plain);
  return logon.release();
}

void OdbcDatabaseConnection::doConnect(int32_t& kind, MessageWriterInterface& writer) {
  // A second logon would overwrite the pointer to the first, which this object owns.
  if (logon_ != nullptr) reportInternalError(kOdbcDatabaseConnectionSource, 121);
  logon_ = openCliConnection();
  // The version can only be asked for on the open connection. When this throws, logon_ stays set
  // and is released by the destructor.
  if (!logon_->isDriverVersionSupported()) {
    throw ExceptionWithStatus(StatusMessage(kMsgOdbcVersionOne, 2));
  }
  setIdentifierQuote(logon_->getIdentifierQuote());
  kind = getParameters()->authenticationKind;
}

void OdbcDatabaseConnection::setConnectionAttributes(MessageWriterInterface& writer,
                                                     int32_t kind) {
  if (!isConnected()) {
    throwRuntimeExceptionWithStatus("m_isConnected", kOdbcDatabaseConnectionSource,
                                    "OdbcDatabaseConnection::setConnectionAttributes_1");
  }
  if (getDbmsId() == kDbmsNetezza) {
    // Netezza keeps the translation option with the data source, so the entry is looked up by
    // database name, ignoring case. Without a match the code is 0. mapColumnFormat in the bind
    // layer sizes WCHAR and WVARCHAR columns by it.
    unicodeTranslationCode_ = 0;
    for (const CLIDataSourceEntry& entry : environment_->getDataSources()) {
      if (StringHelper::compareIgnoringCase(entry.name, getDatabaseName()) == 0) {
        unicodeTranslationCode_ = environment_->getUnicodeTranslationOption(entry);
        break;
      }
    }
  }
  // Such a server is asked nothing about its code page, and setCharacterSet is not called for it.
  if (logon_->isRestrictedDb2Server()) return;
  int32_t codePage = -1;
  try {
    codePage = logon_->getCodePage();
  } catch (const ExceptionWithStatus&) {
    // A driver that cannot tell its code page is no reason to fail the connection; -1 stands for
    // not known.
    codePage = -1;
  }
  // Second attempt, for DB2 only: the catalogue states the code page of its VARCHAR type. Errors
  // here leave -1 as well.
  if (codePage == -1 && getDbmsId() == kDbmsDb2) {
    try {
      std::unique_ptr<CLIStatementWithExceptions> statement(createProbeStatement());
      statement->executeDirect(
          "select CODEPAGE from SYSCAT.DATATYPES where TYPENAME = 'VARCHAR'", true);
      if (statement->fetch() > 0) {
        char text[32] = {};
        int64_t length = 0;
        bool isNull = false;
        // One byte less than the buffer is offered, so the zero-filled array keeps a terminator.
        statement->getData(1, kCharCType, text, sizeof text - 1, length, isNull);
        long value = -1;
        // The limits are those of a 32-bit integer, so the cast below loses nothing. The lowest
        // one is written as a subtraction because 2147483648 does not fit a 32-bit long.
        if (!isNull && length > 0 &&
            StringHelper::parseLong(std::string(text, static_cast<size_t>(length)), value,
                                    -2147483647L - 1, 2147483647L)) {
          codePage = static_cast<int32_t>(value);
        }
      }
    } catch (const ExceptionWithStatus&) {
      codePage = -1;
    }
  }
  // A code page that was found serves as the name too: 1208 gives the name 1208 and encoding 0.
  // With -1 the present name is kept and the encoding is 7.
  const std::string name = codePage != -1 ? std::to_string(codePage) : getCharacterSetName();
  setCharacterSet(name, codePage, OdbcColumnFormat::getEncodingForCodePage(codePage));
}

// The first match wins, and case counts. Some names must match in full, which keeps Microsoft SQL
// Server apart from the plain SQL Server that stands for Sybase; others need only contain a word,
// so DB2/LINUX is found as DB2. A name that matches nothing gives kDbmsOtherOdbc.
DbmsId OdbcDatabaseConnection::classifyProductName(const std::string& name) {
  const auto has = [&name](const char* part) { return name.find(part) != std::string::npos; };
  if (name == "Red Brick Warehouse") return kDbmsRedBrick;
  if (name == "Microsoft SQL Server") return kDbmsSqlServer;
  if (name == "SQL Server") return kDbmsSybase;
  if (name == "ACCESS") return kDbmsAccess;
  if (name == "EXCEL") return kDbmsExcel;
  if (has("DB2")) return kDbmsDb2;
  if (has("Teradata")) return kDbmsTeradata;
  if (name == "oracle") return kDbmsOracle;
  if (has("Netezza")) return kDbmsNetezza;
  if (has("Vertica")) return kDbmsVertica;
  if (has("MySQL")) return kDbmsMySql;
  if (has("Attunity")) return kDbmsAttunity;
  if (has("Informix")) return kDbmsInformix;
  return kDbmsOtherOdbc;
}

DbmsId OdbcDatabaseConnection::getDbmsId() {
  // Needs the logon only the first time. A copy made afterwards takes the id over and can answer
  // before it has a logon.
  if (!dbmsId_.isSet()) dbmsId_.set(classifyProductName(getDbmsProductName()));
  return static_cast<DbmsId>(dbmsId_.get());
}

std::string OdbcDatabaseConnection::getDbmsProductName() {
  return requireLogon()->getDbmsProductName();
}

std::string OdbcDatabaseConnection::getDbmsName() {
  // The name comes from the wrapper, so a connection object that is neither allocated nor logged
  // on is enough, and this works before doConnect.
  std::unique_ptr<CLIConnectionWithExceptions> probe(environment_->createConnection());
  return probe->getWrapperDbmsName();
}

// Returns false and leaves text untouched when the query yields no row; errors of the query pass
// through to the caller.
bool OdbcDatabaseConnection::queryFirstText(const std::string& sqlText, std::string& text) {
  std::vector<std::string> texts;
  queryTextColumn(sqlText, texts, true);
  if (texts.empty()) return false;
  text = texts.front();
  return true;
}

// Where the server can be asked, its answer is used, and no row gives an empty name. Access takes
// the name from the logon, Excel has none, and the other systems give the user name known to the
// base.
std::string OdbcDatabaseConnection::getCurrentUser() {
  std::string text;
  switch (getDbmsId()) {
    case kDbmsSqlServer:
      if (!queryFirstText("select SYSTEM_USER", text)) text.clear();
      return text;
    case kDbmsDb2:
      if (!queryFirstText("values SYSTEM_USER", text)) text.clear();
      return text;
    case kDbmsExcel:
      return std::string();
    case kDbmsAccess:
      return requireLogon()->getUserName();
    case kDbmsSybase:
      if (!queryFirstText("select cast(suser_name() as char) as username", text)) text.clear();
      return text;
    default:
      return getUserName();
  }
}

std::string OdbcDatabaseConnection::sqlServerSchemaQuery(const std::string& user,
                                                         const std::string& catalog) {
  // The names go into SQL literals: their quotes are doubled.
  std::string owner = user;
  StringHelper::replaceAll(owner, "'", "''");
  // User ann and catalog Sales give SCHEMA_OWNER ='ann' and CATALOG_NAME='Sales'. A name such as
  // O'Neil goes in as 'O''Neil'; undoubled, its quote would end the literal early.
  std::string query =
      "SELECT schema_name FROM INFORMATION_SCHEMA.SCHEMATA WHERE SCHEMA_OWNER ='" + owner + "'";
  if (!catalog.empty()) {
    std::string name = catalog;
    StringHelper::replaceAll(name, "'", "''");
    query += " and CATALOG_NAME='" + name + "'";
  }
  return query;
}

std::string OdbcDatabaseConnection::getCurrentSchema() {
  if (!isConnected()) reportInternalError(kOdbcDatabaseConnectionSource, 236);
  if (!requireLogon()->supportsSchemas()) return std::string();
  // The logon's user name is both the answer for systems without a query of their own and the
  // fallback when a query returns no row.
  std::string answer = logon_->getUserName();
  std::string query;
  std::string fallback;
  bool hasFallback = false;
  switch (getDbmsId()) {
    case kDbmsSqlServer: {
      query = sqlServerSchemaQuery(answer, logon_->getCatalogName());
      // A SQL Server user may own no schema, and then the query is empty; the user name would not
      // be a schema there, so dbo is given.
      fallback = "dbo";
      hasFallback = true;
      break;
    }
    case kDbmsDb2:
      query = "values current_schema";
      break;
    case kDbmsTeradata:
      query = "SELECT database";
      break;
    case kDbmsNetezza:
      query = "SELECT current_schema";
      break;
    case kDbmsAttunity:
      return "public";
    default:
      return answer;
  }
  std::string text;
  if (queryFirstText(query, text)) return text;
  return hasFallback ? fallback : answer;
}

bool OdbcDatabaseConnection::supportsFastLoad() {
  // Kinds 2-4 reach DB2 without a quota manager: only the DB2 driver offers the fast loader.
  if (quotaManager_ == nullptr) return false;
  // createStatementToWrite relies on this answer to choose between the fast loader and ordinary
  // inserts.
  return getDbmsId() == kDbmsDb2 && !requireLogon()->isRestrictedDb2Server();
}

bool OdbcDatabaseConnection::supportsAbortOnTableLoadError() {
  // Before the logon the DBMS is not known, so nothing is ruled out yet.
  if (!isConnected()) return true;
  return isOneOf(getDbmsId(), {1, 3, 5, 12}) && logon_->getCapabilityFlagC();
}

bool OdbcDatabaseConnection::supportsCommitInterval(int32_t value) {
  if (!isConnected()) return true;
  // An interval of 0 is accepted on every system; other values need the same DBMS and driver flag
  // as supportsAbortOnTableLoadError.
  if (value == 0) return true;
  return isOneOf(getDbmsId(), {1, 3, 5, 12}) && logon_->getCapabilityFlagC();
}

void OdbcDatabaseConnection::getSupportedAuthenticationKinds(std::vector<int32_t>& kinds,
                                                             int32_t& defaultKind) {
  kinds.assign(1, 1);
  defaultKind = 1;
}

uint32_t OdbcDatabaseConnection::getBindSetting(int32_t first, int32_t second, int32_t third,
                                                int32_t fourth) {
  return environment_->queryEnvironmentValue(first, second, third, fourth);
}

bool OdbcDatabaseConnection::getConnectionFlagA() { return requireLogon()->getCapabilityFlagA(); }

bool OdbcDatabaseConnection::getConnectionFlagB() { return requireLogon()->getCapabilityFlagB(); }

bool OdbcDatabaseConnection::getConnectionFlagC() {
  return getDbmsId() == kDbmsVertica || getDbmsId() == kDbmsMySql;
}

DatabaseConnection* OdbcDatabaseConnection::createConnection() {
  if (!isConnected()) reportInternalError(kOdbcDatabaseConnectionSource, 318);
  // The copy logs on by itself but does not pass through doConnect or setConnectionAttributes:
  // what they found, such as the Unicode translation code, comes with the copy constructor. The
  // smart pointer releases the copy if its logon fails; the caller owns the result.
  std::unique_ptr<OdbcDatabaseConnection> copy(new OdbcDatabaseConnection(*this));
  copy->logon_ = copy->openCliConnection();
  copy->setConnected(true);
  return copy.release();
}

FindFunctionsSqlStatement* OdbcDatabaseConnection::createFindFunctionsSqlStatement() {
  // There are no such statements for ODBC. The error call does not return, hence the missing
  // return statement here and in the next two methods.
  reportInternalError(kOdbcDatabaseConnectionSource, 326);
}

ObjectTreeSqlStatement* OdbcDatabaseConnection::createObjectTreeSqlStatement() {
  reportInternalError(kOdbcDatabaseConnectionSource, 330);
}

FunctionListForObjectSqlStatement* OdbcDatabaseConnection::createFunctionListForObjectSqlStatement(
    ObjectDescription* object) {
  reportInternalError(kOdbcDatabaseConnectionSource, 335);
}

// Drops only the cached type list, which is read again when next needed. The logon stays open
// until the destructor deletes it.
void OdbcDatabaseConnection::disconnect() { typeDescriptions_.clear(); }

ReadSqlStatement* OdbcDatabaseConnection::createStatementToRead(bool directRead,
                                                                bool onFurtherConnection) {
  // A reader on a further connection gets a copy with its own logon and true as the flag;
  // otherwise it works on this connection, which then must outlive it.
  if (onFurtherConnection) return new OdbcReadSqlStatement(createConnection(), true);
  return new OdbcReadSqlStatement(this, false);
}

WriteSqlStatement* OdbcDatabaseConnection::createStatementToWrite(int32_t loadMethod,
                                                                  int32_t tableDisposition) {
  if (!isConnected()) reportInternalError(kOdbcDatabaseConnectionSource, 352);
  // A load method other than 0 is a wish: where fast loading is not supported, the ordinary writer
  // is made without a message.
  if (loadMethod != 0 && supportsFastLoad()) {
    return new DB2FastLoadWriteSqlStatement(createConnection(), loadMethod, tableDisposition);
  }
  return new OdbcWriteSqlStatement(createConnection(), tableDisposition);
}

CreateTableSqlStatement* OdbcDatabaseConnection::createStatementToCreateTable() {
  return new OdbcCreateTableSqlStatement(createConnection());
}

ColumnFormat* OdbcDatabaseConnection::createColumnFormat(const std::string& dataTypeText) {
  return new OdbcColumnFormat(new OdbcDataType(dataTypeText), supportsLargeObjects());
}

void OdbcDatabaseConnection::loadTypeDescriptions() {
  std::unique_ptr<CLIStatementWithExceptions> statement(createProbeStatement());
  const std::map<std::string, CLITypeDescription> types = statement->getTypeInfo();
  // The map delivers the types sorted by name, so the list is in that order, and
  // findTypeDescription returns the first name when several types share a code.
  for (const auto& type : types) {
    const CLITypeDescription& t = type.second;
    const auto size = static_cast<int32_t>(t.columnSize);
    const int32_t none = ColumnTypeDescription::kNoValue;
    // A value is stored only for an attribute the type does not take, because it is then fixed. A
    // type that takes neither length nor precision and has size 10 gets length 10, precision 10
    // and scale 0; one that takes a length gets kNoValue, and the length is chosen later.
    typeDescriptions_.emplace_back(type.first, !t.takesLength, t.takesLength ? none : size,
                                   !t.takesPrecision, t.takesPrecision ? none : size,
                                   !t.takesPrecision, t.takesPrecision ? none : 0, t.typeCode);
  }
}

void OdbcDatabaseConnection::getColumnTypeDescription(
    std::vector<ColumnTypeDescription>& descriptions) {
  // The empty list is the mark for not loaded yet, so the query runs once until disconnect clears
  // it. The entries are appended to what the caller already has.
  if (typeDescriptions_.empty()) loadTypeDescriptions();
  descriptions.insert(descriptions.end(), typeDescriptions_.begin(), typeDescriptions_.end());
}

void OdbcDatabaseConnection::getColumnTypeDescription(ColumnTypeDescription*& descriptions,
                                                      int32_t& count) {
  if (typeDescriptions_.empty()) loadTypeDescriptions();
  count = static_cast<int32_t>(typeDescriptions_.size());
  // The caller receives an array of its own and has to release it with delete[].
  descriptions = new ColumnTypeDescription[typeDescriptions_.size()];
  for (size_t i = 0; i < typeDescriptions_.size(); ++i) descriptions[i] = typeDescriptions_[i];
}

// The index refers to typeDescriptions_ and loses its meaning once disconnect clears the list; -1
// means that the data source has no type with this code.
int32_t OdbcDatabaseConnection::findTypeDescription(int32_t typeCode) {
  if (typeDescriptions_.empty()) loadTypeDescriptions();
  for (size_t i = 0; i < typeDescriptions_.size(); ++i) {
    if (typeDescriptions_[i].getTypeCode() == typeCode) return static_cast<int32_t>(i);
  }
  return -1;
}

void OdbcDatabaseConnection::getColumnInformation(const std::string& columnName,
                                                  const ValueFormat& format, int32_t option,
                                                  ColumnInformation& column) {
  int32_t code = 0;
  // Picks one preferred SQL type for each value type. Raw values and formats without a value type
  // are not provided for and end in the internal error.
  switch (getValueType(format)) {
    case 1:
      code = kOdbcVarChar;
      break;
    case 2:
      code = kOdbcFloat;
      break;
    case 3:
      code = kOdbcTypeTimestamp;
      break;
    case 4:
      code = kOdbcBit;
      break;
    case 6:
      code = kOdbcBlob;
      break;
    default:
      reportInternalError(kOdbcDatabaseConnectionSource, 412);
  }
  int32_t index = findTypeDescription(code);
  // Only numbers and large objects have a second choice: DOUBLE for a missing FLOAT, LONGVARBINARY
  // for a missing BLOB.
  if (index < 0 && (code == kOdbcFloat || code == kOdbcBlob)) {
    code = code == kOdbcFloat ? kOdbcDouble : kOdbcLongVarBinary;
    index = findTypeDescription(code);
  }
  // The caller's column is left unchanged when the data source offers no suitable type.
  if (index < 0) return;
  const ColumnTypeDescription& description = typeDescriptions_[static_cast<size_t>(index)];
  auto* columnFormat = new OdbcColumnFormat(
      new OdbcDataType(code, description.getTypeName(), getTypeInfoFlag(code)),
      supportsLargeObjects());
  // A length fixed by the type comes first. Otherwise a type that takes one gets the byte length
  // of the value format: VARCHAR for a 30-byte format becomes VARCHAR(30).
  if (description.hasLengthValue()) {
    columnFormat->setLength(description.getLengthValue());
  } else if (!description.omitsLength()) {
    columnFormat->setLength(static_cast<int32_t>(format.getByteLength()));
  }
  if (description.hasPrecisionValue()) columnFormat->setPrecision(description.getPrecisionValue());
  if (description.hasScaleValue()) columnFormat->setScale(description.getScaleValue());
  column = ColumnInformation(columnName, "", columnFormat, option != 0);
}

SchemaListSqlStatement* OdbcDatabaseConnection::createSchemaListSqlStatement() {
  return new OdbcSchemaListSqlStatement(createConnection());
}

TableListForSchemaAndTableTypeSqlStatement*
OdbcDatabaseConnection::createTableListForSchemaAndTableTypeSqlStatement(const std::string& schema,
                                                                         int32_t tableType) {
  return new OdbcTableListForSchemaAndTableTypeSqlStatement(createConnection(), schema,
                                                            tableType);
}

// Every call logs on anew, so a probe leaves statements that are open on logon_ undisturbed. A
// logon is expensive, which is why answers that are needed often should be cached by the methods
// that ask.
CLIStatementWithExceptions* OdbcDatabaseConnection::createProbeStatement() {
  CLIConnectionWithExceptions* logon = openCliConnection();
  return logon->createStatement(true, false);
}

std::string OdbcDatabaseConnection::getDecimalSeparator() {
  if (!decimalSeparator_.empty()) return decimalSeparator_;
  std::string separator = ".";
  const char* expression = nullptr;
  // Dividing 3 by 2 makes the server write one and a half in its own notation: 1,5 yields a comma
  // and 1.5 a point. Systems other than DB2 and Teradata are taken to use the point.
  if (getDbmsId() == kDbmsDb2) expression = "DECIMAL(3.0 / 2.0, 3, 1)";
  if (getDbmsId() == kDbmsTeradata) expression = "3.0 / 2.0 (FORMAT '--(1)D9(1)')";
  if (expression != nullptr) {
    try {
      const std::string value = evaluateExpression(expression, 256);
      const std::string::size_type at = value.find_last_of(".,");
      if (at != std::string::npos) separator = value.substr(at, 1);
    } catch (const ExceptionWithStatus&) {
      // A failing probe is not passed on; the point is used and cached like a real answer.
      separator = ".";
    }
  }
  decimalSeparator_ = separator;
  return decimalSeparator_;
}

int32_t OdbcDatabaseConnection::getTimestampFractionDigits() {
  if (timestampFractionDigits_.isSet()) return timestampFractionDigits_.get();
  int32_t digits = 0;
  // The type information is asked first; only when it has no number is a current timestamp read
  // and measured.
  if (!getTypeInfoOptionalNumber(kOdbcTypeTimestamp, digits)) {
    try {
      const std::string value = evaluateExpression("CURRENT_TIMESTAMP", 256);
      // The first 19 characters reach to the seconds and the next is the point, so a text of 26
      // characters has 6 fraction digits. Testing for 19 or fewer first keeps the result from
      // going negative.
      digits = value.size() <= 19 ? 0 : static_cast<int32_t>(value.size()) - 20;
    } catch (const ExceptionWithStatus&) {
      digits = 9;
    }
  }
  timestampFractionDigits_.set(digits);
  return digits;
}

std::string OdbcDatabaseConnection::evaluateExpression(const std::string& expression,
                                                       int32_t size) {
  std::string buffer(static_cast<size_t>(size < 256 ? 256 : size), '\0');
  std::string text = "SELECT " + expression;
  // Oracle and DB2 want a FROM clause even for a bare expression, so their one-row tables are
  // named.
  if (getDbmsId() == kDbmsOracle) text += " FROM DUAL";
  if (getDbmsId() == kDbmsDb2) text += " FROM SYSIBM.SYSDUMMY1";
  std::unique_ptr<CLIStatementWithExceptions> statement(createProbeStatement());
  statement->executeDirect(text, true);
  statement->fetch();
  int64_t length = 0;
  bool isNull = false;
  statement->getData(1, kCharCType, &buffer[0], static_cast<int64_t>(buffer.size()), length,
                     isNull);
  if (isNull || length <= 0) return std::string();
  // ODBC reports the full length of a value even when it was cut to fit the buffer, so the length
  // is limited to what was really stored.
  if (length > static_cast<int64_t>(buffer.size())) length = static_cast<int64_t>(buffer.size());
  return buffer.substr(0, static_cast<size_t>(length));
}

int64_t OdbcDatabaseConnection::getTypeInfoNumber(int32_t typeCode) {
  std::unique_ptr<CLIStatementWithExceptions> statement(createProbeStatement());
  return statement->getTypeInfoNumber(typeCode);
}

bool OdbcDatabaseConnection::getTypeInfoOptionalNumber(int32_t typeCode, int32_t& value) {
  std::unique_ptr<CLIStatementWithExceptions> statement(createProbeStatement());
  return statement->getTypeInfoOptionalNumber(typeCode, value);
}

bool OdbcDatabaseConnection::getTypeInfoFlag(int32_t typeCode) {
  std::unique_ptr<CLIStatementWithExceptions> statement(createProbeStatement());
  return statement->getTypeInfoFlag(typeCode);
}

bool OdbcDatabaseConnection::supportsRowStatus() { return requireLogon()->supportsRowStatus(); }

bool OdbcDatabaseConnection::supportsParameterArrays() {
  // Teradata is refused whatever its driver reports; the other systems are judged by the driver's
  // answer.
  if (getDbmsId() == kDbmsTeradata) return false;
  return requireLogon()->supportsParameterArrays();
}

uint32_t OdbcDatabaseConnection::getErrorMessageNumber() {
  return environment_->getErrorMessageNumber();
}

void OdbcDatabaseConnection::commit() { requireLogon()->commit(); }

void OdbcDatabaseConnection::rollback() { requireLogon()->rollback(); }

bool OdbcDatabaseConnection::supportsLargeObjects() {
  // Without a logon the answer is no, unlike the load options above. The result goes into each
  // column format made here, where false turns large-object columns into unsupported ones.
  if (logon_ == nullptr) return false;
  return isOneOf(getDbmsId(), {1, 3, 5, 8, 12});
}

int32_t OdbcDatabaseConnection::getUnicodeTranslationCode() const {
  // Called only for its check; the code is settled in setConnectionAttributes, after the logon.
  requireLogon();
  return unicodeTranslationCode_;
}

bool OdbcDatabaseConnection::isRestrictedDb2Server() {
  return requireLogon()->isRestrictedDb2Server();
}
