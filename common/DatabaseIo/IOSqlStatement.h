// The common part of every statement that moves rows between a table or query and memory: the
// table name, the column names or the SQL text that name the data, the engine-side record
// layout, one bind field information per bound column, and the buffers the rows travel in
// (plain byte buffers, or three bind buffers handed around by a BindBufferManager). It also
// locates a record of a buffer of stage records and extracts it for a message.
//
// IOSqlStatement derives virtually from SqlStatement; the read and write statements derive
// virtually from it, so every concrete statement has exactly one IOSqlStatement part, made by
// the most-derived class. Set-up order: one text source (table, columns or SQL text), optional
// settings, execute (which describes, binds and makes the buffers), data transfer, finish,
// close.
//
// The statement is driven by one thread; only its BindBufferManager is shared with the
// activities that fill or empty its bind buffers, and m_finished may be set by them.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "common/DatabaseIo/BindBuffer.h"
#include "common/DatabaseIo/FieldInformation.h"
#include "common/DatabaseIo/RecordLayout.h"
#include "common/DatabaseIo/SqlStatement.h"
#include "common/DatabaseIo/ThreadsafeBufferManager.h"

class BindBufferManager;
struct NewFieldValue;
class ColumnInformation;
class ColumnList;
class DataBuffer;
class FieldInformation;
class FunctionModuleParameterInfo;
class FunctionModuleParameterInfoTree;
class RecordDescriptor;
class StatusMessage;
class TableID;
class WorkBuffer;

// The bytes of the incomplete last row of a variable-length bind buffer, kept between two
// buffers by the read statement; the bind buffer reader fills and empties it.
class CarryOverStore {
 public:
  CarryOverStore() = default;
  CarryOverStore(const CarryOverStore&) = delete;
  CarryOverStore& operator=(const CarryOverStore&) = delete;
  ~CarryOverStore() { delete[] m_bytes; }
  // Keeps a copy of n bytes in place of what was kept.
  void store(const unsigned char* bytes, uint32_t n);
  // Copies the kept bytes to destination.
  void copyTo(unsigned char* destination) const;
  uint32_t getLength() const { return m_length; }

 private:
  unsigned char* m_bytes = nullptr;  // owned
  uint32_t m_length = 0;
};

// The stage buffers a read statement fills and its consumer empties.
using StageBufferManager = ThreadsafeBufferManager<DataBuffer>;

class IOSqlStatement : public virtual SqlStatement {
 public:
  IOSqlStatement();
  // Deletes the bind field information, the plain buffers and the bind buffer manager; not the
  // record descriptor or the stage buffer manager.
  ~IOSqlStatement() override;

  // Text sources; the read and write statements build their select or insert text from them.
  virtual void setTableName(const std::string& tableName);
  virtual void setTableNameAndColumns(const std::string& tableName,
                                      const std::vector<std::string>& columnNames);
  // Only write statements take update and insert lists; the base stops with an internal error.
  virtual void setTableNameAndColumnLists(const std::string& tableName,
                                          const std::vector<std::string>& columnNames,
                                          const std::vector<std::string>& updateColumns,
                                          const std::vector<std::string>& insertColumns,
                                          MessageWriterInterface& writer);
  // Keeps the text, and prepares it by the connection's final-semicolon rule.
  virtual void setSqlText(const std::string& sqlText);
  virtual void setFunctionName(const std::string& name) { m_functionName = name; }
  // Copies the fields and clones the layout's default extract format controller.
  virtual void setRecordLayout(const RecordLayout& layout) { m_recordLayout = layout; }
  // Slots kept in the operation order; no statement does anything in them.
  virtual void emptyHook1() {}
  virtual void emptyHook2() {}
  // DBMS-specific settings of a source or target; the base ignores them.
  virtual void setDbmsSettings(const void* settings) {}
  // A new bind field information of the DBMS.
  virtual BindFieldInformation* newBindFieldInformation() = 0;
  virtual bool isBindingPending() = 0;
  // The DBMS catalogue's row count of the table; true when one was had.
  virtual bool getEstimatedRowCount(int64_t& rows, MessageWriterInterface& writer) = 0;
  // Sizes of the stage buffers: bytes per buffer, record area bytes, record length; answers
  // the record area bytes.
  virtual uint32_t getBufferSizes(uint32_t& bufferBytes, uint32_t& recordAreaBytes,
                                  uint32_t& recordLength, uint32_t& first, uint32_t& second) = 0;
  // Cancels the bind buffer manager (every waiter returns), then marks the statement finished.
  virtual void finish(int32_t value);
  // Releases the DBMS statement handle.
  virtual void closeHandle() = 0;
  // Makes one bind field information per column, in column order (entry 0 stays null); a
  // column count that differs from the layout's field count throws 2072.
  virtual void createBindFieldInformation(const ColumnList& columns,
                                          MessageWriterInterface& writer);
  // Passes field, column and the statement's settings to the bind field information; true when
  // a bind format was found.
  virtual bool initialiseBindFieldInformation(const FieldInformation& field,
                                              const ColumnInformation& column,
                                              BindFieldInformation& bindField) = 0;
  virtual void afterBindFieldInformation() {}
  virtual void beforeBindFieldInformation() {}
  virtual bool needsEightByteAlignment() { return false; }
  // The data area of the buffer to fill: the plain buffer, or an empty bind buffer taken from
  // the manager (null once the manager was cancelled).
  virtual unsigned char* getNextBuffer();
  // Splits the table name into schema (the user name when none is given) and table, with the
  // connection's case rules.
  virtual void splitTableName(std::string& schema, bool& schemaCaseSensitive, std::string& table,
                              bool& tableCaseSensitive, MessageWriterInterface& writer);
  // A new bind buffer of the DBMS.
  virtual BindBuffer* newBindBuffer() = 0;

