// The engine's driver manager, drivers and connections over the database layer's.
#include "common/HalvornEngine/HalvornEngineDatabaseDriverAdapters.h"

#include <memory>

#include "common/DatabaseIo/ColumnFormat.h"
#include "common/DatabaseIo/ColumnInformation.h"
#include "common/DatabaseIo/ColumnTypeDescription.h"
#include "common/DatabaseIo/CreateTableSqlStatement.h"
#include "common/DatabaseIo/DBDriverManager.h"
#include "common/DatabaseIo/DatabaseConnection.h"
#include "common/DatabaseIo/DatabaseDriver.h"
#include "common/DatabaseIo/FunctionBrowsingSqlStatements.h"
#include "common/DatabaseIo/SapBrowsingTypes.h"
#include "common/DatabaseIo/SchemaListSqlStatement.h"
#include "common/DatabaseIo/TableListForSchemaAndTableTypeSqlStatement.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/HalvornEngine/HalvornEngineDatabaseDescriptions.h"
#include "common/HalvornEngine/HalvornEngineDatabaseIOAdapters.h"
#include "common/HalvornEngine/HalvornEngineMessageWriter.h"
#include "common/HalvornEngine/HalvornEngineParameters.h"
#include "common/HalvornEngine/HalvornEngineStatusMessage.h"

namespace {

// Passed with the internal errors and runtime exceptions raised below, so a failure can be traced
// to this source by its path text.
const char kHalvornEngineDatabaseDriverAdaptersSource[] =
    "HalvornEngine/HalvornEngineDatabaseDriverAdapters.cpp";

// Mirrors the parameter node and its subtree as adapters; each adapter takes its node over.
void mirrorChildren(FunctionModuleParameterProperties* node,
                    HalvornEngineDatabaseFunctionParamDescriptionAdapter* adapter) {
  // Null until the first child has its adapter. That is how the loop tells the first child, which
  // hangs under the parent, from later ones, which hang beside their left neighbour.
  HalvornEngineDatabaseFunctionParamDescriptionAdapter* left = nullptr;
  for (FunctionModuleParameterProperties* child = node->firstChild; child != nullptr;) {
    // Read before the node is handed to an adapter, so the walk does not depend on what the
    // adapter does with the node's links.
    FunctionModuleParameterProperties* next = child->nextSibling;
    // The argument order picks the constructor: (node, adapter) places the node under a parent,
    // (adapter, node) places it to the right of a sibling. For children A, B, C, A goes under the
    // parent, B beside A and C beside B, which keeps their order.
    auto* made = left == nullptr
                     ? new HalvornEngineDatabaseFunctionParamDescriptionAdapter(child, adapter)
                     : new HalvornEngineDatabaseFunctionParamDescriptionAdapter(left, child);
    // Descends before moving on to the next sibling. A node without children ends the recursion at
    // once, so the depth is that of the parameter nesting.
    mirrorChildren(child, made);
    left = made;
    child = next;
  }
}

}  // namespace

// The engine's type is the position in the table and the entry is the driver kind, so type 4 gives
// kind 6. The table and the upper bound of the range test must change together when a type is
// added.
int32_t halvornengine_driver_kind(int32_t dbmsType) {
  static const int32_t kinds[] = {5, 0, 1, 2, 6, 7};
  // The indexes that exist are 0 to 5, so -1 or 6 is reported here before the table is read.
  if (dbmsType < 0 || dbmsType > 5)
    reportInternalError(kHalvornEngineDatabaseDriverAdaptersSource, 51);
  return kinds[dbmsType];
}

// ---------------------------------------------------------------------------------------------
// Driver manager and drivers.

HalvornEngineDatabaseDriverManagerAdapter::HalvornEngineDatabaseDriverManagerAdapter(
    HalvornEngineExecutionEnvironment* environment, DBDriverManager* manager)
    : driverManager_(manager != nullptr ? manager : new DBDriverManager()),
      environment_(environment) {}

// Defined here and not in the header because the header only forward-declares DBDriverManager, and
// the unique_ptr needs the complete type to delete it.
HalvornEngineDatabaseDriverManagerAdapter::~HalvornEngineDatabaseDriverManagerAdapter() = default;

