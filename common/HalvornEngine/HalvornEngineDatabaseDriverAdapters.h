// The engine's way into the database layer: a driver manager that finds the driver of an
// engine DBMS type, drivers that make connections and list data sources, and connections that
// connect with the task's parameters, create the task's database inputs and outputs, describe
// column types, tables and schemas and answer what the DBMS supports.
//
// Engine DBMS types map to the database layer's driver kinds: 0 DB2 -> 5, 1 ORACLE -> 0,
// 2 SYBASE -> 1, 3 ODBC -> 2, 4 TERADATA -> 6, 5 SAP -> 7. Every operation that answers ok
// catches the layer's status exceptions, hands them to the engine's notifier as
// HalvornEngineStatusMessages and answers false; what the adapters hand out belongs to the
// caller.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class DBDriverManager;
class DatabaseConnection;
class DatabaseDriver;
class ExceptionNotifier;
class ExceptionSubjectId;
class HalvornEngineDatabaseAccessParams;
class HalvornEngineDatabaseColumnDescription;
class HalvornEngineDatabaseColumnDescriptionArray;
class HalvornEngineDatabaseColumnTypeDescription;
class HalvornEngineDatabaseConnectionParams;
class HalvornEngineDatabaseDescriptionArray;
class HalvornEngineDatabaseDriverParams;
class HalvornEngineDatabaseFunctionDescription;
class HalvornEngineDatabaseFunctionParamDescription;
class HalvornEngineDatabaseInput;
class HalvornEngineDatabaseObjectDescription;
class HalvornEngineDatabaseOutput;
class HalvornEngineExecutionEnvironment;
class ValueFormat;

// A table the engine wants created: its name, its schema ("" for none) and its columns.
class HalvornEngineDatabaseTableDescription {
 public:
  virtual ~HalvornEngineDatabaseTableDescription() = default;
  virtual std::string getName() const = 0;
  virtual std::string getSchema() const = 0;
  virtual const HalvornEngineDatabaseColumnDescriptionArray* getColumnDescriptions() const = 0;
};

// An SQL text of the task and the subject its messages point at.
class HalvornEngineDatabaseSqlSource {
 public:
  virtual ~HalvornEngineDatabaseSqlSource() = default;
  virtual std::string getSqlText() const = 0;
  virtual ExceptionSubjectId* getSubjectID() const = 0;
};

class HalvornEngineDatabaseConnection {
 public:
  virtual ~HalvornEngineDatabaseConnection() = default;
  virtual bool connect(const HalvornEngineDatabaseConnectionParams* connectionParams,
                       ExceptionNotifier* notifier) = 0;
  // Also tells the authentication kind used.
  virtual bool connect(const HalvornEngineDatabaseConnectionParams* connectionParams,
                       int32_t* outAuthenticationKind, ExceptionNotifier* notifier) = 0;
  virtual bool createDatabaseInput(const HalvornEngineDatabaseAccessParams* accessParams,
                                   ExceptionNotifier* notifier,
                                   HalvornEngineDatabaseInput** outInput) = 0;
  virtual bool createDatabaseOutput(const HalvornEngineDatabaseAccessParams* accessParams,
                                    ExceptionNotifier* notifier,
                                    HalvornEngineDatabaseOutput** outOutput) = 0;
  // The CREATE TABLE text of the table; nothing is run.
  virtual bool getCreateTableSqlText(const HalvornEngineDatabaseTableDescription& table,
                                     ExceptionNotifier* notifier, std::string* outText) = 0;
  virtual bool createTable(const HalvornEngineDatabaseSqlSource& sqlSource,
                           ExceptionNotifier* notifier) = 0;
  // A new array of the DBMS's column type names (the caller deletes it with delete[]).
  virtual bool getColumnTypeNames(ExceptionNotifier* notifier, std::string** outNames,
                                  int32_t* outCount) = 0;
  // The column type of exactly that name (no case folding); false without a message when none.
  virtual bool getColumnTypeDescription(const std::string& typeName, ExceptionNotifier* notifier,
                                        HalvornEngineDatabaseColumnTypeDescription** out) = 0;
  // The column a new table gets for a field of the value format. Status exceptions pass.
  virtual bool getColumnDescription(const std::string& columnName, const ValueFormat& format,
                                    int32_t option,
                                    HalvornEngineDatabaseColumnDescription** out) = 0;
  virtual bool getDbmsId(int32_t* outId, ExceptionNotifier* notifier) = 0;
  virtual bool getSchemaNames(ExceptionNotifier* notifier,
                              std::vector<std::string>** outList) = 0;
  // "" when the query fails.
  virtual bool getCurrentSchema(ExceptionNotifier* notifier, std::string* outText) = 0;
  virtual bool getTableNames(ExceptionNotifier* notifier, const std::string& schema,
                             int32_t tableType, std::vector<std::string>** outList) = 0;
  // What the DBMS supports; the access record is the caller's and is not read here.
  virtual bool isFastLoadSupported(const void* access) = 0;
  virtual bool isAbortIfErrorSupported(const void* access) = 0;
  virtual bool isAbortIfErrorMandatory(const void* access) = 0;
  virtual bool isCommitModeSupported(int32_t commitMode) = 0;
  virtual void getSupportedAuthenticationKinds(std::vector<int32_t>* outKinds,
                                               int32_t* outDefault) = 0;
  virtual int32_t getAuthenticationKind() = 0;
  virtual std::string getAuthenticationKindName() = 0;
  // "" after a failure (reported).
  virtual std::string getCurrentUser(ExceptionNotifier* notifier) = 0;
  virtual bool isUpdateSupported(bool first, bool second) = 0;
  virtual bool isTruncateSupported() = 0;
  virtual void getDbmsName(std::string* outText) = 0;
  // An EncodingEnum value: 7 (the locale's) until the connection knows its character set.
  virtual int32_t getEncoding() = 0;
  virtual bool getFunctionDescriptions(
      ExceptionNotifier* notifier, const std::string& pattern,
      std::vector<HalvornEngineDatabaseFunctionDescription*>* outList) = 0;
  virtual bool getObjectDescriptions(ExceptionNotifier* notifier,
                                     HalvornEngineDatabaseObjectDescription** outRoot) = 0;
  virtual bool getSubFunctionDescriptions(
      ExceptionNotifier* notifier, const HalvornEngineDatabaseObjectDescription* object,
      std::vector<HalvornEngineDatabaseFunctionDescription*>* outList) = 0;
  virtual bool getFunctionParameterDescriptions(
      ExceptionNotifier* notifier, const HalvornEngineDatabaseFunctionDescription* function,
      HalvornEngineDatabaseFunctionParamDescription** outRoot) = 0;
};

