// A connection to a Sybase Adaptive Server Enterprise (ASE) or Sybase IQ server through a
// client-library context of its own: the login (server and database from "SRV[db]"), the
// detection of ASE or IQ and its version from @@version, the type table of the detected kind,
// Sybase's capability answers, and the statement factories. Every statement except a read on
// this connection gets a further connection (same parameters, a login of its own) that it owns.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/DatabaseIo/DatabaseConnection.h"

class SybaseContext;
class SybaseServiceWrapper;

class SybaseDatabaseConnection : public DatabaseConnection {
 public:
  // Server kinds.
  static constexpr int32_t kAse = 0;
  static constexpr int32_t kIq = 1;
  static constexpr int32_t kUnknown = 3;

  // Takes the initialised context over; a null context is an assertion failure.
  explicit SybaseDatabaseConnection(SybaseContext* context);
  // Disconnects when connected, then releases and deletes the context.
  ~SybaseDatabaseConnection() override;

  ReadSqlStatement* createStatementToRead(bool directRead, bool onFurtherConnection) override;
  // Direct path on ASE: the bulk-copy writer; otherwise the insert writer. Both on a further
  // connection.
  WriteSqlStatement* createStatementToWrite(int32_t loadMethod, int32_t tableDisposition) override;
  CreateTableSqlStatement* createStatementToCreateTable() override;
  ColumnFormat* createColumnFormat(const std::string& dataTypeText) override;
  // The IQ table (34 rows) unless the server is ASE (26 rows); a new array for the caller.
  void getColumnTypeDescription(ColumnTypeDescription*& descriptions, int32_t& count) override;
  void getColumnTypeDescription(std::vector<ColumnTypeDescription>& descriptions) override;
  void getColumnInformation(const std::string& columnName, const ValueFormat& format,
                            int32_t option, ColumnInformation& column) override;
  DbmsId getDbmsId() override { return kDbmsSybase; }
  std::string getCurrentSchema() override { return getUserName(); }
  SchemaListSqlStatement* createSchemaListSqlStatement() override;
  TableListForSchemaAndTableTypeSqlStatement* createTableListForSchemaAndTableTypeSqlStatement(
      const std::string& schema, int32_t tableType) override;
  bool supportsFastLoad() override { return true; }
  bool supportsAbortOnTableLoadError() override { return true; }
  bool isAbortOnErrorMandatory() override { return false; }
  bool supportsCommitInterval(int32_t) override { return true; }
  // 2, then 1; the default 2.
  void getSupportedAuthenticationKinds(std::vector<int32_t>& kinds, int32_t& defaultKind) override;
  int32_t getBindLengthSize() override { return 4; }
  int32_t getBindIndicatorSize() override { return 2; }
  int32_t getNullIndicatorValue() override { return -1; }
  DatabaseConnection* createConnection() override;
  bool isSchemaNameCaseSensitive() override { return true; }
  bool isTableNameCaseSensitive() override { return true; }
  FindFunctionsSqlStatement* createFindFunctionsSqlStatement() override;
  ObjectTreeSqlStatement* createObjectTreeSqlStatement() override;
  FunctionListForObjectSqlStatement* createFunctionListForObjectSqlStatement(
      ObjectDescription* object) override;
  // Runs the query through the client and answers the first column of every row as text
  // (trailing blanks removed); throws 2163 on failure.
  void queryTextColumn(const std::string& sqlText, std::vector<std::string>& values,
                       bool onFurtherConnection) override;
  void doConnect(int32_t& kind, MessageWriterInterface& writer) override;
  std::string getDbmsName() override { return "SYBASE"; }
  std::string getCurrentUser() override;
  void disconnect() override;

  void* getConnectionHandle() const { return handle_; }
  SybaseContext* getContext() const { return context_; }
  SybaseServiceWrapper* getServiceWrapper() const;
  int32_t getServerKind() const { return serverKind_; }
  int64_t getMajorVersion() const { return major_; }
  int64_t getMinorVersion() const { return minor_; }
  int64_t getThirdVersion() const { return third_; }
  // A new command handle; a failure throws 2163.
  void* allocateCommand();
  // Cancels everything on the command and drops it; the handle becomes null.
  void dropCommand(void*& command);
  // Sends sqlText as a language command of its own and hands each row result to
  // readRows(command), which binds and fetches; a failed command throws 2163. The command is
  // dropped afterwards; when the query fails, its failure is the one reported.
  void runQuery(const std::string& sqlText, const std::function<void(void*)>& readRows);
  // "commit transaction" / "rollback transaction" when connected.
  void commitTransaction();
  void rollbackTransaction();

  // Splits "SRV[db]" (the last "[" with a "]" after it) into server and database.
  static void splitServerName(const std::string& text, std::string& server,
                              std::string& database);
  // Kind (0 ASE, 1 IQ, 3 neither) and the three numbers of a version text.
  static void parseVersion(const std::string& version, int32_t& kind, int64_t& major,
                           int64_t& minor, int64_t& third);
  // The text as a literal's contents: single quotes doubled.
  static std::string literal(const std::string& text);

 private:
  // A copy of the parameters and the server kind with a new context, not logged in.
  explicit SybaseDatabaseConnection(const SybaseDatabaseConnection& other, SybaseContext* context);
  // Allocates the client connection, sets user, password and bulk login, connects and runs
  // "use <db>" when the database name names one.
  void login();
  // Reads @@version on a further connection and sets the kind and the version numbers; a text
  // that names neither ASE nor IQ throws 2163 naming it.
  void detectServer();
  std::string plainPassword() const;
  void checkConnected(int line) const;

  int32_t serverKind_ = kUnknown;
  int64_t major_ = 0;
  int64_t minor_ = 0;
  int64_t third_ = 0;
  SybaseContext* context_;  // owned, never null
  void* handle_ = nullptr;  // the client's connection
};
