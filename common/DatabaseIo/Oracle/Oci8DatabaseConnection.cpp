// The Oracle connection: logon, character set, capabilities, one-value queries and factories.
#include "common/DatabaseIo/Oracle/Oci8DatabaseConnection.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "common/DatabaseIo/FieldInformation.h"
#include "common/DatabaseIo/ColumnInformation.h"
#include "common/DatabaseIo/Oracle/Oci8CatalogueSqlStatements.h"
#include "common/DatabaseIo/Oracle/Oci8DirectPathWriteSqlStatement.h"
#include "common/DatabaseIo/Oracle/Oci8DirectReadSqlStatement.h"
#include "common/DatabaseIo/Oracle/Oci8ReadSqlStatement.h"
#include "common/DatabaseIo/Oracle/OracleColumnTypes.h"
#include "common/DatabaseIo/Oracle/Oci8SimpleSqlStatement.h"
#include "common/DatabaseIo/Oracle/Oci8WriteSqlStatement.h"
#include "common/DatabaseIo/Oracle/OciServiceContext.h"
#include "common/DatabaseIo/Oracle/OracleColumnFormat.h"
#include "common/DatabaseIo/RecordLayout.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/PasswordScrambling.h"
#include "common/Generic/Utilities/StringHelper.h"
#include "common/MessageFormatting/MessageWriterInterface.h"
#include "common/MessageFormatting/StatusMessage.h"
#include "common/ValueHandling/ValueFormat.h"

namespace {
// Passed with each error report; the number or condition beside it tells the places in this file
// apart, so a new check needs one of its own.
const char kOci8DatabaseConnectionSource[] =
    "HalvornEngine/implementation/DatabaseIo/Oracle/Oci8DatabaseConnection";
constexpr int kMsgOsAuthenticationError = 2992;  // OAUTHERR
constexpr int kMsgOsAuthenticationUsed = 2997;   // OAUTHINF
constexpr int kMsgDbmsAuthenticationError = 2999;  // DAUTHERR
constexpr int kMsgDateFormatNotSet = 2159;       // DTFSETFL

// Gives the first argument of the failure's message, which the logon errors below pass on as the
// cause; empty when the message has no arguments.
std::string firstArgument(const AbstractExceptionWithStatus& failure) {
  const StatusMessage message = failure.getStatusMessage();
  return message.getArguments().empty() ? std::string() : message.getArguments().front();
}

// Removes blanks only, not tabs or zero bytes. Fixed-length values arrive padded, so "AL32UTF8
// " becomes "AL32UTF8" and a value of blanks becomes empty.
std::string trimTrailingBlanks(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}
}  // namespace

// Takes ownership of the context, which the destructor deletes.
Oci8DatabaseConnection::Oci8DatabaseConnection(OciServiceContext* context) : context_(context) {
  if (context_ == nullptr) {
    throwRuntimeExceptionWithStatus("ociServiceContext", kOci8DatabaseConnectionSource,
                                    "\"Oci8DatabaseConnection\"");
  }
}

// The copy gets a context of its own over the same wrapper, so the two do not share a session. The
// new context is not logged on, whatever connected state the base class copies; createConnection()
// corrects that state.
Oci8DatabaseConnection::Oci8DatabaseConnection(const Oci8DatabaseConnection& other)
    : DatabaseConnection(other), context_(new OciServiceContext(other.context_->getWrapper())) {}

Oci8DatabaseConnection::~Oci8DatabaseConnection() {
  try {
    // Has to run before the context is deleted, because disconnect() logs off through it. An
    // exception must not leave a destructor, hence the handler.
    disconnectIfConnected();
  } catch (const AbstractExceptionWithStatus&) {
    // A session that cannot be ended is gone with the context's handles.
  }
  delete context_;
}