// False has two meanings: no driver was found, where *outDriver becomes null and nothing is
// reported here, or the layer threw, where the failure goes to the notifier and *outDriver is not
// written. Callers should go by the return value and not by the pointer.
bool HalvornEngineDatabaseDriverManagerAdapter::getDatabaseDriver(
    const HalvornEngineDatabaseDriverParams* driverParams, HalvornEngineDatabaseDriver** outDriver,
    const HalvornEngineDatabaseConnectionParams* connectionParams, ExceptionNotifier* notifier) {
  try {
    HalvornEngineMessageWriter writer(notifier);
    const int32_t kind = halvornengine_driver_kind(driverParams->getDbmsType());
    // The connection parameters are optional; without them the driver is looked up with an empty
    // data source name.
    const std::string dataSource =
        connectionParams != nullptr ? connectionParams->getDataSourceName() : std::string();
    DatabaseDriver* driver = driverManager_->getDriver(kind, environment_, dataSource);
    // A null driver is an ordinary answer of the lookup. It is caught here because the driver
    // adapter's constructor throws on null.
    if (driver == nullptr) {
      *outDriver = nullptr;
      return false;
    }
    *outDriver = new HalvornEngineDatabaseDriverAdapter(driver, environment_);
    return true;
  } catch (const AbstractExceptionWithStatus& exception) {
    // The driver parameters supply the subject, so the message points at the driver the task asked
    // for.
    halvornengine_report_failure(exception, driverParams->getDriverSubjectID(), notifier, true);
    return false;
  }
}

HalvornEngineDatabaseDriverAdapter::HalvornEngineDatabaseDriverAdapter(
    DatabaseDriver* driverPtr, HalvornEngineExecutionEnvironment* environment)
    : driver_(driverPtr), environment_(environment) {
  // The check runs after the members are set but before the object exists for the caller, so the
  // other methods can use driver_ without testing it. The first argument below is the failed
  // condition as text.
  if (!(driverPtr != nullptr)) {
    throwRuntimeExceptionWithStatus(
        "driverPtr != NULL", kHalvornEngineDatabaseDriverAdaptersSource,
        "\"HalvornEngineDatabaseDriverAdapter::HalvornEngineDatabaseDriverAdapter_1\"");
  }
}

// This method answers true or throws. A status exception from the driver is replaced by a runtime
// exception, and the notifier is not used, so callers must be ready for an exception and not only
// for a false result.
bool HalvornEngineDatabaseDriverAdapter::getDatabaseConnection(
    HalvornEngineDatabaseConnection** outConnection, ExceptionNotifier*) {
  // Declared outside the try because the adapter is built after it. If the driver returned null,
  // the adapter's constructor would report an internal error.
  DatabaseConnection* connection = nullptr;
  try {
    connection = driver_->createConnection();
  } catch (const AbstractExceptionWithStatus&) {
    // The condition text is the literal "false" because no condition is tested here; reaching the
    // catch block is itself the failure.
    throwRuntimeExceptionWithStatus(
        "false", kHalvornEngineDatabaseDriverAdaptersSource,
        "\"HalvornEngineDatabaseDriverAdapter::getDatabaseConnection_1\"");
  }
  *outConnection = new HalvornEngineDatabaseConnectionAdapter(connection, environment_);
  return true;
}

bool HalvornEngineDatabaseDriverAdapter::getDataSourceNames(
    const std::string& dbms, ExceptionNotifier* notifier,
    HalvornEngineDatabaseDescriptionArray** outNames) {
  // The driver's list is fetched and wrapped inside the try, so *outNames is written only when
  // both have worked.
  try {
    // The drivers built so far serve one DBMS each and list all of its data sources, which is
    // what the text selects.
    *outNames = new HalvornEngineDatabaseDescriptionArrayAdapter(driver_->getDataSourceNames());
    return true;
  } catch (const AbstractExceptionWithStatus& exception) {
    halvornengine_report_failure(exception, nullptr, notifier, false);
    return false;
  }
}

// ---------------------------------------------------------------------------------------------
// Connections.

HalvornEngineDatabaseConnectionAdapter::HalvornEngineDatabaseConnectionAdapter(
    DatabaseConnection* connection, HalvornEngineExecutionEnvironment* environment)
    : connection_(connection) {
  // Tested before the first use on the next line. The environment is passed on to the connection
  // and not kept in this adapter.
  if (connection == nullptr) reportInternalError(kHalvornEngineDatabaseDriverAdaptersSource, 127);
  connection_->setExecutionEnvironment(environment);
}

