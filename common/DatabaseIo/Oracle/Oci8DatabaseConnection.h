// A connection to an Oracle database through its own OCI service context: logon by database
// credentials (kind 2), by the operating-system user (kind 3) or detected (kind 1), the
// database character set learned after logon, Oracle's fixed capability answers, and the
// statement factories. Every statement made for reading runs on a new connection of its own
// (a copy logged on again with the kind that worked), so each has its own Oracle session; the
// character-set queries and the session timestamp formats run on this connection.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/DatabaseIo/DatabaseConnection.h"

class OciServiceContext;

class Oci8DatabaseConnection : public DatabaseConnection {
 public:
  // Takes the context over; a null context is an assertion failure.
  explicit Oci8DatabaseConnection(OciServiceContext* context);
  // The base copy and a new context over the other connection's wrapper object, not logged on.
  Oci8DatabaseConnection(const Oci8DatabaseConnection& other);
  // Logs off when connected, then deletes the context.
  ~Oci8DatabaseConnection() override;

  // With onFurtherConnection the statement owns a new connection; else it runs on this one.
  ReadSqlStatement* createStatementToRead(bool directRead, bool onFurtherConnection) override;
  WriteSqlStatement* createStatementToWrite(int32_t loadMethod, int32_t tableDisposition) override;
  CreateTableSqlStatement* createStatementToCreateTable() override;
  ColumnFormat* createColumnFormat(const std::string& dataTypeText) override;
  // The column types of the server's version (13 for Oracle 8, 21 for later servers), shared
  // by every connection.
  const std::vector<ColumnTypeDescription>& getColumnTypeDescriptionTable() const;
  void getColumnTypeDescription(ColumnTypeDescription*& descriptions, int32_t& count) override;
  void getColumnTypeDescription(std::vector<ColumnTypeDescription>& descriptions) override;
  void getColumnInformation(const std::string& columnName, const ValueFormat& format,
                            int32_t option, ColumnInformation& column) override;
  DbmsId getDbmsId() override { return kDbmsOracle; }
  std::string getCurrentSchema() override;
  SchemaListSqlStatement* createSchemaListSqlStatement() override;
  TableListForSchemaAndTableTypeSqlStatement* createTableListForSchemaAndTableTypeSqlStatement(
      const std::string& schema, int32_t tableType) override;
  bool supportsFastLoad() override { return true; }
  bool supportsAbortOnTableLoadError() override { return true; }
  bool isAbortOnErrorMandatory() override { return false; }
  bool supportsCommitInterval(int32_t) override { return true; }
  // 2, 3 and 1; the default 2.
  void getSupportedAuthenticationKinds(std::vector<int32_t>& kinds, int32_t& defaultKind) override;
  bool supportsUpdatingExistingRows(bool update, bool insert) override;
  int32_t getBindLengthSize() override { return 0; }
  int32_t getBindIndicatorSize() override { return 2; }
  int32_t getNullIndicatorValue() override { return -1; }
  DatabaseConnection* createConnection() override;
  bool isSchemaNameCaseSensitive() override { return false; }
  bool isTableNameCaseSensitive() override { return true; }
  FindFunctionsSqlStatement* createFindFunctionsSqlStatement() override;
  ObjectTreeSqlStatement* createObjectTreeSqlStatement() override;
  FunctionListForObjectSqlStatement* createFunctionListForObjectSqlStatement(
      ObjectDescription* object) override;
  void doConnect(int32_t& kind, MessageWriterInterface& writer) override;
  void setConnectionAttributes(MessageWriterInterface& writer, int32_t kind) override;
  std::string getDbmsName() override { return "ORACLE"; }
  std::string getCurrentUser() override;
  void disconnect() override;

  OciServiceContext* getOciServiceContext() const { return context_; }
  void getServerHostname(std::string& text, MessageWriterInterface& writer);
  void getUsername(std::string& text, MessageWriterInterface& writer);
  void getDbCharSetName(std::string& text, MessageWriterInterface& writer);
  // -1 when the query gives no row.
  void getCharSetIdFromName(const std::string& name, int32_t* id, MessageWriterInterface& writer);
  // The session's NLS_TIMESTAMP_FORMAT and NLS_TIMESTAMP_TZ_FORMAT; failures raise 2159.
  void setNlsTimestampFormat(const std::string& format);
  void setNlsTimestampTzFormat(const std::string& format);

 private:
  // The plain password of the parameters, for one logon.
  std::string plainPassword() const;
  // Runs a one-column query on a new connection or this one; false when no row came.
  bool queryOneValue(const std::string& sqlText, bool onNewConnection, const char* location,
                     MessageWriterInterface& writer, std::string& value);
  void setSessionFormat(const std::string& parameter, const std::string& format);

  OciServiceContext* context_;  // owned, never null
  std::string timestampFormat_;
  std::string timestampTzFormat_;
  std::string currentSchema_;
};