// Unscrambles the stored password at each call and keeps no plain copy in the object. The result
// is empty both for an empty password and for a text that cannot be unscrambled.
std::string Oci8DatabaseConnection::plainPassword() const {
  const DatabaseConnectionParameters* parameters = getParameters();
  if (parameters == nullptr) reportInternalError(kOci8DatabaseConnectionSource, 60);
  const std::string& scrambled = parameters->password;
  if (scrambled.empty()) return std::string();
  const int bound = unscrambled_length_bound(scrambled.data(), static_cast<int>(scrambled.size()));
  // One byte more than the bound, so the buffer is not empty even for a bound of 0 or less. With a
  // bound of 12 it has 13 bytes; length goes in as 13 and comes back as the length of the text, to
  // which the string is then cut.
  std::string plain(static_cast<size_t>(bound > 0 ? bound : 0) + 1, '\0');
  int length = static_cast<int>(plain.size());
  if (!unscramble_text(scrambled.data(), static_cast<int>(scrambled.size()), &plain[0],
                       &length)) {
    return std::string();
  }
  plain.resize(static_cast<size_t>(length));
  return plain;
}

// Kind 2 is user and password, kind 3 is the operating system's authentication, and kind 1 tries
// both, as doConnect() shows. The caller's list is replaced, not extended.
void Oci8DatabaseConnection::getSupportedAuthenticationKinds(std::vector<int32_t>& kinds,
                                                             int32_t& defaultKind) {
  kinds.clear();
  kinds.push_back(2);
  kinds.push_back(3);
  kinds.push_back(1);
  defaultKind = 2;
}

// Sets kind from the parameters; for kind 1 it is then changed to 2 or 3, whichever logon
// succeeded, so the caller learns which authentication is in force.
void Oci8DatabaseConnection::doConnect(int32_t& kind, MessageWriterInterface& writer) {
  const DatabaseConnectionParameters* parameters = getParameters();
  if (parameters == nullptr) reportInternalError(kOci8DatabaseConnectionSource, 84);
  kind = parameters->authenticationKind;
  const std::string& database = parameters->databaseName;
  const std::string& user = parameters->userName;
  switch (kind) {
    case 2:
      context_->logon(user, plainPassword(), database);
      return;
    case 3:
      context_->logon(database);
      return;
    case 1:
      break;
    default:
      return;
  }
  const std::string password = plainPassword();
  // A user or a password alone is enough to try database authentication first; only when both are
  // empty does the operating system's come first.
  const bool credentials = !user.empty() || !password.empty();
  if (credentials) {
    std::string dbmsError;
    try {
      context_->logon(user, password, database);
      kind = 2;
      return;
    } catch (const AbstractExceptionWithStatus& failure) {
      // Kept because the failure object ends with this handler, while its text is needed if the
      // second logon fails too.
      dbmsError = firstArgument(failure);
    }
    try {
      context_->logon(database);
    } catch (const AbstractExceptionWithStatus& failure) {
      // Both attempts failed: the database's error leads and the operating system's hangs below
      // it, so neither cause is lost.
      StatusMessage message(kMsgDbmsAuthenticationError, dbmsError, 2);
      message.addAssociatedMessage(
          new StatusMessage(kMsgOsAuthenticationError, firstArgument(failure), 2));
      throw ExceptionWithStatus(message);
    }
    kind = 3;
    // The logon worked, but not with the credentials given, so the user is told about the switch.
    writer.writeMessage(StatusMessage(kMsgOsAuthenticationUsed, database, 1));
    return;
  }
  std::string osError;
  try {
    context_->logon(database);
    kind = 3;
    return;
  } catch (const AbstractExceptionWithStatus& failure) {
    osError = firstArgument(failure);
  }
  try {
    context_->logon(user, password, database);
  } catch (const AbstractExceptionWithStatus&) {
    // With no credentials given, the operating system's error is the one that helps; the failure
    // of the attempt with empty user and password is dropped.
    throw ExceptionWithStatus(StatusMessage(kMsgOsAuthenticationError, osError, 2));
  }
  kind = 2;
}