// The adapter is the single owner, and the header deletes its copy operations so that the pointer
// cannot be deleted twice. Inputs and outputs are initialised with this same pointer, so consider
// them before changing how long it lives.
HalvornEngineDatabaseConnectionAdapter::~HalvornEngineDatabaseConnectionAdapter() {
  delete connection_;
}

bool HalvornEngineDatabaseConnectionAdapter::connect(
    const HalvornEngineDatabaseConnectionParams* connectionParams, ExceptionNotifier* notifier) {
  // The full overload needs somewhere to write the authentication kind; this caller did not ask
  // for it, so the value is dropped.
  int32_t kind = 0;
  return connect(connectionParams, &kind, notifier);
}

// Copies the engine's parameters into the layer's own record, connects, and then tells the caller
// the authentication kind. *outAuthenticationKind is written only after a successful connect, so
// it keeps its old value when the answer is false.
bool HalvornEngineDatabaseConnectionAdapter::connect(
    const HalvornEngineDatabaseConnectionParams* connectionParams, int32_t* outAuthenticationKind,
    ExceptionNotifier* notifier) {
  try {
    HalvornEngineMessageWriter writer(notifier);
    DatabaseConnectionParameters parameters;
    parameters.databaseName = connectionParams->getDataSourceName();
    parameters.connectionName = connectionParams->getConnectionName();
    parameters.authenticationKind = connectionParams->getAuthenticationKind();
    const std::string user = connectionParams->getUserName();
    // An empty user name is not assigned, so the field keeps the state its own constructor gave
    // it. The password is treated in the same way below.
    if (!user.empty()) parameters.userName = user;
    const std::string password = connectionParams->getPassword();
    if (!password.empty()) parameters.password = password;
    parameters.clientIdentifier = connectionParams->getConnectionText();
    // Starts as the requested kind and is passed to the layer's connect; what it holds after that
    // call is what the caller is told.
    int32_t kind = parameters.authenticationKind;
    connection_->connect(parameters, kind, writer);
    *outAuthenticationKind = kind;
    return true;
  } catch (const AbstractExceptionWithStatus& exception) {
    // Reported against the subject of the connection parameters, so the message points at the
    // connection of the task.
    halvornengine_report_failure(exception, connectionParams->getSubjectID(), notifier, true);
    return false;
  }
}

bool HalvornEngineDatabaseConnectionAdapter::createDatabaseInput(
    const HalvornEngineDatabaseAccessParams* accessParams, ExceptionNotifier* notifier,
    HalvornEngineDatabaseInput** outInput) {
  *outInput = nullptr;
  // Made before the try so that the catch block can still reach it and hand it out.
  auto* input = new HalvornEngineDatabaseInputAdapter();
  try {
    // The parameters are dereferenced here, so accessParams must not be null.
    input->initialise(connection_, *accessParams, notifier);
    *outInput = input;
    return true;
  } catch (const AbstractExceptionWithStatus& exception) {
    // The input goes out also after a failure: its caller owns and deletes it, which is safe
    // whether or not its statement was made.
    *outInput = input;
    // The caller gets false together with a non-null input, and has to delete that input in this
    // case too.
    halvornengine_report_failure(exception, accessParams->getSubjectID(), notifier, false);
    return false;
  }
}

bool HalvornEngineDatabaseConnectionAdapter::createDatabaseOutput(
    const HalvornEngineDatabaseAccessParams* accessParams, ExceptionNotifier* notifier,
    HalvornEngineDatabaseOutput** outOutput) {
  *outOutput = nullptr;
  // Made before the try so that the catch block can delete it.
  auto* output = new HalvornEngineDatabaseOutputAdapter();
  try {
    output->initialise(connection_, *accessParams, notifier);
    *outOutput = output;
    return true;
  } catch (const AbstractExceptionWithStatus& exception) {
    // Unlike createDatabaseInput, a failed output is deleted here and *outOutput stays null, so
    // the caller has nothing to clean up after false.
    delete output;
    halvornengine_report_failure(exception, accessParams->getSubjectID(), notifier, false);
    return false;
  }
}

