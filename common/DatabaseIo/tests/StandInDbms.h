// A stand-in DBMS for the database layer's tests: drivers, a connection and statements over
// in-memory results, column types named like a small SQL dialect, and bind field information
// that binds a column in its own value format. It implements what the DBMS layers implement,
// as plainly as the tests need, so that the DBMS-neutral base is tested on its own and the
// statement tests of later stages can run over it.
//
// Column types (name: value type; attributes):
//   CHAR(), VARCHAR(), VARCHAR2(): 1 character; length
//   NUMBER(): 2 number; precision and scale        INTEGER: 2 number; none
//   DATE: 3 date and time; length                   BITS(): 4 bit; length
//   RAW(): 5 raw; length                            BLOB: 6 large object; no value format
//   TIMESTAMP () WITH TIME ZONE: 3; precision        UNSUPPORTED: 0 not supported; length
// Profiles give the bind slots and answers of the DBMS connections of the Parts (Oracle,
// Sybase, SAP, Teradata, ODBC).
#pragma once

#include <cstdint>
#include <atomic>
#include <functional>
#include <memory>
#include <set>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/DatabaseIo/BindFieldInformation.h"
#include "common/DatabaseIo/ColumnFormat.h"
#include "common/DatabaseIo/CreateTableSqlStatement.h"
#include "common/DatabaseIo/DBDriverManager.h"
#include "common/DatabaseIo/DatabaseConnection.h"
#include "common/DatabaseIo/DatabaseDataType.h"
#include "common/DatabaseIo/DatabaseDriver.h"
#include "common/DatabaseIo/ODBC/OdbcDatabaseDriver.h"
#include "common/DatabaseIo/PartitionedReadSqlStatement.h"
#include "common/DatabaseIo/ReadSqlStatement.h"
#include "common/DatabaseIo/SchemaListSqlStatement.h"
#include "common/DatabaseIo/TableListForSchemaAndTableTypeSqlStatement.h"
#include "common/DatabaseIo/WriteSqlStatement.h"
#include "common/DatabaseIo/RecordLayout.h"
#include "common/MessageFormatting/MessageWriterInterface.h"
#include "common/MessageFormatting/StatusMessage.h"
#include "common/HalvornEngine/HalvornEngineInterfaces.h"
#include "common/StageController/StageBuffer.h"

namespace standin {

// One message as a writer received it.
struct WrittenMessage {
  int id;
  std::vector<std::string> arguments;
  int severity;
  double secondsSinceStart;  // since the writer was made
};

// Keeps what it is told, from any thread.
class RecordingMessageWriter : public MessageWriterInterface {
 public:
  RecordingMessageWriter();
  void writeMessage(const StatusMessage& message) override;
  std::vector<WrittenMessage> messages();
  // Waits up to seconds for a message of the number; true when one came.
  bool waitFor(int id, double seconds);

 private:
  std::mutex mutex_;
  std::vector<WrittenMessage> messages_;
  double start_;
};

class DataType : public DatabaseDataType {
 public:
  // attributesKnown false: the type answers no attribute until revealAttributes.
  explicit DataType(const std::string& name, bool attributesKnown = true);
  void revealAttributes();
  Cloneable* clone() const override { return new DataType(*this); }
  bool hasLength() const override { return hasLength_; }
  bool hasScale() const override { return hasScale_; }
  bool hasPrecision() const override { return hasPrecision_; }
  int32_t getValueType() const { return valueType_; }

 private:
  bool hasLength_ = false;
  bool hasPrecision_ = false;
  bool hasScale_ = false;
  int32_t valueType_ = 0;
};

class ColumnFormatOf : public ColumnFormat {
 public:
  // A column of the named type; locale tells whether its characters travel in the locale's
  // encoding.
  ColumnFormatOf(const std::string& typeName, int32_t length, int32_t precision, int32_t scale,
                 bool locale = false);
  // A format as the connection makes one from a type text: no length, precision or scale set.
  explicit ColumnFormatOf(const std::string& typeName);
  Cloneable* clone() const override { return new ColumnFormatOf(*this); }
  int32_t getValueType() const override;
  bool usesLocaleEncoding() const override { return locale_; }
  // How often createValueFormat was asked.
  int32_t createCalls() const { return createCalls_; }