  // Function-module calls: the module's name, the parameter path of each field of the
  // parameter-value record (copied, with a clone of the record, when check is set) and the
  // outputs asked for.
  void setFunctionCall(const std::string& functionName,
                       const std::vector<std::vector<std::string>>& parameterPaths,
                       const std::vector<FieldInformation>& parameterFields,
                       const RecordDescriptor* parameterValues, void* context,
                       const std::vector<std::string>& requestedOutputs, bool check);
  // Checks the fields against the parameter tree (may be null): every finding (2760, 2761,
  // 2762, 2870, 2872, 2919, 2921, 2922) in one ExceptionWithStatus.
  virtual void checkFunctionParameters(FunctionModuleParameterInfoTree* parameterTree);
  // One bind field per parameter field, at its parameter's index; nothing without a tree.
  virtual void bindFunctionParameters(FunctionModuleParameterInfoTree* parameterTree,
                                      MessageWriterInterface& writer);
  const std::vector<std::string>& getRequestedOutputs() const { return m_requestedOutputs; }
  const BindFieldList& getParameterBindFieldInformation() const {
    return m_parameterBindFieldInformation;
  }
  RecordDescriptor* getParameterValues() const { return m_parameterValues; }
  void* getParameterContext() const { return m_parameterContext; }

  const std::string& getTableName() const { return m_tableName; }
  const std::string& getSqlText() const { return m_sqlText; }
  const std::string& getPreparedSqlText() const { return m_preparedSqlText; }
  const std::string& getTableNameForMessages() const { return m_displayName; }
  void setTableNameForMessages(const std::string& text) { m_displayName = text; }
  const std::vector<std::string>& getColumnNames() const { return m_columnNames; }
  const RecordLayout& getRecordLayout() const { return m_recordLayout; }
  RecordDescriptor* getRecordDescriptor() const { return m_recordDescriptor; }
  const std::string& getFunctionName() const { return m_functionName; }
  // The number of the task's source or target the statement reads or writes.
  void setSourceOrTargetNumber(int32_t number) { m_sourceOrTargetNumber = number; }
  int32_t getSourceOrTargetNumber() const { return m_sourceOrTargetNumber; }
  void setTableAccessOption(int32_t option) { m_tableAccessOption = option; }
  int32_t getTableAccessOption() const { return m_tableAccessOption; }
  void setFallBackToColumnFormat(bool fallBack) { m_fallBackToColumnFormat = fallBack; }
  // Rows one binding buffer holds (above 0; else an internal error), never more than an
  // announced record count.
  void setBindingBufferRecordCount(int32_t rows);
  // Announces the rows the statement gives: the binding buffers are kept to that many rows,
  // now and whenever the DBMS stores its own count later.
  void limitBindingBufferRecordCount(int32_t rows);
  int32_t getBindingBufferRecordCount() const { return m_rowsPerBindingBuffer; }
  int32_t getExpectedRecordCount() const { return m_expectedRecordCount; }
  void setBufferCount(int32_t count) { m_bufferCount = count; }
  int32_t getBufferCount() const { return m_bufferCount; }
  // Allocates m_bufferCount plain buffers of size bytes (once only).
  void allocateBuffers(uint32_t size);
  // Three bind buffers of newBindBuffer under a new manager (replacing an earlier one).
  void createBindBufferManager();
  BindBufferManager* getBindBufferManager() const { return m_bindBufferManager; }
  // Pads every bind field to 8 bytes when the DBMS needs it.
  void alignBindFields();
  // Closes the DBMS handle when the statement was executed.
  void close();
  bool isFinished() const { return m_finished.load(std::memory_order_acquire); }
  // A new identifier of the statement's table, owned by the caller.
  TableID* createTableID(MessageWriterInterface& writer);
  // Throws the first message with copies of the others associated; nothing when none.
  static void throwCollectedMessages(const std::vector<StatusMessage>& messages);
  const BindFieldList& getBindFieldInformation() const { return m_bindFieldInformation; }
  const std::vector<int32_t>& getLargeObjectColumns() const { return m_largeObjectColumns; }

