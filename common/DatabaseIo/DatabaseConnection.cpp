// The DBMS-neutral part of a connection: connect once, authentication kinds, the one-column
// text query, and the answers every DBMS connection shares.
#include "common/DatabaseIo/DatabaseConnection.h"

#include <memory>

#include "common/DatabaseIo/FieldInformation.h"
#include "common/DatabaseIo/FunctionModuleParameterInfo.h"
#include "common/DatabaseIo/ReadSqlStatement.h"
#include "common/DatabaseIo/RecordLayout.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/NotBuilt.h"
#include "common/Generic/Utilities/StringHelper.h"
#include "common/MessageFormatting/MessageWriterInterface.h"
#include "common/MessageFormatting/StatusMessage.h"
#include "common/ResourceInterlude/MessageCatalogue.h"
#include "common/ValueHandling/ValueFormat.h"

namespace {

// Carries the connection logic that does not depend on the DBMS, leaving the actual connecting,
// disconnecting and statement creation to other methods. Connecting settles the authentication
// kind, calls doConnect, and then records the connected state that the queries and attribute
// setting rely on. Text queries and function parameter lookups each create a read statement of
// their own and free it on return. The connection owns its parameters, and the simple getters
// answer with empty text or 0 while there are none.
const char kDatabaseConnectionSource[] =
    "HalvornEngine/implementation/DatabaseIo/DatabaseConnection";
constexpr int kMsgAuthenticationNotSupported = 2976;  // AUTHMUNS
constexpr int kResourceAuthenticationKinds = 10125;   // "Undefined" ... "Operating System"

std::string authenticationKindName(int32_t kind) {
  // Kinds 0 to 3 map to consecutive texts, so kind 2 reads resource 10127; the range test keeps
  // other kinds from fetching an unrelated text.
  if (kind < 0 || kind > 3) return std::string();
  char buffer[513];
  int length = 0;
  resource_text_get(kResourceAuthenticationKinds + kind, buffer, &length);
  return std::string(buffer, length);
}

}  // namespace

DatabaseConnection::DatabaseConnection() = default;

DatabaseConnection::DatabaseConnection(const DatabaseConnection& other)
    : identifierQuote_(other.identifierQuote_),
      parameters_(other.parameters_ ? new DatabaseConnectionParameters(*other.parameters_)
                                    : new DatabaseConnectionParameters()),
      connected_(other.connected_),
      fastLoadQuotaManager_(other.fastLoadQuotaManager_),
      characterSetName_(other.characterSetName_),
      characterSetId_(other.characterSetId_),
      characterEncoding_(other.characterEncoding_),
      executionEnvironment_(other.executionEnvironment_) {}

DatabaseConnection::~DatabaseConnection() { delete parameters_; }

bool DatabaseConnection::isSchemaNameCaseSensitive() {
  // No answer exists at this level; a call that reaches this body stops with an internal error.
  reportInternalError(kDatabaseConnectionSource, 460);
}

bool DatabaseConnection::isTableNameCaseSensitive() {
  reportInternalError(kDatabaseConnectionSource, 474);
}

std::string DatabaseConnection::getConnectionName() const {
  return parameters_ ? parameters_->connectionName : std::string();
}

std::string DatabaseConnection::getDatabaseName() const {
  return parameters_ ? parameters_->databaseName : std::string();
}

std::string DatabaseConnection::getUserName() const {
  return parameters_ ? parameters_->userName : std::string();
}

int32_t DatabaseConnection::getAuthenticationKind() const {
  return parameters_ ? parameters_->authenticationKind : 0;
}

std::string DatabaseConnection::getAuthenticationKindName() const {
  return authenticationKindName(getAuthenticationKind());
}

bool DatabaseConnection::isAuthenticationKindSupported(int32_t kind) {
  // Kind 0 means undefined and is accepted without asking for the list, as connect() replaces it
  // by the default.
  if (kind == 0) return true;
  std::vector<int32_t> kinds;
  int32_t defaultKind = 0;
  getSupportedAuthenticationKinds(kinds, defaultKind);
  for (int32_t supported : kinds) {
    if (supported == kind) return true;
  }
  return false;
}

int32_t DatabaseConnection::getDefaultAuthenticationKind() {
  std::vector<int32_t> kinds;
  int32_t defaultKind = 0;
  getSupportedAuthenticationKinds(kinds, defaultKind);
  return defaultKind;
}

void DatabaseConnection::connect(const DatabaseConnectionParameters& parameters, int32_t& kind,
                                 MessageWriterInterface& writer) {
  // On an open connection nothing changes: the new parameters are ignored and kind keeps the
  // caller's value.
  if (connected_) return;
  delete parameters_;
  parameters_ = new DatabaseConnectionParameters(parameters);
  if (parameters_->authenticationKind == 0) {
    parameters_->authenticationKind = getDefaultAuthenticationKind();
  } else if (!isAuthenticationKindSupported(parameters_->authenticationKind)) {
    // The caller's kind is reset before the throw, so it does not keep a kind that was refused.
    kind = 0;
    throw ExceptionWithStatus(
        StatusMessage(kMsgAuthenticationNotSupported,
                      authenticationKindName(parameters_->authenticationKind), getDbmsName(), 2));
  }
  kind = parameters_->authenticationKind;
  // doConnect receives kind by reference and may change it, which is why it is stored again below.
  // If it throws, connected_ stays false and a later connect() starts over with new parameters.
  doConnect(kind, writer);
  // Must be set before setConnectionAttributes, which throws on an unconnected object. If setting
  // the attributes then fails, the flag is still true and disconnectIfConnected() will close the
  // connection.
  connected_ = true;
  parameters_->authenticationKind = kind;
  setConnectionAttributes(writer, kind);
}