 protected:
  ValueFormat* createValueFormat() override;

 private:
  bool locale_;
  int32_t createCalls_ = 0;
};

enum class Profile { Oracle, Sybase, Sap, Teradata, Odbc };

// A value of a result row that stands for NULL.
extern const char kNull[];

// A query's result: its columns (name, length, nullable, type text) and rows of texts (kNull
// for a null value). Instead of rows of texts a result may give packedRows rows cut from a block
// of packed values (each column's length bytes one after another, packedCycle rows of them,
// repeated), for reads of many rows without a text per value.
struct Result {
  struct Column {
    std::string name;
    int32_t length;
    bool nullable;
    std::string type = "VARCHAR()";
  };
  std::vector<Column> columns;
  std::vector<std::vector<std::string>> rows;
  const unsigned char* packed = nullptr;
  size_t packedCycle = 0;
  size_t packedRows = 0;
  // The fetch (from 1) that throws ExceptionWithStatus 9996; 0: none.
  int32_t failingFetch = 0;
  // Milliseconds each fetch waits first.
  int32_t fetchDelay = 0;
  size_t rowCount() const { return packed != nullptr ? packedRows : rows.size(); }
};

class Connection;

// The row-wise bind buffer of the stand-in: slots of the connection's profile, no large objects
// outside the rows.
class RowBuffer : public RowWiseBindBuffer {
 public:
  // An ODBC client's row holds one slot a column for the length or the null indicator, as the
  // ODBC layer's own buffer does; the other profiles hold the two apart.
  explicit RowBuffer(bool sharedSlots = false) : sharedSlots_(sharedSlots) {}
  bool sharesLengthsWithIndicators() const override { return sharedSlots_; }
  bool getLargeObjectLocation(int32_t, int32_t, void*&, int32_t&) override { return false; }
  // The first rows whose length and indicator slots hold a packed row's (every value present
  // and as long as its slot), as the statement's fetches left them: only the fetches write
  // into the buffer, so a later fetch of packed rows need not write them again.
  int32_t packedSlotRows = 0;

 private:
  bool sharedSlots_;
};

// Reads one result of the connection's in-memory results by the SQL text it was given (as
// prepared): the describe gives one column per result column, each fetch fills the bind buffer's
// rows. Unless the connection says otherwise, a statement without a layout gets one of fixed
// character fields with a 1-byte null indicator (before the value) for nullable columns, as a
// DBMS layer that supplies its indicator formats does.
class ReadStatement : public virtual ReadSqlStatement {
 public:
  ReadStatement(Connection* connection, bool ownsConnection);
  ~ReadStatement() override;
  const ColumnList& completeColumnDescriptions(MessageWriterInterface& writer) override {
    return m_columnDescriptions;
  }
  BindFieldInformation* newBindFieldInformation() override;
  bool isBindingPending() override { return false; }
  bool getEstimatedRowCount(int64_t& rows, MessageWriterInterface& writer) override;
  void closeHandle() override { ++closes_; }
  BindBuffer* newBindBuffer() override;
  int32_t getLimit() const { return getExpectedRecordCount(); }
  int32_t closes() const { return closes_; }
  int32_t fetches() const { return fetches_; }

 protected:
  void doExecute(MessageWriterInterface& writer) override;
  void doDescribeColumns(MessageWriterInterface& writer) override;
  bool fetchIntoBindBuffer(BindBuffer* buffer, MessageWriterInterface& writer) override;
  const Result* findResult() const;

  Connection* standIn_;