// Turns the engine's column descriptions into the layer's column list and lets a CREATE TABLE
// statement of this connection compose the text. The statement is never executed here; createTable
// runs a text.
bool HalvornEngineDatabaseConnectionAdapter::getCreateTableSqlText(
    const HalvornEngineDatabaseTableDescription& table, ExceptionNotifier* notifier,
    std::string* outText) {
  // Emptied first and filled only at the end, so a failure halfway leaves an empty text and not an
  // old one.
  outText->clear();
  try {
    ColumnList columns;
    const HalvornEngineDatabaseColumnDescriptionArray* described = table.getColumnDescriptions();
    // A table without a description array counts as one with no columns, which skips the loop.
    const int32_t count = described != nullptr ? described->getCount() : 0;
    for (int32_t i = 0; i < count; ++i) {
      const HalvornEngineDatabaseColumnDescription* column = described->getColumnDescription(i);
      // The format comes from the connection, by type name, so that it suits the DBMS that will
      // get the table.
      ColumnFormat* format = connection_->createColumnFormat(column->getTypeName());
      int32_t value = 0;
      // Each getter answers whether the column has that attribute. An attribute that is absent is
      // not set, so the format keeps its own default, and the shared variable never carries a
      // length over into the precision or scale.
      if (column->getLength(&value)) format->setLength(value);
      if (column->getPrecision(&value)) format->setPrecision(value);
      if (column->getScale(&value)) format->setScale(value);
      columns.addColumn(ColumnInformation(column->getName(), column->getTableText(), format,
                                          column->isNullable()));
    }
    const std::string schema = table.getSchema();
    // The dot is added only when there is a schema: "S" and "T" give "S.T", while "" and "T" give
    // "T". The names are joined as they are, without quoting at this point.
    const std::string qualified = schema + (schema.empty() ? "" : ".") + table.getName();
    std::unique_ptr<CreateTableSqlStatement> statement(connection_->createStatementToCreateTable());
    statement->setTableAndColumns(qualified, columns);
    *outText = statement->getSqlText();
    return true;
  } catch (const AbstractExceptionWithStatus& exception) {
    halvornengine_report_failure(exception, nullptr, notifier, false);
    return false;
  }
}

// Runs the text of the SQL source exactly as given, so it may be one from getCreateTableSqlText or
// one that was edited since. The text has to be set before execute.
bool HalvornEngineDatabaseConnectionAdapter::createTable(
    const HalvornEngineDatabaseSqlSource& sqlSource, ExceptionNotifier* notifier) {
  try {
    HalvornEngineMessageWriter writer(notifier);
    std::unique_ptr<CreateTableSqlStatement> statement(connection_->createStatementToCreateTable());
    statement->setSqlText(sqlSource.getSqlText());
    statement->execute(writer);
    return true;
  } catch (const AbstractExceptionWithStatus& exception) {
    halvornengine_report_failure(exception, sqlSource.getSubjectID(), notifier, false);
    return false;
  }
}

bool HalvornEngineDatabaseConnectionAdapter::getColumnTypeNames(ExceptionNotifier* notifier,
                                                                std::string** outNames,
                                                                int32_t* outCount) {
  try {
    std::vector<ColumnTypeDescription> types;
    connection_->getColumnTypeDescription(types);
    // With no types this is still a real array, of length zero, which the caller must release with
    // delete[] like a longer one. The out parameters are written only once all names are copied.
    auto* names = new std::string[types.size()];
    for (size_t i = 0; i < types.size(); ++i) names[i] = types[i].getTypeName();
    *outNames = names;
    *outCount = static_cast<int32_t>(types.size());
    return true;
  } catch (const AbstractExceptionWithStatus& exception) {
    halvornengine_report_failure(exception, nullptr, notifier, false);
    return false;
  }
}

// Fetches the whole type list on each call and searches it from the front, so the first entry wins
// if a name occurs twice.
bool HalvornEngineDatabaseConnectionAdapter::getColumnTypeDescription(
    const std::string& typeName, ExceptionNotifier* notifier,
    HalvornEngineDatabaseColumnTypeDescription** out) {
  try {
    std::vector<ColumnTypeDescription> types;
    connection_->getColumnTypeDescription(types);
    for (const ColumnTypeDescription& type : types) {
      // The comparison is exact: "varchar" does not find "VARCHAR". Names from getColumnTypeNames
      // come from the same list and therefore match.
      if (type.getTypeName() == typeName) {
        *out = new HalvornEngineDatabaseColumnTypeDescriptionAdapter(type);
        return true;
      }
    }
    // An unknown name leaves *out untouched, so it must not be read after false.
    return false;
  } catch (const AbstractExceptionWithStatus& exception) {
    halvornengine_report_failure(exception, nullptr, notifier, false);
    return false;
  }
}