void DatabaseConnection::disconnectIfConnected() {
  if (!connected_) return;
  disconnect();
  // Cleared only after disconnect() returns; if that throws, the connection still counts as
  // connected.
  connected_ = false;
}

void DatabaseConnection::setConnectionAttributes(MessageWriterInterface& writer, int32_t kind) {
  // The base version sets nothing and only enforces that the connection is open.
  if (!connected_) {
    throwRuntimeExceptionWithStatus("m_isConnected", kDatabaseConnectionSource,
                                    "DatabaseConnection::setConnectionAttributes_1");
  }
}

void DatabaseConnection::queryTextColumn(const std::string& sqlText,
                                         std::vector<std::string>& values,
                                         bool onFurtherConnection) {
  if (sqlText.empty()) reportInternalError(kDatabaseConnectionSource, 657);
  if (!connected_) reportInternalError(kDatabaseConnectionSource, 658);
  // Earlier contents are dropped before the query runs, so a failing query does not leave old
  // values behind.
  values.clear();
  std::unique_ptr<ReadSqlStatement> statement(createStatementToRead(false, onFurtherConnection));
  SilentMessageWriter silent;
  // One record per fetch is enough, since the row area below holds a single record.
  statement->limitBindingBufferRecordCount(1);
  statement->setSqlText(sqlText);
  statement->execute(silent);

  // The layout is asked for after execute() and copied, and its checks come before any row is
  // read: exactly one field, of fixed length.
  const RecordLayout layout(statement->getRecordLayout());
  if (layout.getNumberOfFields() != 1) reportInternalError(kDatabaseConnectionSource, 671);
  uint32_t rowSize = 0;
  for (int32_t n = 1; n <= layout.getNumberOfFields(); ++n) {
    const FieldInformation& field = layout.getField(n);
    if (!field.getValueFormat()->isFixedLength())
      reportInternalError(kDatabaseConnectionSource, 677);
    // The record size is the value plus its null indicator, if it has one: a 30-byte value with a
    // 2-byte indicator needs 32 bytes.
    rowSize += field.getValueFormat()->getByteLength();
    if (field.getNullIndicatorFormat() != nullptr) {
      rowSize += field.getNullIndicatorFormat()->getByteLength();
    }
  }
  const FieldInformation& first = layout.getField(1);
  if (!first.getValueFormat()->isFixedLength()) reportInternalError(kDatabaseConnectionSource, 681);
  // The record holds a field's null indicator before its value when the field has an indicator
  // format; an indicator id alone takes no place in it.
  const uint32_t valueOffset =
      static_cast<uint32_t>(layout.getFieldOffset(1)) +
      (first.getNullIndicatorFormat() != nullptr ? first.getNullIndicatorFormat()->getByteLength()
                                                 : 0);
  const uint32_t valueLength = first.getValueFormat()->getByteLength();

  std::vector<unsigned char> row(rowSize);
  for (;;) {
    uint32_t bytesUsed = 0;
    uint32_t rows = 0;
    statement->readIntoBuffer(row.data(), rowSize, bytesUsed, rows, silent);
    // A read that delivers no rows ends the loop; it is the only normal way out.
    if (rows == 0) break;
    for (uint32_t r = 0; r < rows; ++r) {
      const char* value = reinterpret_cast<const char*>(row.data()) + r * rowSize + valueOffset;
      // The value is taken at its full fixed length, with no terminating zero expected, and blanks
      // used as padding are then trimmed: SALES in an 8-byte field gives a 5-character string.
      values.push_back(StringHelper::trimBlanks(std::string(value, valueLength)));
    }
  }
}

FunctionModuleParameterProperties* DatabaseConnection::getFunctionParameterProperties(
    MessageWriterInterface& writer, const std::string& functionName) {
  // A read statement of the function call describes the module's parameters; the engine gets
  // a copy of their properties that outlives the statement.
  std::unique_ptr<ReadSqlStatement> statement(createStatementToRead(false, true));
  // The name must be set before the tree is requested, because it tells the statement which
  // function to describe.
  statement->setFunctionName(functionName);
  FunctionModuleParameterInfoTree* tree = statement->getFunctionModuleParameterInfoTree(writer);
  FunctionModuleParameterProperties* properties = functionparameters_copy_properties(*tree);
  // Completion works on the copy, so the statement's own tree is left as it was. The caller
  // receives the copy as a plain pointer.
  completeFunctionParameterProperties(writer, functionName, properties);
  return properties;
}