 private:
  const Result* result_ = nullptr;
  size_t nextRow_ = 0;
  int32_t closes_ = 0;
  int32_t fetches_ = 0;
  std::vector<int32_t> dataLengths_;  // of the bound columns, taken at the first fetch
};

// Reads a table partition by partition: the partitions are the texts the connection lists for
// the table's SQL text; each partition statement runs one of them on a further connection.
class PartitionedStatement : public PartitionedReadSqlStatement, public ReadStatement {
 public:
  PartitionedStatement(Connection* connection, bool ownsConnection)
      : ReadStatement(connection, ownsConnection) {}
  std::string getPartitionName(int32_t partition) override;
  int32_t getPartitionCount(MessageWriterInterface& writer) override;
  ReadSqlStatement* createPartitionStatement(int32_t partition,
                                             MessageWriterInterface& writer) override;

 protected:
  void doExecute(MessageWriterInterface& writer) override;
};

// Writes records into the connection's tables: rows bound are the records themselves, values
// longer than a column's limit are cut (result 257) and reported. Commits, rollbacks and
// truncations are recorded as texts on the connection.
class WriteStatement : public WriteSqlStatement {
 public:
  WriteStatement(Connection* connection, int32_t disposition);
  BindFieldInformation* newBindFieldInformation() override;
  bool isBindingPending() override { return false; }
  bool getEstimatedRowCount(int64_t&, MessageWriterInterface&) override { return false; }
  void closeHandle() override {}
  BindBuffer* newBindBuffer() override;
  void prepareStatement() override {}
  std::string buildInsertText(const std::string& tableName,
                              const std::vector<std::string>& columnNames) override;
  std::string buildUpsertText(const std::vector<std::string>& updateColumns,
                              const std::vector<std::string>& insertColumns) override;
  void findKeyColumns(MessageWriterInterface& writer) override;
  void truncateTable(MessageWriterInterface& writer) override;
  bool setAutoCommit(bool on) override;
  void commit() override;
  void rollback() override;
  void bindRecords(const unsigned char* data, uint32_t length, uint32_t& consumed,
                   void*& boundData, uint32_t& rowsBound, MessageWriterInterface& writer) override;
  uint64_t executeRows(void* boundData, uint32_t first, uint32_t end, const unsigned char* data,
                       uint32_t length, MessageWriterInterface& writer) override;
  // The chunks executeRows was given, as row counts.
  const std::vector<uint32_t>& chunks() const { return chunks_; }

 protected:
  void doExecute(MessageWriterInterface& writer) override;

 private:
  Connection* standIn_;
  std::vector<uint32_t> chunks_;
  int32_t executions_ = 0;
};

class SchemaListStatement : public SchemaListSqlStatement {
 public:
  SchemaListStatement(Connection* connection, const std::vector<std::string>& candidates);
};

class TableListStatement : public TableListForSchemaAndTableTypeSqlStatement {
 public:
  TableListStatement(Connection* connection, const std::string& schema, int32_t tableType,
                     const std::vector<std::string>& candidates);
};

class CreateTableStatement : public CreateTableSqlStatement {
 public:
  explicit CreateTableStatement(Connection* connection);

 protected:
  // Records the text as run on the connection.
  void doExecute(MessageWriterInterface& writer) override;
};

// A statement whose work is one blocking call, watched by the timer as the Oracle write
// statement watches its write; its blocked report is message 3122 with the table name.
class BlockingStatement : public SimpleSqlStatement {
 public:
  BlockingStatement(Connection* connection, const std::string& tableName,
                    std::function<void()> call);
  int32_t runs() const { return runs_; }
  // Makes the next runs throw ExceptionWithStatus (message 9999) before the call.
  void failNextRuns(int32_t count) { failures_ = count; }

 protected:
  void doExecute(MessageWriterInterface& writer) override;
  void reportBlockedOperation(MessageWriterInterface& writer) override;

 private:
  std::string tableName_;
  std::function<void()> call_;
  int32_t runs_ = 0;
  int32_t failures_ = 0;
};

class Connection : public DatabaseConnection {
 public:
  explicit Connection(Profile profile);
  Connection(const Connection& other) = default;
  ~Connection() override { disconnectIfConnected(); }

