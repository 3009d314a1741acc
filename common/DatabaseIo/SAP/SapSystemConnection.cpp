// The SAP connection.
#include "common/DatabaseIo/SAP/SapSystemConnection.h"

#include <algorithm>
#include <memory>

#include "common/DatabaseIo/SAP/SapBindBuffer.h"
#include "common/DatabaseIo/SAP/SapBrowsingSqlStatements.h"
#include "common/DatabaseIo/SAP/SapCLIEnvironmentWithExceptions.h"
#include "common/DatabaseIo/SAP/SapReadSqlStatement.h"
#include "common/DatabaseIo/SapBrowsingTypes.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/PasswordScrambling.h"
#include "common/Generic/Utilities/StringHelper.h"
#include "common/MessageFormatting/StatusMessage.h"

namespace {
const char kSapSystemConnectionSource[] =
    "HalvornEngine/implementation/DatabaseIo/SAP/SapSystemConnection";
constexpr int kMsgEmptyClient = 2728;    // SAPCLNTE
constexpr int kMsgEmptyPassword = 2729;
constexpr int kMsgEmptyUser = 2731;

// Stops with an internal error at the given number unless the connection is logged on. The methods
// that make a statement on a further connection call it first, because the copy logs on with the
// parameters of this connection.
void requireConnected(bool connected, int line) {
  if (!connected) reportInternalError(kSapSystemConnectionSource, line);
}
}  // namespace

SapSystemConnection::SapSystemConnection(SapCLIEnvironmentWithExceptions* environment)
    : environment_(environment) {
  if (environment_ == nullptr) reportInternalError(kSapSystemConnectionSource, 40);
  // The unique_ptr holds the connection object until open() has succeeded. If open() throws, the
  // destructor of this half-built object does not run, so a pointer already in connection_ would
  // not be freed.
  std::unique_ptr<SapCLIConnectionWithExceptions> connection(environment_->createConnection());
  connection->open();
  connection_ = connection.release();
}

SapSystemConnection::SapSystemConnection(const SapSystemConnection& other)
    : DatabaseConnection(other), environment_(other.environment_) {
  if (other.getParameters() == nullptr) reportInternalError(kSapSystemConnectionSource, 49);
  // The new connection object is not logged on, so the flag must say so whatever the base copy
  // carried over; openFurtherConnection sets it after its own logon.
  setConnected(false);
  std::unique_ptr<SapCLIConnectionWithExceptions> connection(environment_->createConnection());
  connection->open();
  connection_ = connection.release();
}

SapSystemConnection::~SapSystemConnection() {
  // The logoff comes first because disconnect() works on connection_, which is deleted below. A
  // status failure stops here, as an exception that leaves a destructor ends the program.
  try {
    disconnectIfConnected();
  } catch (const ExceptionWithStatus&) {
  }
  delete connection_;
}

ReadSqlStatement* SapSystemConnection::createStatementToRead(bool, bool onFurtherConnection) {
  requireConnected(isConnected(), 65);
  if (!onFurtherConnection) reportInternalError(kSapSystemConnectionSource, 66);
  return new SapReadSqlStatement(openFurtherConnection());
}

WriteSqlStatement* SapSystemConnection::createStatementToWrite(int32_t, int32_t) {
  reportInternalError(kSapSystemConnectionSource, 71);
}

CreateTableSqlStatement* SapSystemConnection::createStatementToCreateTable() {
  reportInternalError(kSapSystemConnectionSource, 75);
}

ColumnFormat* SapSystemConnection::createColumnFormat(const std::string&) {
  reportInternalError(kSapSystemConnectionSource, 79);
}

void SapSystemConnection::getColumnTypeDescription(ColumnTypeDescription*&, int32_t&) {
  reportInternalError(kSapSystemConnectionSource, 83);
}

void SapSystemConnection::getColumnTypeDescription(std::vector<ColumnTypeDescription>&) {
  reportInternalError(kSapSystemConnectionSource, 87);
}

void SapSystemConnection::getColumnInformation(const std::string&, const ValueFormat&, int32_t,
                                               ColumnInformation&) {
  reportInternalError(kSapSystemConnectionSource, 92);
}

std::string SapSystemConnection::getCurrentSchema() {
  reportInternalError(kSapSystemConnectionSource, 95);
}

SchemaListSqlStatement* SapSystemConnection::createSchemaListSqlStatement() {
  reportInternalError(kSapSystemConnectionSource, 98);
}

TableListForSchemaAndTableTypeSqlStatement*
SapSystemConnection::createTableListForSchemaAndTableTypeSqlStatement(const std::string&,
                                                                      int32_t) {
  reportInternalError(kSapSystemConnectionSource, 104);
}

void SapSystemConnection::getSupportedAuthenticationKinds(std::vector<int32_t>& kinds,
                                                          int32_t& defaultKind) {
  kinds.clear();
  defaultKind = 0;
}

DatabaseConnection* SapSystemConnection::createConnection() {
  reportInternalError(kSapSystemConnectionSource, 113);
}

FindFunctionsSqlStatement* SapSystemConnection::createFindFunctionsSqlStatement() {
  requireConnected(isConnected(), 116);
  return new SapFindFunctionsSqlStatement(openFurtherConnection());
}

ObjectTreeSqlStatement* SapSystemConnection::createObjectTreeSqlStatement() {
  requireConnected(isConnected(), 121);
  return new SapObjectTreeSqlStatement(openFurtherConnection());
}

FunctionListForObjectSqlStatement* SapSystemConnection::createFunctionListForObjectSqlStatement(
    ObjectDescription* object) {
  requireConnected(isConnected(), 127);
  return new SapFunctionListForObjectSqlStatement(openFurtherConnection(), object);
}

