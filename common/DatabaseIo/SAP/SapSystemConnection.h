// A logon to an SAP system: destination (the database name), client (the further text), user
// and password. An SAP system has no tables and no SQL: the connection answers the base's
// questions (most with an internal error, as no caller asks them of SAP) and makes the read
// statement that calls a function module and the browsing statements. Every statement runs on
// a further connection of its own, logged on with the same parameters and owned by it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/DatabaseIo/DatabaseConnection.h"

class SapCLIConnectionWithExceptions;
class SapCLIEnvironmentWithExceptions;
class SapGetParametersOfObjectMethodSqlStatement;

class SapSystemConnection : public DatabaseConnection {
 public:
  // A new connection object of the environment, opened.
  explicit SapSystemConnection(SapCLIEnvironmentWithExceptions* environment);
  // The base copy with a connection object of its own, opened, not logged on.
  SapSystemConnection(const SapSystemConnection& other);
  // Logs off (a failure is dropped) and deletes the connection object.
  ~SapSystemConnection() override;

  // A SapReadSqlStatement on a further connection; onFurtherConnection must be true.
  ReadSqlStatement* createStatementToRead(bool directRead, bool onFurtherConnection) override;
  WriteSqlStatement* createStatementToWrite(int32_t loadMethod, int32_t tableDisposition) override;
  CreateTableSqlStatement* createStatementToCreateTable() override;
  ColumnFormat* createColumnFormat(const std::string& dataTypeText) override;
  void getColumnTypeDescription(ColumnTypeDescription*& descriptions, int32_t& count) override;
  void getColumnTypeDescription(std::vector<ColumnTypeDescription>& descriptions) override;
  void getColumnInformation(const std::string& columnName, const ValueFormat& format,
                            int32_t option, ColumnInformation& column) override;
  DbmsId getDbmsId() override { return kDbmsSap; }
  std::string getCurrentSchema() override;
  SchemaListSqlStatement* createSchemaListSqlStatement() override;
  TableListForSchemaAndTableTypeSqlStatement* createTableListForSchemaAndTableTypeSqlStatement(
      const std::string& schema, int32_t tableType) override;
  bool supportsAbortOnTableLoadError() override { return false; }
  bool isAbortOnErrorMandatory() override { return false; }
  bool supportsCommitInterval(int32_t) override { return false; }
  // None; the default kind 0.
  void getSupportedAuthenticationKinds(std::vector<int32_t>& kinds, int32_t& defaultKind) override;
  int32_t getBindLengthSize() override { return 4; }
  int32_t getBindIndicatorSize() override { return 4; }
  int32_t getNullIndicatorValue() override { return -1; }
  DatabaseConnection* createConnection() override;
  FindFunctionsSqlStatement* createFindFunctionsSqlStatement() override;
  ObjectTreeSqlStatement* createObjectTreeSqlStatement() override;
  FunctionListForObjectSqlStatement* createFunctionListForObjectSqlStatement(
      ObjectDescription* object) override;
  int32_t mapMessageNumber(int32_t number) override;
  // Checks user name (2731), password (2729) and client (2728), then logs on.
  void doConnect(int32_t& kind, MessageWriterInterface& writer) override;
  // "SAP": the base names the DBMS when it refuses an authentication kind (2976).
  std::string getDbmsName() override { return "SAP"; }
  // The user name as given, untrimmed.
  std::string getCurrentUser() override { return getUserName(); }
  void disconnect() override;
  // The parameters regrouped by direction (no method is named through this entry).
  void completeFunctionParameterProperties(MessageWriterInterface& writer,
                                           const std::string& functionName,
                                           FunctionModuleParameterProperties* tree) override;

  // Corrects directions and positions of the top-level parameters by the method's parameter
  // list (when a method is named), then regroups them: imports, exports, the others.
  void completeObjectMethodParameterProperties(MessageWriterInterface& writer,
                                               const std::string& objectType,
                                               const std::string& methodName,
                                               FunctionModuleParameterProperties* tree);
  // On a further connection, owned by the caller.
  SapGetParametersOfObjectMethodSqlStatement* createGetParametersOfObjectMethodSqlStatement();
  // A new connected copy (the checks of doConnect are not made again).
  SapSystemConnection* openFurtherConnection();
  SapCLIConnectionWithExceptions* getCliConnection() const { return connection_; }
  SapCLIEnvironmentWithExceptions* getSapEnvironment() const { return environment_; }

 private:
  SapCLIEnvironmentWithExceptions* environment_;  // the driver's
  SapCLIConnectionWithExceptions* connection_ = nullptr;  // owned
};