  // The record with the number (from 0) of a buffer of stage records; null and 0 beyond the
  // last record.
  void locateRecord(const unsigned char* buffer, uint32_t length, uint32_t number,
                    const unsigned char*& record, uint32_t& recordLength);
  // The record as the caller sees it (built in scratch when it must be), and per field its
  // 1-based start position in that view when starts is given.
  void extractRecordForMessage(const unsigned char* record, uint32_t length, WorkBuffer& scratch,
                               const unsigned char*& view, uint32_t& viewLength,
                               std::vector<uint32_t>* starts);

 protected:
  // Moves one row between its bound and its record form, reporting value problems.
  virtual void convertRow(const uint32_t* statuses, MessageWriterInterface& writer,
                          const unsigned char* record, uint32_t recordLength,
                          const NewFieldValue* values) = 0;
  void setRecordDescriptor(RecordDescriptor* descriptor) { m_recordDescriptor = descriptor; }
  void setStageBufferManager(StageBufferManager* manager) { m_stageBufferManager = manager; }
  StageBufferManager* getStageBufferManager() const { return m_stageBufferManager; }
  void setFinished() { m_finished.store(true, std::memory_order_release); }
  RecordLayout& getMutableRecordLayout() { return m_recordLayout; }
  void setColumnNames(const std::vector<std::string>& names) { m_columnNames = names; }
  void clearPlainBuffers() {
    m_currentBuffer = nullptr;
    m_bufferSize = 0;
  }

  std::string m_preparedSqlText;
  std::string m_sqlText;
  std::string m_tableName;
  std::string m_displayName;
  std::string m_functionName;
  std::vector<std::string> m_columnNames;
  RecordLayout m_recordLayout;
  unsigned char* m_currentBuffer = nullptr;
  uint32_t m_bufferSize = 0;
  std::deque<unsigned char*> m_freeBuffers;
  BindFieldList m_bindFieldInformation;  // owned; entry 0 null
  RecordDescriptor* m_recordDescriptor = nullptr;  // not owned here
  int32_t m_tableAccessOption = 0;
  int32_t m_sourceOrTargetNumber = 0;
  bool m_fallBackToColumnFormat = false;
  BindBufferManager* m_bindBufferManager = nullptr;     // owned
  StageBufferManager* m_stageBufferManager = nullptr;  // not owned
  std::atomic<bool> m_finished{false};  // set by finish and by the unloading activities
  bool m_checkParameters = true;
  // Function-module calls.
  std::vector<std::vector<std::string>> m_parameterPaths;  // per parameter field
  std::vector<FieldInformation> m_parameterFields;
  RecordDescriptor* m_parameterValues = nullptr;            // owned
  void* m_parameterContext = nullptr;                       // not owned
  std::vector<std::string> m_requestedOutputs;
  FunctionModuleParameterInfoTree* m_parameterTree = nullptr;  // the DBMS statement's
  BindFieldList m_parameterBindFieldInformation;  // owned; by parameter index
  std::vector<int32_t> m_largeObjectColumns;
  int32_t m_rowsPerBindingBuffer = 0;
  int32_t m_expectedRecordCount = 0;
  int32_t m_bufferCount = 1;
  std::vector<unsigned char*> m_ownedBuffers;  // owned
};