// There is no try block and no notifier, so a status exception reaches the caller, and a normal
// return is true.
bool HalvornEngineDatabaseConnectionAdapter::getColumnDescription(
    const std::string& columnName, const ValueFormat& format, int32_t option,
    HalvornEngineDatabaseColumnDescription** out) {
  // Begins with just the name; the connection works out the rest from the value format and the
  // option before the column is wrapped.
  ColumnInformation column(columnName);
  connection_->getColumnInformation(columnName, format, option, column);
  *out = new HalvornEngineDatabaseColumnDescriptionAdapter(column);
  return true;
}

bool HalvornEngineDatabaseConnectionAdapter::getDbmsId(int32_t* outId,
                                                       ExceptionNotifier* notifier) {
  try {
    *outId = connection_->getDbmsId();
    return true;
  } catch (const AbstractExceptionWithStatus& exception) {
    halvornengine_report_failure(exception, nullptr, notifier, false);
    return false;
  }
}

bool HalvornEngineDatabaseConnectionAdapter::getSchemaNames(ExceptionNotifier* notifier,
                                                            std::vector<std::string>** outList) {
  try {
    HalvornEngineMessageWriter writer(notifier);
    // Held by a unique_ptr so that the statement is deleted also when execute or the reading of
    // the names throws.
    std::unique_ptr<SchemaListSqlStatement> statement(connection_->createSchemaListSqlStatement());
    statement->execute(writer);
    // The list stays owned here until it is complete. An exception while it is being filled frees
    // it and leaves *outList unwritten; release then passes it to the caller, who deletes it.
    auto list = std::make_unique<std::vector<std::string>>();
    statement->getSchemaNames(*list);
    *outList = list.release();
    return true;
  } catch (const AbstractExceptionWithStatus& exception) {
    halvornengine_report_failure(exception, nullptr, notifier, false);
    return false;
  }
}

bool HalvornEngineDatabaseConnectionAdapter::getCurrentSchema(ExceptionNotifier* notifier,
                                                              std::string* outText) {
  *outText = "";
  try {
    *outText = connection_->getCurrentSchema();
    return true;
  } catch (const ExceptionWithStatus& exception) {
    *outText = "";
    halvornengine_report_failure(exception, nullptr, notifier, false);
    return false;
  }
}

bool HalvornEngineDatabaseConnectionAdapter::getTableNames(ExceptionNotifier* notifier,
                                                           const std::string& schema,
                                                           int32_t tableType,
                                                           std::vector<std::string>** outList) {
  try {
    HalvornEngineMessageWriter writer(notifier);
    // Schema and table type are fixed when the statement is created, so execute needs only the
    // writer. The names are then collected and handed over as in getSchemaNames.
    std::unique_ptr<TableListForSchemaAndTableTypeSqlStatement> statement(
        connection_->createTableListForSchemaAndTableTypeSqlStatement(schema, tableType));
    statement->execute(writer);
    auto list = std::make_unique<std::vector<std::string>>();
    statement->getTableNames(*list);
    *outList = list.release();
    return true;
  } catch (const AbstractExceptionWithStatus& exception) {
    halvornengine_report_failure(exception, nullptr, notifier, false);
    return false;
  }
}

// This and the next three questions go straight to the connection without a try block, so a status
// exception from the layer would reach the caller unreported.
bool HalvornEngineDatabaseConnectionAdapter::isFastLoadSupported(const void*) {
  return connection_->supportsFastLoad();
}

bool HalvornEngineDatabaseConnectionAdapter::isAbortIfErrorSupported(const void*) {
  return connection_->supportsAbortOnTableLoadError();
}

// A separate question from isAbortIfErrorSupported: that one asks whether aborting on an error can
// be chosen, this one whether it cannot be switched off.
bool HalvornEngineDatabaseConnectionAdapter::isAbortIfErrorMandatory(const void*) {
  return connection_->isAbortOnErrorMandatory();
}

bool HalvornEngineDatabaseConnectionAdapter::isCommitModeSupported(int32_t commitMode) {
  return connection_->supportsCommitInterval(commitMode);
}

