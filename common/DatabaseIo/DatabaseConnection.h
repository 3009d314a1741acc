// A connection to a database: its parameters, the connect and disconnect, and the factory of
// every statement, column format and column type description of its DBMS. It answers the
// capability questions with which the engine checks a task's database options and the slot
// sizes the bind buffers need. The DBMS layers derive their connections from it.
//
// A connection is made unconnected by its driver, connected once, and used by one thread at a
// time; a statement that runs beside others gets a further connection of its own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/DatabaseIo/HalvornEngineExecutionEnvironment.h"

class ColumnFormat;
class ColumnInformation;
class ColumnTypeDescription;
class CreateTableSqlStatement;
class DatabaseFastLoadQuotaManager;
class FindFunctionsSqlStatement;
class FunctionListForObjectSqlStatement;
class FunctionModuleParameterProperties;
class MessageWriterInterface;
class ObjectDescription;
class ObjectTreeSqlStatement;
class ReadSqlStatement;
class SchemaListSqlStatement;
class TableListForSchemaAndTableTypeSqlStatement;
class ValueFormat;
class WriteSqlStatement;

// The DBMS a connection reaches (DatabaseConnection::getDbmsId).
enum DbmsId : int32_t {
  kDbmsOracle = 0,
  kDbmsSqlServer = 1,
  kDbmsRedBrick = 2,
  kDbmsDb2 = 3,
  kDbmsExcel = 4,
  kDbmsAccess = 5,
  kDbmsSybase = 6,
  kDbmsInformix = 7,
  kDbmsTeradata = 8,
  kDbmsSap = 9,
  kDbmsNetezza = 10,
  kDbmsVertica = 11,
  kDbmsMySql = 12,
  kDbmsAttunity = 13,
  kDbmsOtherOdbc = 14,
};

// Authentication kinds: 0 undefined, 1 auto-detect, 2 DBMS, 3 operating system.
struct DatabaseConnectionParameters {
  std::string connectionName;
  std::string databaseName;  // data source, TNS alias or server name
  int32_t authenticationKind = 0;
  std::string userName;  // also the default schema of unqualified table names
  std::string password;  // scrambled; the DBMS connection unscrambles it at logon
  std::string clientIdentifier;
};

class DatabaseConnection {
 public:
  DatabaseConnection();
  // A new parameters record with copies of the six fields, and the connected flag, identifier
  // quote, environment, quota manager and character set fields of other.
  DatabaseConnection(const DatabaseConnection& other);
  DatabaseConnection& operator=(const DatabaseConnection&) = delete;
  virtual ~DatabaseConnection();

  // A new read statement; onFurtherConnection makes it run on a connection of its own, which it
  // owns. directRead asks for the Oracle reader of table blocks.
  virtual ReadSqlStatement* createStatementToRead(bool directRead, bool onFurtherConnection) = 0;
  // A new write statement; a non-zero load method asks for the DBMS's bulk loader, a table
  // disposition of 2 empties the table first.
  virtual WriteSqlStatement* createStatementToWrite(int32_t loadMethod,
                                                    int32_t tableDisposition) = 0;
  virtual CreateTableSqlStatement* createStatementToCreateTable() = 0;
  // A new column format for the DBMS data type text.
  virtual ColumnFormat* createColumnFormat(const std::string& dataTypeText) = 0;
  // The DBMS's column types: a new array (owned by the caller) and its count.
  virtual void getColumnTypeDescription(ColumnTypeDescription*& descriptions, int32_t& count) = 0;
  // The column a new table gets for a field of the value format.
  virtual void getColumnInformation(const std::string& columnName, const ValueFormat& format,
                                    int32_t option, ColumnInformation& column) = 0;
  virtual DbmsId getDbmsId() = 0;
  virtual std::string getCurrentSchema() = 0;
  virtual SchemaListSqlStatement* createSchemaListSqlStatement() = 0;
  virtual TableListForSchemaAndTableTypeSqlStatement*
  createTableListForSchemaAndTableTypeSqlStatement(const std::string& schema,
                                                    int32_t tableType) = 0;
  // Capability answers (the engine's option checks refuse with 2092, 2753, 2910, 2840, 2686).
  virtual bool supportsFastLoad() { return false; }
  virtual bool supportsAbortOnTableLoadError() = 0;
  virtual bool isAbortOnErrorMandatory() = 0;
  virtual bool supportsCommitInterval(int32_t kind) = 0;
  // The kinds the DBMS accepts and the one used for kind 0.
  virtual void getSupportedAuthenticationKinds(std::vector<int32_t>& kinds,
                                               int32_t& defaultKind) = 0;
  virtual bool supportsUpdatingExistingRows(bool first, bool second) { return false; }
  virtual bool supportsTruncate() { return true; }
  // Bind buffer slots: bytes of a length slot (0: rows carry no lengths) and of an indicator
  // slot, and the indicator value that means null.
  virtual int32_t getBindLengthSize() = 0;
  virtual int32_t getBindIndicatorSize() = 0;
  virtual int32_t getNullIndicatorValue() = 0;
  // A further, connected connection to the same database; requires this one to be connected.
  virtual DatabaseConnection* createConnection() = 0;
  // Whether schema and table names compare exactly; connections that do not answer stop.
  virtual bool isSchemaNameCaseSensitive();
  virtual bool isTableNameCaseSensitive();
  virtual bool isTrailingSemicolonForbidden() { return false; }
  // The SAP browsing statements; every other connection stops with an internal error.
  virtual FindFunctionsSqlStatement* createFindFunctionsSqlStatement() = 0;
  virtual ObjectTreeSqlStatement* createObjectTreeSqlStatement() = 0;
  virtual FunctionListForObjectSqlStatement* createFunctionListForObjectSqlStatement(
      ObjectDescription* object) = 0;
  virtual int32_t mapMessageNumber(int32_t number) { return number; }
  // Runs a query of one fixed-length result column and answers its values, trimmed of blanks
  // and tabs, in the list. Writes no message.
  virtual void queryTextColumn(const std::string& sqlText, std::vector<std::string>& values,
                               bool onFurtherConnection);
  // Logs on with the parameters and reports the authentication kind used.
  virtual void doConnect(int32_t& kind, MessageWriterInterface& writer) = 0;
  // Sets the DBMS-side connection settings and the character set fields; requires a connected
  // connection (RuntimeExceptionWithStatus otherwise).
  virtual void setConnectionAttributes(MessageWriterInterface& writer, int32_t kind);
  virtual std::string getDbmsName() = 0;
  virtual std::string getCurrentUser() = 0;
  virtual void disconnect() = 0;
  // Completes a function module's parameter tree (the SAP connection); nothing elsewhere.
  virtual void completeFunctionParameterProperties(MessageWriterInterface& writer,
                                                   const std::string& functionName,
                                                   FunctionModuleParameterProperties* tree) {}
  // The DBMS's column types, appended to the list.
  virtual void getColumnTypeDescription(std::vector<ColumnTypeDescription>& descriptions) = 0;

