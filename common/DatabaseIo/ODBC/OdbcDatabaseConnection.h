// The connection of every ODBC and DB2 data source. It logs on through a
// CLIConnectionWithExceptions, finds out from the driver's product name which DBMS answers
// behind the data source (getDbmsId), and adapts its catalogue queries and capability answers
// to it. Statements that read beside others, write, create tables or list the catalogue run on
// a further connection of their own (createConnection); probes of the type table open and close
// a logon of their own for each question.
//
// The environment and the DB2 fast-load quota manager belong to the driver.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/DatabaseIo/ColumnTypeDescription.h"
#include "common/DatabaseIo/DatabaseConnection.h"
#include "common/Generic/Utilities/OptionallyInitializedMember.h"

class CLIConnectionWithExceptions;
class CLIEnvironmentWithExceptions;
class CLIStatementWithExceptions;
class DB2FastLoadQuotaManager;

class OdbcDatabaseConnection : public DatabaseConnection {
 public:
  OdbcDatabaseConnection(CLIEnvironmentWithExceptions* environment,
                         DB2FastLoadQuotaManager* quotaManager);
  // Disconnects, then gives the logon back.
  ~OdbcDatabaseConnection() override;

  ReadSqlStatement* createStatementToRead(bool directRead, bool onFurtherConnection) override;
  WriteSqlStatement* createStatementToWrite(int32_t loadMethod,
                                            int32_t tableDisposition) override;
  CreateTableSqlStatement* createStatementToCreateTable() override;
  ColumnFormat* createColumnFormat(const std::string& dataTypeText) override;
  void getColumnTypeDescription(ColumnTypeDescription*& descriptions, int32_t& count) override;
  void getColumnTypeDescription(std::vector<ColumnTypeDescription>& descriptions) override;
  void getColumnInformation(const std::string& columnName, const ValueFormat& format,
                            int32_t option, ColumnInformation& column) override;
  DbmsId getDbmsId() override;
  std::string getCurrentSchema() override;
  SchemaListSqlStatement* createSchemaListSqlStatement() override;
  TableListForSchemaAndTableTypeSqlStatement* createTableListForSchemaAndTableTypeSqlStatement(
      const std::string& schema, int32_t tableType) override;
  // DB2 (id 3) on a server that is not restricted, and only on the DB2 driver (kind 5), which
  // alone has a quota manager.
  bool supportsFastLoad() override;
  bool supportsAbortOnTableLoadError() override;
  bool isAbortOnErrorMandatory() override { return false; }
  bool supportsCommitInterval(int32_t value) override;
  void getSupportedAuthenticationKinds(std::vector<int32_t>& kinds,
                                       int32_t& defaultKind) override;
  bool supportsTruncate() override { return getDbmsId() != kDbmsExcel; }
  int32_t getBindLengthSize() override { return sqlLenSize_; }
  int32_t getBindIndicatorSize() override { return sqlLenSize_; }
  // SQL_NULL_DATA.
  int32_t getNullIndicatorValue() override { return -1; }
  DatabaseConnection* createConnection() override;
  FindFunctionsSqlStatement* createFindFunctionsSqlStatement() override;
  ObjectTreeSqlStatement* createObjectTreeSqlStatement() override;
  FunctionListForObjectSqlStatement* createFunctionListForObjectSqlStatement(
      ObjectDescription* object) override;
  void doConnect(int32_t& kind, MessageWriterInterface& writer) override;
  void setConnectionAttributes(MessageWriterInterface& writer, int32_t kind) override;
  // The wrapper's DBMS family name, asked of a connection object that is not logged on.
  std::string getDbmsName() override;
  std::string getCurrentUser() override;
  // Empties the type table; the logon ends when the connection is destroyed.
  void disconnect() override;

  // The value of the environment's queryEnvironmentValue for the four values.
  uint32_t getBindSetting(int32_t first, int32_t second, int32_t third, int32_t fourth);
  bool getConnectionFlagA();
  bool getConnectionFlagB();
  // Vertica and MySQL.
  bool getConnectionFlagC();

  // A new logon to the same data source, owned by the caller.
  CLIConnectionWithExceptions* openCliConnection();
  CLIConnectionWithExceptions* getLogon() const { return logon_; }
  CLIEnvironmentWithExceptions* getEnvironment() const { return environment_; }
  // One character: the DBMS's decimal separator.
  std::string getDecimalSeparator();
  int32_t getTimestampFractionDigits();
  // The value of "SELECT expression" (from the DBMS's dummy table) as text; empty for null.
  std::string evaluateExpression(const std::string& expression, int32_t size);
  int64_t getTypeInfoNumber(int32_t typeCode);
  bool getTypeInfoOptionalNumber(int32_t typeCode, int32_t& value);
  bool getTypeInfoFlag(int32_t typeCode);
  // Index of the first type-table entry of the code, or -1.
  int32_t findTypeDescription(int32_t typeCode);
  bool supportsRowStatus();
  bool supportsParameterArrays();
  uint32_t getErrorMessageNumber();
  void commit();
  void rollback();
  // SQL Server, DB2, Access, Teradata and MySQL.
  bool supportsLargeObjects();
  int32_t getUnicodeTranslationCode() const;
  bool isRestrictedDb2Server();
  std::string getDbmsProductName();
  // The DBMS id of a product name (first matching rule, case-sensitive).
  static DbmsId classifyProductName(const std::string& productName);
  // SQL Server's question for the schemas the user owns, in the catalog when one is given.
  static std::string sqlServerSchemaQuery(const std::string& user, const std::string& catalog);

 protected:
  OdbcDatabaseConnection(const OdbcDatabaseConnection& other);

 private:
  // A statement on a fresh logon that it owns.
  CLIStatementWithExceptions* createProbeStatement();
  void loadTypeDescriptions();
  // The first text of the query's rows; false when it returned none.
  bool queryFirstText(const std::string& sqlText, std::string& text);
  CLIConnectionWithExceptions* requireLogon() const;

  CLIEnvironmentWithExceptions* environment_;  // the driver's
  DB2FastLoadQuotaManager* quotaManager_;      // the driver's; kind 5 only
  CLIConnectionWithExceptions* logon_ = nullptr;  // owned
  OptionallyInitializedMember<int32_t> dbmsId_;
  std::vector<ColumnTypeDescription> typeDescriptions_;
  int32_t sqlLenSize_;
  std::string decimalSeparator_;
  int32_t unicodeTranslationCode_ = 1;
  OptionallyInitializedMember<int32_t> timestampFractionDigits_;
};