class HalvornEngineDatabaseDriver {
 public:
  virtual ~HalvornEngineDatabaseDriver() = default;
  // A new, unconnected connection.
  virtual bool getDatabaseConnection(HalvornEngineDatabaseConnection** outConnection,
                                     ExceptionNotifier* notifier) = 0;
  // The data sources of the DBMS named by the text ("*": all of them).
  virtual bool getDataSourceNames(const std::string& dbms, ExceptionNotifier* notifier,
                                  HalvornEngineDatabaseDescriptionArray** outNames) = 0;
};

class HalvornEngineDatabaseDriverManager {
 public:
  virtual ~HalvornEngineDatabaseDriverManager() = default;
  // The driver of the DBMS type (a new adapter; the driver stays the manager's).
  virtual bool getDatabaseDriver(const HalvornEngineDatabaseDriverParams* driverParams,
                                 HalvornEngineDatabaseDriver** outDriver,
                                 const HalvornEngineDatabaseConnectionParams* connectionParams,
                                 ExceptionNotifier* notifier) = 0;
};

// ---------------------------------------------------------------------------------------------

// The driver kind of an engine DBMS type; another type is an internal error.
int32_t halvornengine_driver_kind(int32_t dbmsType);

class HalvornEngineDatabaseDriverManagerAdapter
    : public virtual HalvornEngineDatabaseDriverManager {
 public:
  // The run's environment is not owned. manager replaces the layer's driver manager (owned).
  explicit HalvornEngineDatabaseDriverManagerAdapter(
      HalvornEngineExecutionEnvironment* environment, DBDriverManager* manager = nullptr);
  // The drivers go before the libraries that back them (the driver manager's order).
  ~HalvornEngineDatabaseDriverManagerAdapter() override;
  HalvornEngineDatabaseDriverManagerAdapter(const HalvornEngineDatabaseDriverManagerAdapter&) =
      delete;
  HalvornEngineDatabaseDriverManagerAdapter& operator=(
      const HalvornEngineDatabaseDriverManagerAdapter&) = delete;

  bool getDatabaseDriver(const HalvornEngineDatabaseDriverParams* driverParams,
                         HalvornEngineDatabaseDriver** outDriver,
                         const HalvornEngineDatabaseConnectionParams* connectionParams,
                         ExceptionNotifier* notifier) override;

 private:
  std::unique_ptr<DBDriverManager> driverManager_;
  HalvornEngineExecutionEnvironment* environment_;  // not owned
};