// Both pointers are dereferenced without a test, so the caller must pass a list and a place for
// the default.
void HalvornEngineDatabaseConnectionAdapter::getSupportedAuthenticationKinds(
    std::vector<int32_t>* outKinds, int32_t* outDefault) {
  connection_->getSupportedAuthenticationKinds(*outKinds, *outDefault);
}

int32_t HalvornEngineDatabaseConnectionAdapter::getAuthenticationKind() {
  return connection_->getAuthenticationKind();
}

std::string HalvornEngineDatabaseConnectionAdapter::getAuthenticationKindName() {
  return connection_->getAuthenticationKindName();
}

// With no ok flag to return, a failure shows only as an empty text together with the message sent
// to the notifier.
std::string HalvornEngineDatabaseConnectionAdapter::getCurrentUser(ExceptionNotifier* notifier) {
  try {
    return connection_->getCurrentUser();
  } catch (const AbstractExceptionWithStatus& exception) {
    halvornengine_report_failure(exception, nullptr, notifier, true);
    return "";
  }
}

bool HalvornEngineDatabaseConnectionAdapter::isUpdateSupported(bool first, bool second) {
  return connection_->supportsUpdatingExistingRows(first, second);
}

bool HalvornEngineDatabaseConnectionAdapter::isTruncateSupported() {
  return connection_->supportsTruncate();
}

void HalvornEngineDatabaseConnectionAdapter::getDbmsName(std::string* outText) {
  *outText = connection_->getDbmsName();
}

int32_t HalvornEngineDatabaseConnectionAdapter::getEncoding() {
  return connection_->getCharacterEncoding();
}

namespace {

// Makes and runs a browsing statement that finds function descriptions and hands them out
// wrapped, in order. On a failure (making the statement may log on to the system) the
// descriptions found so far are deleted and the failure reported.
template <typename Make>
bool wrapFunctionDescriptions(Make make, ExceptionNotifier* notifier,
                              std::vector<HalvornEngineDatabaseFunctionDescription*>* outList) {
  // Declared outside the try because the catch block has to delete what was taken before the
  // failure.
  std::vector<FunctionDescription*> found;
  bool ok = true;
  try {
    // The statement is made inside the try so that a failure to create it is reported in the same
    // way as a failure to run it.
    auto statement = make();
    HalvornEngineMessageWriter writer(notifier);
    statement->execute(writer);
    // From here the descriptions belong to this function, which must either delete them or wrap
    // them.
    statement->takeResults(found);
  } catch (const AbstractExceptionWithStatus& exception) {
    for (FunctionDescription* description : found) delete description;
    // The loop after the catch block runs on this path too; without the clear it would wrap
    // pointers that were just deleted.
    found.clear();
    halvornengine_report_failure(exception, nullptr, notifier, false);
    ok = false;
  }
  // Adapters are appended, so entries already in the caller's list stay in front. After a failure
  // the loop has nothing to do and the list is unchanged.
  for (FunctionDescription* description : found) {
    outList->push_back(new HalvornEngineDatabaseFunctionDescriptionAdapter(description));
  }
  return ok;
}

}  // namespace

bool HalvornEngineDatabaseConnectionAdapter::getFunctionDescriptions(
    ExceptionNotifier* notifier, const std::string& pattern,
    std::vector<HalvornEngineDatabaseFunctionDescription*>* outList) {
  // The pattern is captured by reference, which holds because the lambda is run within this call
  // and is not stored.
  auto make = [this, &pattern] {
    std::unique_ptr<FindFunctionsSqlStatement> statement(
        connection_->createFindFunctionsSqlStatement());
    // Must come before execute, which wrapFunctionDescriptions calls on the returned statement.
    statement->setPattern(pattern);
    return statement;
  };
  return wrapFunctionDescriptions(make, notifier, outList);
}