// Works as a chain: the server's character set name gives its number, and the number gives the
// encoding. Both queries run on this connection, so the logon must already have happened.
void Oci8DatabaseConnection::setConnectionAttributes(MessageWriterInterface& writer,
                                                     int32_t kind) {
  if (!isConnected()) {
    throwRuntimeExceptionWithStatus("m_isConnected", kOci8DatabaseConnectionSource,
                                    "Oci8DatabaseConnection::setConnectionAttributes_1");
  }
  std::string name;
  getDbCharSetName(name, writer);
  // Stays -1 when the server knows no number for the name.
  int32_t id = -1;
  getCharSetIdFromName(name, &id, writer);
  // The column format exists just for its mapping from character set number to encoding; no column
  // is described with it.
  const OracleColumnFormat probe(new OracleDataType(96));
  setCharacterSet(name, id, probe.getEncodingForCharacterSet(id));
}

void Oci8DatabaseConnection::disconnect() { context_->logoff(); }

// Opens a second session with the parameters of this one and hands it to the caller, who owns it.
// Each call costs a logon.
DatabaseConnection* Oci8DatabaseConnection::createConnection() {
  if (!isConnected()) {
    throwRuntimeExceptionWithStatus("isConnected()", kOci8DatabaseConnectionSource,
                                    "\"createConnection\"");
  }
  std::unique_ptr<Oci8DatabaseConnection> copy(new Oci8DatabaseConnection(*this));
  // The base part was copied from a connected object. Were the flag left set, a failing logon
  // below would make the copy's destructor log off a session that was never opened.
  copy->setConnected(false);
  const DatabaseConnectionParameters* parameters = getParameters();
  if (parameters == nullptr) reportInternalError(kOci8DatabaseConnectionSource, 160);
  switch (parameters->authenticationKind) {
    case 2:
      copy->context_->logon(parameters->userName, plainPassword(), parameters->databaseName);
      break;
    case 3:
      copy->context_->logon(parameters->databaseName);
      break;
    default:
      break;
  }
  copy->setConnected(true);
  return copy.release();
}

// Asking for neither update nor insert needs no special statement and is supported everywhere.
// Oracle's MERGE came with version 9, where it needs both its update and its insert branch;
// version 10 made each optional. So an update without insert gives false on "9" and true on "10".
bool Oci8DatabaseConnection::supportsUpdatingExistingRows(bool update, bool insert) {
  if (!update && !insert) return true;
  const std::string major = context_->getServerMajorVersion();
  // A server whose version could not be read is not trusted with the newer statements.
  if (major.empty() || major == "8") return false;
  if (major == "9") return update && insert;
  return true;
}

// The flag passed to the statement tells whether it owns its connection. With false it borrows
// this one, which must then outlive the statement. A direct read gets a further connection
// whatever onFurtherConnection says.
ReadSqlStatement* Oci8DatabaseConnection::createStatementToRead(bool directRead,
                                                                bool onFurtherConnection) {
  if (!isConnected()) {
    throwRuntimeExceptionWithStatus("isConnected()", kOci8DatabaseConnectionSource,
                                    "\"createStatementToRead\"");
  }
  if (directRead) return new Oci8DirectReadSqlStatement(createConnection(), true);
  if (!onFurtherConnection) return new Oci8ReadSqlStatement(this, false);
  return new Oci8ReadSqlStatement(createConnection(), true);
}

// Any load method other than 0 selects the direct path. The writer has a session of its own, so
// its commits and rollbacks do not touch work open on this connection. Mind the order of
// arguments: the constructor takes the disposition before the load method.
WriteSqlStatement* Oci8DatabaseConnection::createStatementToWrite(int32_t loadMethod,
                                                                  int32_t tableDisposition) {
  if (!isConnected()) reportInternalError(kOci8DatabaseConnectionSource, 199);
  if (loadMethod != 0) {
    return new Oci8DirectPathWriteSqlStatement(createConnection(), tableDisposition, loadMethod);
  }
  return new Oci8WriteSqlStatement(createConnection(), tableDisposition);
}

CreateTableSqlStatement* Oci8DatabaseConnection::createStatementToCreateTable() {
  if (!isConnected()) {
    throwRuntimeExceptionWithStatus("isConnected()", kOci8DatabaseConnectionSource,
                                    "\"createStatementToCreateTable\"");
  }
  // Oracle commits the session's open transaction when it runs CREATE TABLE; on a further
  // connection that leaves the work of this one alone.
  return new Oci8CreateTableSqlStatement(createConnection());
}