  ReadSqlStatement* createStatementToRead(bool directRead, bool onFurtherConnection) override;
  WriteSqlStatement* createStatementToWrite(int32_t loadMethod, int32_t disposition) override;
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
  bool supportsAbortOnTableLoadError() override { return true; }
  bool isAbortOnErrorMandatory() override { return profile_ == Profile::Teradata; }
  bool supportsCommitInterval(int32_t kind) override { return true; }
  void getSupportedAuthenticationKinds(std::vector<int32_t>& kinds,
                                       int32_t& defaultKind) override;
  int32_t getBindLengthSize() override;
  int32_t getBindIndicatorSize() override;
  int32_t getNullIndicatorValue() override;
  DatabaseConnection* createConnection() override;
  FindFunctionsSqlStatement* createFindFunctionsSqlStatement() override;
  ObjectTreeSqlStatement* createObjectTreeSqlStatement() override;
  FunctionListForObjectSqlStatement* createFunctionListForObjectSqlStatement(
      ObjectDescription* object) override;
  void doConnect(int32_t& kind, MessageWriterInterface& writer) override;
  void setConnectionAttributes(MessageWriterInterface& writer, int32_t kind) override;
  std::string getDbmsName() override;
  std::string getCurrentUser() override { return getUserName(); }
  void disconnect() override { ++disconnects_; }

  // The in-memory results, by SQL text (shared by further connections).
  std::map<std::string, Result>& results() { return *results_; }
  // The texts run by statements of this connection and its further connections.
  std::vector<std::string>& executed() { return *executed_; }
  // Adds a text to executed(), from any thread.
  void recordExecuted(const std::string& text) {
    std::lock_guard<std::mutex> guard(scripts_->executedMutex);
    executed_->push_back(text);
  }
  int32_t connects() const { return connects_; }
  int32_t disconnects() const { return disconnects_; }
  // The next logon fails with ExceptionWithStatus (message 9998).
  void failNextLogon() { failLogon_ = true; }
  // A character set the DBMS side reports at logon.
  void setReportedCharacterSet(const std::string& name, int32_t id) {
    reportedCharacterSet_ = name;
    reportedCharacterSetId_ = id;
  }
  Profile getProfile() const { return profile_; }

  // What the statements of the tests need of the DBMS, shared with further connections.
  struct Scripts {
    // Partition texts of a partitioned table's SQL text.
    std::map<std::string, std::vector<std::string>> partitions;
    // Key columns and rows written per table name; a value limit per column name.
    std::map<std::string, std::vector<std::string>> keyColumns;
    std::map<std::string, std::vector<std::vector<std::string>>> tables;
    std::map<std::string, size_t> valueLimits;
    std::vector<std::string> schemaTexts;
    std::vector<std::string> tableTexts;
    // The execution (from 1) of written rows that throws ExceptionWithStatus 9995; 0: none.
    int32_t failingExecution = 0;
    // Statements made partitioned when their text has partitions.
    bool partitionedReads = false;
    // Whether statements without a layout get indicator formats for nullable columns.
    bool indicatorFormats = true;
    // Whether the connection commits by itself when asked to.
    bool autoCommitAvailable = true;
    // Rows per binding buffer at most, whatever the binding-buffer size allows.
    int32_t maximumRows = 10000;
    // Partition statements running now, at most so far, and their starts and ends in order.
    std::atomic<int32_t> running{0};
    std::atomic<int32_t> mostRunning{0};
    std::mutex eventsMutex;
    std::mutex executedMutex;
    std::mutex tablesMutex;  // guards tables
    std::vector<std::string> events;
    // Rows of each fetch, in order.
    std::vector<int32_t> fetchedRows;
    // Milliseconds a partition statement waits before its first fetch.
    int32_t partitionDelay = 0;
  };
  Scripts& scripts() { return *scripts_; }
  // Whether schema and table names compare exactly; unset: the base's answer.
  void setNamesCaseSensitive(bool sensitive) {
    caseRuleSet_ = true;
    caseSensitive_ = sensitive;
  }
  bool isSchemaNameCaseSensitive() override {
    return caseRuleSet_ ? caseSensitive_ : DatabaseConnection::isSchemaNameCaseSensitive();
  }
  bool isTableNameCaseSensitive() override {
    return caseRuleSet_ ? caseSensitive_ : DatabaseConnection::isTableNameCaseSensitive();
  }
  bool isTrailingSemicolonForbidden() override { return semicolonForbidden_; }
  void setTrailingSemicolonForbidden(bool forbidden) { semicolonForbidden_ = forbidden; }
  // The current-schema query fails with ExceptionWithStatus 9994.
  void failCurrentSchema() { currentSchemaFails_ = true; }