// Gets the objects as a flat list and has the object adapter build a tree from it. The caller
// receives only the root.
bool HalvornEngineDatabaseConnectionAdapter::getObjectDescriptions(
    ExceptionNotifier* notifier, HalvornEngineDatabaseObjectDescription** outRoot) {
  *outRoot = nullptr;
  // Lives outside the try so that objects already taken can be deleted when something throws, and
  // so that the tree can be built after it.
  std::vector<ObjectDescription*> objects;
  try {
    std::unique_ptr<ObjectTreeSqlStatement> statement(connection_->createObjectTreeSqlStatement());
    HalvornEngineMessageWriter writer(notifier);
    statement->execute(writer);
    statement->takeResults(objects);
  } catch (const AbstractExceptionWithStatus& exception) {
    for (ObjectDescription* object : objects) delete object;
    halvornengine_report_failure(exception, nullptr, notifier, false);
    return false;
  }
  // Starts as null, so the caller gets null if the tree builder sets no root; the answer is still
  // true.
  HalvornEngineDatabaseObjectDescriptionAdapter* root = nullptr;
  // Runs outside the try, so an exception from the tree builder is not reported here but passes to
  // the caller.
  HalvornEngineDatabaseObjectDescriptionAdapter::buildObjectDescriptionTree(objects, &root);
  *outRoot = root;
  return true;
}

bool HalvornEngineDatabaseConnectionAdapter::getSubFunctionDescriptions(
    ExceptionNotifier* notifier, const HalvornEngineDatabaseObjectDescription* object,
    std::vector<HalvornEngineDatabaseFunctionDescription*>* outList) {
  // Only an existing object of type 0 is accepted. Null or another type, such as 1, is treated as
  // a programming error and not as a failure reported to the notifier.
  if (object == nullptr || object->getObjectType() != 0) {
    reportInternalError(kHalvornEngineDatabaseDriverAdaptersSource, 386);
  }
  // The statement needs the layer's own object description, which only this adapter class holds.
  // Another implementation of the engine's interface gives null and is reported as an internal
  // error.
  const auto* adapter = dynamic_cast<const HalvornEngineDatabaseObjectDescriptionAdapter*>(object);
  if (adapter == nullptr) reportInternalError(kHalvornEngineDatabaseDriverAdaptersSource, 387);
  // The adapter is captured as a plain pointer, so the caller's object has to live until this call
  // returns, which is when the last use is over.
  auto make = [this, adapter] {
    return std::unique_ptr<FunctionListForObjectSqlStatement>(
        connection_->createFunctionListForObjectSqlStatement(adapter->getObjectDescription()));
  };
  return wrapFunctionDescriptions(make, notifier, outList);
}

bool HalvornEngineDatabaseConnectionAdapter::getFunctionParameterDescriptions(
    ExceptionNotifier* notifier, const HalvornEngineDatabaseFunctionDescription* function,
    HalvornEngineDatabaseFunctionParamDescription** outRoot) {
  const auto* adapter =
      dynamic_cast<const HalvornEngineDatabaseFunctionDescriptionAdapter*>(function);
  // The cast also gives null for a null function, so this one test covers both a missing function
  // and one of a foreign class.
  if (adapter == nullptr) reportInternalError(kHalvornEngineDatabaseDriverAdaptersSource, 395);
  // Still held by the function's adapter; it is only asked for its name here and must not be
  // deleted.
  FunctionDescription* inner = adapter->getFunctionDescription();
  try {
    HalvornEngineMessageWriter writer(notifier);
    FunctionModuleParameterProperties* tree =
        connection_->getFunctionParameterProperties(writer, inner->getName());
    // A function without a parameter tree is a success: the answer is true with a null root, so
    // callers must test the root before using it.
    if (tree == nullptr) {
      *outRoot = nullptr;
      return true;
    }
    // The root's siblings follow it as siblings of the root's adapter.
    auto* root = new HalvornEngineDatabaseFunctionParamDescriptionAdapter(tree);
    // The adapter most recently placed on the top level; the next sibling is attached to its
    // right.
    HalvornEngineDatabaseFunctionParamDescriptionAdapter* left = root;
    for (FunctionModuleParameterProperties* node = tree; node != nullptr;) {
      // Saved before the node gets an adapter and its children are mirrored, as in mirrorChildren.
      FunctionModuleParameterProperties* next = node->nextSibling;
      // The first node already has its adapter, the root, so only later ones get a new one. For
      // top-level nodes R, S, T, R keeps root, S is placed beside R and T beside S.
      if (node != tree) left = new HalvornEngineDatabaseFunctionParamDescriptionAdapter(left, node);
      // Handles only what lies below the node. The siblings of the top level are this loop's task,
      // since mirrorChildren starts at firstChild.
      mirrorChildren(node, left);
      node = next;
    }
    *outRoot = root;
    return true;
  } catch (const AbstractExceptionWithStatus& exception) {
    halvornengine_report_failure(exception, nullptr, notifier, false);
    return false;
  }
}