ColumnFormat* Oci8DatabaseConnection::createColumnFormat(const std::string& dataTypeText) {
  return new OracleColumnFormat(new OracleDataType(dataTypeText));
}

// The table depends on the server's major version, so the types offered can differ between
// connections.
const std::vector<ColumnTypeDescription>& Oci8DatabaseConnection::getColumnTypeDescriptionTable()
    const {
  return oracleColumnTypes(context_->getServerMajorVersion());
}

// Hands out a copy made with new[], which the caller must release with delete[].
void Oci8DatabaseConnection::getColumnTypeDescription(ColumnTypeDescription*& descriptions,
                                                      int32_t& count) {
  const std::vector<ColumnTypeDescription>& types = getColumnTypeDescriptionTable();
  count = static_cast<int32_t>(types.size());
  descriptions = new ColumnTypeDescription[types.size()];
  for (size_t i = 0; i < types.size(); ++i) descriptions[i] = types[i];
}

// Appends to the caller's vector; entries already there stay.
void Oci8DatabaseConnection::getColumnTypeDescription(
    std::vector<ColumnTypeDescription>& descriptions) {
  const std::vector<ColumnTypeDescription>& types = getColumnTypeDescriptionTable();
  descriptions.insert(descriptions.end(), types.begin(), types.end());
}

// Proposes an Oracle column for a value format. For a value type without a counterpart it returns
// with column untouched, so the caller must have given it a usable state beforehand.
void Oci8DatabaseConnection::getColumnInformation(const std::string& columnName,
                                                  const ValueFormat& format, int32_t option,
                                                  ColumnInformation& column) {
  const char* typeName = nullptr;
  switch (getValueType(format)) {
    case 1:
      typeName = "VARCHAR2";
      break;
    case 2:
      typeName = "NUMBER";
      break;
    case 3:
      typeName = "DATE";
      break;
    case 6:
      typeName = "BLOB";
      break;
    default:
      return;  // no Oracle counterpart: nothing is proposed
  }
  // Looked up by name in the table of this server's version, so the type code and defaults are the
  // ones for that version. A name missing there is an internal error, not a user's mistake.
  const ColumnTypeDescription* row =
      findOracleColumnType(getColumnTypeDescriptionTable(), typeName);
  if (row == nullptr) reportInternalError(kOci8DatabaseConnectionSource, 233);
  auto* columnFormat =
      new OracleColumnFormat(new OracleDataType(row->getTypeCode(), row->getTypeName()));
  // Only attributes the table row carries are set; the others keep what the new format started
  // with.
  if (row->hasLengthValue()) columnFormat->setLength(row->getLengthValue());
  if (row->hasPrecisionValue()) columnFormat->setPrecision(row->getPrecisionValue());
  if (row->hasScaleValue()) columnFormat->setScale(row->getScaleValue());
  column = ColumnInformation(columnName, "", columnFormat, option != 0);
}

SchemaListSqlStatement* Oci8DatabaseConnection::createSchemaListSqlStatement() {
  if (!isConnected()) {
    throwRuntimeExceptionWithStatus("isConnected()", kOci8DatabaseConnectionSource,
                                    "\"createSchemaListSqlStatement\"");
  }
  return new Oci8SchemaListSqlStatement(createConnection());
}

TableListForSchemaAndTableTypeSqlStatement*
Oci8DatabaseConnection::createTableListForSchemaAndTableTypeSqlStatement(const std::string& schema,
                                                                         int32_t tableType) {
  if (!isConnected()) {
    throwRuntimeExceptionWithStatus("isConnected()", kOci8DatabaseConnectionSource,
                                    "\"createTableListForSchemaAndTableTypeSqlStatement\"");
  }
  // The further connection is logged on before the statement's constructor checks the table type,
  // so a wrong type is reported only after that logon.
  return new Oci8TableListForSchemaAndTableTypeSqlStatement(createConnection(), schema,
                                                            tableType);
}