SapGetParametersOfObjectMethodSqlStatement*
SapSystemConnection::createGetParametersOfObjectMethodSqlStatement() {
  requireConnected(isConnected(), 133);
  return new SapGetParametersOfObjectMethodSqlStatement(openFurtherConnection());
}

int32_t SapSystemConnection::mapMessageNumber(int32_t number) {
  // Some numbers are replaced and others pass through: 2835 becomes 2829 and 2037 becomes 2831,
  // while 2107 and 1326 come back unchanged.
  return sap_message_number(number);
}

void SapSystemConnection::doConnect(int32_t& kind, MessageWriterInterface&) {
  if (connection_ == nullptr) reportInternalError(kSapSystemConnectionSource, 143);
  kind = 0;
  const DatabaseConnectionParameters* parameters = getParameters();
  if (parameters == nullptr) reportInternalError(kSapSystemConnectionSource, 146);
  // The first blank value decides the message, in the order user, password, client. Trimming
  // serves the test alone: the values go to the logon as given, so blanks around a user name are
  // kept.
  if (StringHelper::trimBlanks(parameters->userName).empty()) {
    throw ExceptionWithStatus(StatusMessage(kMsgEmptyUser, 2));
  }
  // The parameters hold the password scrambled, so it has to be unscrambled before the test can
  // tell whether it is blank.
  const std::string password = unscramble_string(parameters->password);
  if (StringHelper::trimBlanks(password).empty()) {
    throw ExceptionWithStatus(StatusMessage(kMsgEmptyPassword, 2));
  }
  if (StringHelper::trimBlanks(parameters->clientIdentifier).empty()) {
    throw ExceptionWithStatus(StatusMessage(kMsgEmptyClient, 2));
  }
  connection_->connect(parameters->databaseName, parameters->clientIdentifier,
                       parameters->userName, password);
}

void SapSystemConnection::disconnect() { connection_->disconnect(); }

SapSystemConnection* SapSystemConnection::openFurtherConnection() {
  // If the copy or its logon throws, the unique_ptr deletes the copy, so the caller gets either a
  // logged-on connection or an exception.
  std::unique_ptr<SapSystemConnection> further(new SapSystemConnection(*this));
  const DatabaseConnectionParameters* parameters = getParameters();
  if (parameters == nullptr) reportInternalError(kSapSystemConnectionSource, 168);
  // This logs on at the inner connection object and bypasses the base's connect, which is why the
  // flag has to be set by hand afterwards.
  further->connection_->connect(parameters->databaseName, parameters->clientIdentifier,
                                parameters->userName, unscramble_string(parameters->password));
  further->setConnected(true);
  return further.release();
}

void SapSystemConnection::completeFunctionParameterProperties(
    MessageWriterInterface& writer, const std::string&, FunctionModuleParameterProperties* tree) {
  // The empty method name switches the lookup off, so this opens no further connection and only
  // regroups the list.
  completeObjectMethodParameterProperties(writer, std::string(), std::string(), tree);
}

void SapSystemConnection::completeObjectMethodParameterProperties(
    MessageWriterInterface& writer, const std::string& objectType, const std::string& methodName,
    FunctionModuleParameterProperties* tree) {
  if (tree == nullptr) return;
  std::vector<FunctionModuleParameterProperties*> parameters;
  for (FunctionModuleParameterProperties* p = tree->firstChild; p != nullptr; p = p->nextSibling) {
    parameters.push_back(p);
  }
  std::vector<int64_t> positions(parameters.size(), 0);
  const bool lookup = !methodName.empty();
  if (lookup) {
    std::unique_ptr<SapGetParametersOfObjectMethodSqlStatement> statement(
        createGetParametersOfObjectMethodSqlStatement());
    // The order matters: the method is set before execute, and the list is read before
    // findParameter and getParameterPosition are asked. The statement is deleted at the end of
    // this block, before the sorting starts.
    statement->setObjectMethod(objectType, methodName);
    statement->execute(writer);
    statement->readParameterInfo(writer);
    for (size_t i = 0; i < parameters.size(); ++i) {
      const SapObjectMethodParameterInfo* entry = statement->findParameter(parameters[i]->name);
      // A name the method's list does not have keeps the direction it came with. The correction
      // has to precede the sort, because group() reads the direction.
      if (entry != nullptr && entry->getDirection() != parameters[i]->direction) {
        parameters[i]->setDirection(entry->getDirection());
      }
      // A name that is not in the list, or has no number there, gets 0 and so sorts ahead of the
      // numbered ones in its group.
      positions[i] = statement->getParameterPosition(parameters[i]->name);
    }
  }
  // With fewer than two there is nothing to reorder; this also keeps order[0] and order.back()
  // below from meeting an empty vector.
  if (parameters.size() < 2) return;
  std::vector<size_t> order(parameters.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  auto group = [&](size_t i) {
    const int32_t direction = parameters[i]->direction;
    return direction == 1 ? 0 : direction == 2 ? 1 : 2;
  };
  // Stable, since without a lookup, or with equal positions, parameters must keep their given
  // order. Directions 2, 1, 3, 1 give the groups 1, 0, 2, 0, so order becomes 1, 3, 0, 2.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    if (group(a) != group(b)) return group(a) < group(b);
    return lookup && positions[a] < positions[b];
  });
  tree->firstChild = parameters[order[0]];
  for (size_t i = 0; i + 1 < order.size(); ++i) {
    parameters[order[i]]->nextSibling = parameters[order[i + 1]];
  }
  // The last link must be cut: it may still point at a node that now stands earlier, and the list
  // would then run in a circle.
  parameters[order.back()]->nextSibling = nullptr;
}
