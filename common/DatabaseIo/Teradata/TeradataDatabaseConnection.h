// A connection to a Teradata database through a session of the driver's call-level
// environment: the logon with its checks of user name and password, the 15 Teradata column
// types, Teradata's capability answers, catalogue queries whose results are texts, and the
// statement factories. Read and write statements run on further connections of their own (a
// copy logged on with a session of its own, owned by the statement); the create-table and
// catalogue-list statements run on this one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/DatabaseIo/DatabaseConnection.h"
#include "common/DatabaseIo/Teradata/TeradataCLIEnvironmentWithExceptions.h"

class TeradataDatabaseConnection : public DatabaseConnection {
 public:
  // Refers to the driver's environment holder (not owned).
  explicit TeradataDatabaseConnection(TeradataEnvironmentHolder** environment);
  // The base copy, not connected, no session, the same environment holder.
  TeradataDatabaseConnection(const TeradataDatabaseConnection& other);
  // Disconnects (failures dropped), then deletes the session.
  ~TeradataDatabaseConnection() override;

  // Read statements always run on a further connection (onFurtherConnection must be true).
  ReadSqlStatement* createStatementToRead(bool directRead, bool onFurtherConnection) override;
  WriteSqlStatement* createStatementToWrite(int32_t loadMethod, int32_t tableDisposition) override;
  CreateTableSqlStatement* createStatementToCreateTable() override;
  ColumnFormat* createColumnFormat(const std::string& dataTypeText) override;
  // A new array of the 15 types (owned by the caller) and 15.
  void getColumnTypeDescription(ColumnTypeDescription*& descriptions, int32_t& count) override;
  void getColumnTypeDescription(std::vector<ColumnTypeDescription>& descriptions) override;
  // VARCHAR for character, FLOAT for numbers, TIMESTAMP for dates and times, BLOB for large
  // objects; no column (a column known by name only) for bit, binary and other values.
  void getColumnInformation(const std::string& columnName, const ValueFormat& format,
                            int32_t nullable, ColumnInformation& column) override;
  DbmsId getDbmsId() override { return kDbmsTeradata; }
  // The session's default database ("select database"), trimmed.
  std::string getCurrentSchema() override;
  SchemaListSqlStatement* createSchemaListSqlStatement() override;
  TableListForSchemaAndTableTypeSqlStatement* createTableListForSchemaAndTableTypeSqlStatement(
      const std::string& schema, int32_t tableType) override;
  bool supportsAbortOnTableLoadError() override { return true; }
  bool isAbortOnErrorMandatory() override { return true; }
  // Every commit kind but 2 (every given number of records).
  bool supportsCommitInterval(int32_t kind) override { return kind != 2; }
  // 2 and 1; the default 2.
  void getSupportedAuthenticationKinds(std::vector<int32_t>& kinds, int32_t& defaultKind) override;
  bool supportsUpdatingExistingRows(bool first, bool second) override { return first || !second; }
  int32_t getBindLengthSize() override { return 4; }
  int32_t getBindIndicatorSize() override { return 4; }
  int32_t getNullIndicatorValue() override { return 0; }
  DatabaseConnection* createConnection() override;
  bool isSchemaNameCaseSensitive() override { return false; }
  bool isTableNameCaseSensitive() override { return false; }
  FindFunctionsSqlStatement* createFindFunctionsSqlStatement() override;
  ObjectTreeSqlStatement* createObjectTreeSqlStatement() override;
  FunctionListForObjectSqlStatement* createFunctionListForObjectSqlStatement(
      ObjectDescription* object) override;
  // The values of a one-column query through the session, trimmed of blanks and tabs.
  void queryTextColumn(const std::string& sqlText, std::vector<std::string>& values,
                       bool onFurtherConnection) override;
  // Checks user name (2399) and password (2398), then logs a session on.
  void doConnect(int32_t& kind, MessageWriterInterface& writer) override;
  std::string getDbmsName() override { return "TERADATA"; }
  std::string getCurrentUser() override { return getUserName(); }
  // The session ends with the connection.
  void disconnect() override {}

  // The rows of a one-column query, as the session gives them; flag must be true.
  void queryTexts(const std::string& sqlText, std::vector<std::string>& rows, bool flag);
  TeradataSessionHolder* getSession() const { return session_; }
  TeradataEnvironmentHolder* getEnvironment() const { return *environment_; }
  int32_t getServerVersion();
  // A new session logged on with the parameters.
  TeradataSessionHolder* openSession();
  // A new connected copy with a session of its own.
  TeradataDatabaseConnection* openFurtherConnection();

 private:
  TeradataEnvironmentHolder** environment_;   // the driver's holder cell
  TeradataSessionHolder* session_ = nullptr;  // owned
};

// The Teradata column types, built once for the process.
const std::vector<ColumnTypeDescription>& teradata_column_types();