class HalvornEngineDatabaseDriverAdapter : public virtual HalvornEngineDatabaseDriver {
 public:
  // A null driver throws 1326. Neither is owned.
  HalvornEngineDatabaseDriverAdapter(DatabaseDriver* driverPtr,
                                     HalvornEngineExecutionEnvironment* environment);
  bool getDatabaseConnection(HalvornEngineDatabaseConnection** outConnection,
                             ExceptionNotifier* notifier) override;
  bool getDataSourceNames(const std::string& dbms, ExceptionNotifier* notifier,
                          HalvornEngineDatabaseDescriptionArray** outNames) override;

 private:
  DatabaseDriver* driver_;                          // the driver manager's
  HalvornEngineExecutionEnvironment* environment_;  // not owned
};

class HalvornEngineDatabaseConnectionAdapter : public virtual HalvornEngineDatabaseConnection {
 public:
  // Takes ownership of the connection and hands it the environment.
  HalvornEngineDatabaseConnectionAdapter(DatabaseConnection* connection,
                                         HalvornEngineExecutionEnvironment* environment);
  // Deletes the connection, which disconnects.
  ~HalvornEngineDatabaseConnectionAdapter() override;
  HalvornEngineDatabaseConnectionAdapter(const HalvornEngineDatabaseConnectionAdapter&) = delete;
  HalvornEngineDatabaseConnectionAdapter& operator=(const HalvornEngineDatabaseConnectionAdapter&) =
      delete;

  bool connect(const HalvornEngineDatabaseConnectionParams* connectionParams,
               ExceptionNotifier* notifier) override;
  bool connect(const HalvornEngineDatabaseConnectionParams* connectionParams,
               int32_t* outAuthenticationKind, ExceptionNotifier* notifier) override;
  bool createDatabaseInput(const HalvornEngineDatabaseAccessParams* accessParams,
                           ExceptionNotifier* notifier,
                           HalvornEngineDatabaseInput** outInput) override;
  bool createDatabaseOutput(const HalvornEngineDatabaseAccessParams* accessParams,
                            ExceptionNotifier* notifier,
                            HalvornEngineDatabaseOutput** outOutput) override;
  bool getCreateTableSqlText(const HalvornEngineDatabaseTableDescription& table,
                             ExceptionNotifier* notifier, std::string* outText) override;
  bool createTable(const HalvornEngineDatabaseSqlSource& sqlSource,
                   ExceptionNotifier* notifier) override;
  bool getColumnTypeNames(ExceptionNotifier* notifier, std::string** outNames,
                          int32_t* outCount) override;
  bool getColumnTypeDescription(const std::string& typeName, ExceptionNotifier* notifier,
                                HalvornEngineDatabaseColumnTypeDescription** out) override;
  bool getColumnDescription(const std::string& columnName, const ValueFormat& format,
                            int32_t option, HalvornEngineDatabaseColumnDescription** out) override;
  bool getDbmsId(int32_t* outId, ExceptionNotifier* notifier) override;
  bool getSchemaNames(ExceptionNotifier* notifier, std::vector<std::string>** outList) override;
  bool getCurrentSchema(ExceptionNotifier* notifier, std::string* outText) override;
  bool getTableNames(ExceptionNotifier* notifier, const std::string& schema, int32_t tableType,
                     std::vector<std::string>** outList) override;
  bool isFastLoadSupported(const void* access) override;
  bool isAbortIfErrorSupported(const void* access) override;
  bool isAbortIfErrorMandatory(const void* access) override;
  bool isCommitModeSupported(int32_t commitMode) override;
  void getSupportedAuthenticationKinds(std::vector<int32_t>* outKinds,
                                       int32_t* outDefault) override;
  int32_t getAuthenticationKind() override;
  std::string getAuthenticationKindName() override;
  std::string getCurrentUser(ExceptionNotifier* notifier) override;
  bool isUpdateSupported(bool first, bool second) override;
  bool isTruncateSupported() override;
  void getDbmsName(std::string* outText) override;
  int32_t getEncoding() override;
  bool getFunctionDescriptions(ExceptionNotifier* notifier, const std::string& pattern,
                               std::vector<HalvornEngineDatabaseFunctionDescription*>* outList)
      override;
  bool getObjectDescriptions(ExceptionNotifier* notifier,
                             HalvornEngineDatabaseObjectDescription** outRoot) override;
  bool getSubFunctionDescriptions(
      ExceptionNotifier* notifier, const HalvornEngineDatabaseObjectDescription* object,
      std::vector<HalvornEngineDatabaseFunctionDescription*>* outList) override;
  bool getFunctionParameterDescriptions(
      ExceptionNotifier* notifier, const HalvornEngineDatabaseFunctionDescription* function,
      HalvornEngineDatabaseFunctionParamDescription** outRoot) override;

  DatabaseConnection* getDatabaseConnection() const { return connection_; }

 private:
  DatabaseConnection* connection_;  // owned
};