// This and the next two listings are not offered for Oracle; a call is an internal error. They
// have no return statement and rely on reportInternalError not returning.
FindFunctionsSqlStatement* Oci8DatabaseConnection::createFindFunctionsSqlStatement() {
  reportInternalError(kOci8DatabaseConnectionSource, 250);
}

ObjectTreeSqlStatement* Oci8DatabaseConnection::createObjectTreeSqlStatement() {
  reportInternalError(kOci8DatabaseConnectionSource, 254);
}

FunctionListForObjectSqlStatement* Oci8DatabaseConnection::createFunctionListForObjectSqlStatement(
    ObjectDescription*) {
  reportInternalError(kOci8DatabaseConnectionSource, 259);
}

// Runs a query for one column and copies the raw bytes of its first row into value. False means no
// row or a null, and value is then left as it was, so callers set it beforehand. The location is
// the calling method's name, used in the texts of failed checks. Errors of the database pass
// through as exceptions.
bool Oci8DatabaseConnection::queryOneValue(const std::string& sqlText, bool onNewConnection,
                                           const char* location, MessageWriterInterface& writer,
                                           std::string& value) {
  std::unique_ptr<Oci8ReadSqlStatement> statement(
      onNewConnection ? new Oci8ReadSqlStatement(createConnection(), true)
                      : new Oci8ReadSqlStatement(this, false));
  // One row is all that is read, so the binding buffer need not hold more.
  statement->limitBindingBufferRecordCount(1);
  statement->setSqlText(sqlText);
  statement->execute(writer);
  // Taken after execute, when the statement knows the columns of its result.
  const RecordLayout layout(statement->getRecordLayout());
  const std::string prefix = std::string("Oci8DatabaseConnection::") + location;
  if (layout.getNumberOfFields() != 1) {
    throwRuntimeExceptionWithStatus("recordLayout.getNumberOfFields() == 1",
                                    kOci8DatabaseConnectionSource, (prefix + "_1").c_str());
  }
  // Fields are counted from 1.
  const FieldInformation& field = layout.getField(1);
  if (!field.getValueFormat()->isFixedLength()) {
    throwRuntimeExceptionWithStatus("fieldIsLengthFixed", kOci8DatabaseConnectionSource,
                                    (prefix + "_2").c_str());
  }
  // The record is the null indicator, if there is one, followed by the value. With a 1-byte
  // indicator and an 8-byte value at field offset 0 the record has 9 bytes and the value starts at
  // byte 1.
  uint32_t recordLength = field.getValueFormat()->getByteLength();
  uint32_t indicator = 0;
  if (field.getNullIndicatorFormat() != nullptr) {
    if (!field.getNullIndicatorFormat()->isFixedLength()) {
      throwRuntimeExceptionWithStatus("isRecordFixedLength", kOci8DatabaseConnectionSource,
                                      (prefix + "_3").c_str());
    }
    indicator = field.getNullIndicatorFormat()->getByteLength();
  }
  recordLength += indicator;
  std::vector<unsigned char> record(recordLength);
  uint32_t used = 0;
  uint32_t rows = 0;
  statement->readIntoBuffer(record.data(), recordLength, used, rows, writer);
  if (rows == 0) return false;
  // A null value is no value: its blanks would otherwise be read as the answer.
  if (indicator > 0 && record[static_cast<size_t>(layout.getFieldOffset(1))] == 0) return false;
  const uint32_t offset = static_cast<uint32_t>(layout.getFieldOffset(1)) + indicator;
  // Copies the full fixed width, trailing blanks included; callers that expect text trim it, and
  // the character set number is read as binary.
  value.assign(reinterpret_cast<const char*>(record.data()) + offset,
               field.getValueFormat()->getByteLength());
  return true;
}

void Oci8DatabaseConnection::getServerHostname(std::string& text,
                                               MessageWriterInterface& writer) {
  // Cleared first because queryOneValue leaves the text alone when there is no answer; an empty
  // result therefore means no answer, not an old value.
  text.clear();
  queryOneValue("SELECT host_name FROM v$instance", true, "getServerHostname", writer, text);
  text = trimTrailingBlanks(text);
}