 private:
  Profile profile_;
  std::shared_ptr<Scripts> scripts_;
  bool caseRuleSet_ = false;
  bool caseSensitive_ = true;
  bool semicolonForbidden_ = false;
  bool currentSchemaFails_ = false;
  std::shared_ptr<std::map<std::string, Result>> results_;
  std::shared_ptr<std::vector<std::string>> executed_;
  int32_t connects_ = 0;
  int32_t disconnects_ = 0;
  bool failLogon_ = false;
  std::string reportedCharacterSet_ = "UNKNOWN";
  int32_t reportedCharacterSetId_ = -1;
};

// Binds each column in its own value format (a column not described: the field's format).
class BindField : public BindFieldInformation {
 public:
  using BindFieldInformation::BindFieldInformation;
  int32_t getAlignment() const override { return alignment_; }
  void setAlignment(int32_t alignment) { alignment_ = alignment; }

 protected:
  bool findBindFormatBySpecificScheme(const ValueFormat& fieldFormat, ColumnFormat& columnFormat,
                                      int32_t& typeCode, int32_t& length) override {
    return false;
  }
  void mapColumnFormat(const ValueFormat& fieldFormat, ColumnFormat& columnFormat,
                       ValueFormat*& bindFormat, int32_t& typeCode, int32_t& length) override;
  void mapFieldFormat(const ValueFormat& fieldFormat, ValueFormat*& bindFormat,
                      int32_t& typeCode, int32_t& length) override;

 private:
  int32_t alignment_ = 0;
};

// Keeps the wrapper object its factory answered; releases it when it is deleted.
class Driver : public DatabaseDriver {
 public:
  explicit Driver(int32_t kind) : kind_(kind) {}
  ~Driver() override;
  void setServiceWrapper(ServiceWrapperGetEntryPoint getEntry,
                         ServiceWrapperDeleteEntryPoint deleteEntry) override;
  DatabaseConnection* createConnection() override;
  DatabaseDriverInformation* createDatabaseDriverInformation() override;
  int32_t getKind() const { return kind_; }
  void* getWrapperObject() const { return wrapperObject_; }
  ServiceWrapperDeleteEntryPoint getDeleteEntryPoint() const { return deleteEntry_; }

 protected:
  void fillDataSourceNames(std::vector<std::string>& names) override;

 private:
  int32_t kind_;
  void* wrapperObject_ = nullptr;
  ServiceWrapperDeleteEntryPoint deleteEntry_ = nullptr;
};

// An ODBC data-source list: data source -> key -> value.
using DataSources = std::map<std::string, std::map<std::string, std::string>>;

class OdbcDriver : public OdbcDatabaseDriver {
 public:
  OdbcDriver(int32_t kind, const DataSources* dataSources)
      : OdbcDatabaseDriver(kind), dataSources_(dataSources) {}
  ~OdbcDriver() override;
  void setServiceWrapper(ServiceWrapperGetEntryPoint getEntry,
                         ServiceWrapperDeleteEntryPoint deleteEntry) override;
  DatabaseConnection* createConnection() override { return new Connection(Profile::Odbc); }
  void* getWrapperObject() const { return wrapperObject_; }