  // Connects once with copies of the parameters (a connected connection ignores the call):
  // kind 0 becomes the DBMS's default, an unsupported kind throws ExceptionWithStatus 2976 with
  // kind set to 0. On return kind is the kind used.
  void connect(const DatabaseConnectionParameters& parameters, int32_t& kind,
               MessageWriterInterface& writer);
  // Disconnects when connected; an exception leaves the connection connected.
  void disconnectIfConnected();
  bool isConnected() const { return connected_; }
  const std::string& getIdentifierQuote() const { return identifierQuote_; }
  std::string getConnectionName() const;
  std::string getDatabaseName() const;
  std::string getUserName() const;
  int32_t getAuthenticationKind() const;
  // The resource text of the parameters' authentication kind ("" outside 0-3).
  std::string getAuthenticationKindName() const;
  const std::string& getCharacterSetName() const { return characterSetName_; }
  int32_t getCharacterSetId() const { return characterSetId_; }
  int32_t getCharacterEncoding() const { return characterEncoding_; }
  DatabaseFastLoadQuotaManager* getFastLoadQuotaManager() const { return fastLoadQuotaManager_; }
  void setExecutionEnvironment(HalvornEngineExecutionEnvironment* environment) {
    executionEnvironment_ = environment;
  }
  HalvornEngineExecutionEnvironment* getExecutionEnvironment() const {
    return executionEnvironment_;
  }
  // True for kind 0, else whether the DBMS lists the kind.
  bool isAuthenticationKindSupported(int32_t kind);
  int32_t getDefaultAuthenticationKind();
  // The parameter tree of a function module, as properties owned by the caller.
  FunctionModuleParameterProperties* getFunctionParameterProperties(
      MessageWriterInterface& writer, const std::string& functionName);

 protected:
  // The parameters given to connect; null before.
  const DatabaseConnectionParameters* getParameters() const { return parameters_; }
  void setConnected(bool connected) { connected_ = connected; }
  void setIdentifierQuote(const std::string& quote) { identifierQuote_ = quote; }
  void setCharacterSet(const std::string& name, int32_t id, int32_t encoding) {
    characterSetName_ = name;
    characterSetId_ = id;
    characterEncoding_ = encoding;
  }
  void setFastLoadQuotaManager(DatabaseFastLoadQuotaManager* manager) {
    fastLoadQuotaManager_ = manager;
  }

 private:
  std::string identifierQuote_ = "\"";
  DatabaseConnectionParameters* parameters_ = nullptr;  // owned
  bool connected_ = false;
  DatabaseFastLoadQuotaManager* fastLoadQuotaManager_ = nullptr;  // the driver's
  std::string characterSetName_ = "UNKNOWN";
  int32_t characterSetId_ = -1;
  int32_t characterEncoding_ = 7;  // the locale's encoding
  HalvornEngineExecutionEnvironment* executionEnvironment_ = nullptr;  // not owned
};