void Oci8DatabaseConnection::getUsername(std::string& text, MessageWriterInterface& writer) {
  text.clear();
  queryOneValue("SELECT username FROM user_users", true, "getUsername", writer, text);
  text = trimTrailingBlanks(text);
}

// Asks on this connection, not on a further one, as setConnectionAttributes calls it for the
// session just opened and needs no second logon for it.
void Oci8DatabaseConnection::getDbCharSetName(std::string& text, MessageWriterInterface& writer) {
  text.clear();
  queryOneValue(
      "select VALUE from NLS_DATABASE_PARAMETERS where PARAMETER = 'NLS_CHARACTERSET'", false,
      "getDbCharSetName", writer, text);
  text = trimTrailingBlanks(text);
}

void Oci8DatabaseConnection::getCharSetIdFromName(const std::string& name, int32_t* id,
                                                  MessageWriterInterface& writer) {
  *id = -1;
  std::string text;
  // The name comes from the server's own NLS_DATABASE_PARAMETERS; quotes are doubled all the
  // same, so that no name can end the literal.
  std::string quoted = name;
  StringHelper::replaceAll(quoted, "'", "''");
  if (!queryOneValue("select NLS_CHARSET_ID('" + quoted + "') from dual", false,
                     "getCharSetIdFromName", writer, text)) {
    return;
  }
  // The number arrives as an 8-byte floating-point value.
  double value = -1;
  // The copy below takes exactly 8 bytes, so a value of another width must stop here instead of
  // being read past its end or misread.
  if (text.size() != sizeof value) reportInternalError(kOci8DatabaseConnectionSource, 330);
  // Copied bytewise because the string's bytes need not be aligned for a double. A value of 873.0
  // becomes the number 873.
  std::memcpy(&value, text.data(), sizeof value);
  *id = static_cast<int32_t>(std::trunc(value));
}

// Asks once and remembers the answer; an empty answer is not remembered, so the next call asks
// again. The query runs in a fresh session and so gives the schema a logon starts with, not one
// set later on this connection.
std::string Oci8DatabaseConnection::getCurrentSchema() {
  if (!currentSchema_.empty()) return currentSchema_;
  SilentMessageWriter silent;
  std::string value;
  if (queryOneValue("select sys_context('USERENV','CURRENT_SCHEMA') from dual", true,
                    "getCurrentSchema", silent, value)) {
    currentSchema_ = trimTrailingBlanks(value);
  }
  return currentSchema_;
}

std::string Oci8DatabaseConnection::getCurrentUser() {
  std::vector<std::string> values;
  queryTextColumn("select USER from dual", values, true);
  // A select from dual gives one row, so an empty list means a broken assumption, not a missing
  // user.
  if (values.empty()) reportInternalError(kOci8DatabaseConnectionSource, 352);
  return values.front();
}

// Sets one format parameter of the session; an empty format leaves the session's setting as it is.
void Oci8DatabaseConnection::setSessionFormat(const std::string& parameter,
                                              const std::string& format) {
  if (format.empty()) return;
  try {
    // Runs on this connection because ALTER SESSION affects only the session that executes it.
    // Connections made by createConnection() log on afresh and do not inherit the format.
    Oci8SimpleSqlStatement statement(this, false);
    statement.setSqlText("alter session set " + parameter + " = '" + format + "'");
    SilentMessageWriter silent;
    statement.execute(silent);
  } catch (const AbstractExceptionWithStatus& failure) {
    StatusMessage message(kMsgDateFormatNotSet, 2);
    // The database's error is attached below the general message, so the caller sees both what
    // failed and why.
    message.addAssociatedMessage(new StatusMessage(failure.getStatusMessage()));
    throw ExceptionWithStatus(message);
  }
}

void Oci8DatabaseConnection::setNlsTimestampFormat(const std::string& format) {
  setSessionFormat("NLS_TIMESTAMP_FORMAT", format);
}

// Applies to timestamps with a time zone, which Oracle formats by a parameter of their own;
// setting one format does not change the other.
void Oci8DatabaseConnection::setNlsTimestampTzFormat(const std::string& format) {
  setSessionFormat("NLS_TIMESTAMP_TZ_FORMAT", format);
}