 protected:
  bool findDataSourceKey(const std::string& dataSource, const std::string& key, bool& found,
                         std::string& value) override;
  void fillDataSourceNames(std::vector<std::string>& names) override;

 private:
  const DataSources* dataSources_;
  void* wrapperObject_ = nullptr;
  ServiceWrapperDeleteEntryPoint deleteEntry_ = nullptr;
};

// Makes the stand-in drivers: kinds 2-5 are ODBC drivers over the manager's data sources.
class DriverManager : public DBDriverManager {
 public:
  DataSources& dataSources() { return dataSources_; }

 protected:
  DatabaseDriver* createDriver(int32_t kind,
                               HalvornEngineExecutionEnvironment* environment) override;

 private:
  DataSources dataSources_;
};

// The stage buffers a read fills and a consumer thread that empties them, keeping a copy of
// each filled buffer's bytes in the order they came.
class StageBuffers {
 public:
  StageBuffers(int32_t count, uint32_t size);
  ~StageBuffers();
  StageBufferManager* manager() { return manager_.get(); }
  // Starts the consumer; with cancelAfter >= 0 it cancels the manager after that many buffers.
  void startConsumer(int32_t cancelAfter = -1);
  // Waits for the consumer: it stops after a buffer marked last or when nothing comes any more.
  void join();
  // The filled buffers' bytes, in order, and whether one was marked last (and how many).
  std::vector<std::vector<unsigned char>> filled;
  int32_t lastMarks = 0;
  bool lastWasLast = false;

 private:
  std::unique_ptr<StageBufferManager> manager_;
  std::thread consumer_;
};

// Splits the bytes of filled buffers into records of a fixed length.
std::vector<std::string> fixedRecords(const std::vector<std::vector<unsigned char>>& buffers,
                                      size_t recordLength);

// A controller of the tests that only counts the requests to abort.
class AbortCounter : public HalvornEngineExecutionController {
 public:
  void requestAbort() override { ++aborts; }
  bool addDataManipulatingProcess(HalvornEngineDataManipulatingProcess*,
                                  HalvornEngineDataProducingStageId**,
                                  HalvornEngineDataConsumingStageId**,
                                  ExceptionNotifier*) override {
    return false;
  }
  bool addDataProducingProcess(HalvornEngineDataProducingProcess*,
                               HalvornEngineDataProducingStageId**, ExceptionNotifier*) override {
    return false;
  }
  bool addDataConsumingProcess(HalvornEngineDataConsumingProcess*,
                               HalvornEngineDataConsumingStageId**, ExceptionNotifier*) override {
    return false;
  }
  bool addDatabaseOutput(HalvornEngineDatabaseOutput*, HalvornEngineDataConsumingStageId**,
                         ExceptionNotifier*) override {
    return false;
  }
  bool addDatabaseInput(HalvornEngineDatabaseInput*, HalvornEngineDataProducingStageId**,
                        ExceptionNotifier*) override {
    return false;
  }
  bool LinkStagesUsingBufferManager(HalvornEngineDataProducingStageId*, int32_t,
                                    HalvornEngineDataConsumingStageId*, int32_t,
                                    ExceptionNotifier*) override {
    return false;
  }
  bool runApplication(ExceptionNotifier*) override { return false; }
  bool waitForCompletion(int32_t, bool*) override { return false; }
  void getDataProducingStageStatistics(HalvornEngineDataProducingStageId*,
                                       StageStatistics*) override {}
  void getDataConsumingStageStatistics(HalvornEngineDataConsumingStageId*,
                                       StageStatistics*) override {}
  std::atomic<int32_t> aborts{0};
};

// A run's environment with an activity scheduler of four workers a kind and the abort counter.
class RunEnvironment {
 public:
  RunEnvironment();
  HalvornEngineExecutionEnvironment* get() { return &environment_; }
  AbortCounter controller;

 private:
  HalvornEngineExecutionEnvironmentAdapter environment_;
};

}  // namespace standin
