// The base of every statement that loads records into a database target: a table (insert, or
// update-or-insert through its key columns) or a caller's SQL statement. It holds the statement
// text set-up, the target columns, the validation of update and insert lists, the loop that binds
// blocks of records into bind buffers and executes them, the commit rhythm of the commit modes,
// the counts of loaded and rejected rows with their final message, and the report of values
// that had to be adjusted. The DBMS writers supply the texts, the binding, the execution,
// commit, rollback and truncation.
//
// Commit modes: 0 commit after every executed chunk (or let the connection commit by itself
// unless the commit option is 1), 1 commit only at the end, 2 commit every interval rows. A
// failure or a cancel finishes the statement; at the end the rows since the last commit are
// committed, or rolled back when the statement finished early with autocommit off, and the
// counts go back to those of the last commit.
//
// A write statement is used by the write stage's thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/DatabaseIo/ColumnInformation.h"
#include "common/DatabaseIo/IOSqlStatement.h"

class LOBObject;
class RejectedRecordReporter;
class TableOrganization;

class WriteSqlStatement : public virtual IOSqlStatement {
 public:
  explicit WriteSqlStatement(int32_t tableDisposition);
  ~WriteSqlStatement() override = default;

  // A write statement names its columns: the name is kept, then an internal error.
  void setTableName(const std::string& tableName) override;
  // The insert text of the table's columns.
  void setTableNameAndColumns(const std::string& tableName,
                              const std::vector<std::string>& columnNames) override;
  // Validates the update and insert lists against the key columns (one ExceptionWithStatus
  // with every finding) and sets the update-or-insert text.
  void setTableNameAndColumnLists(const std::string& tableName,
                                  const std::vector<std::string>& columnNames,
                                  const std::vector<std::string>& updateColumns,
                                  const std::vector<std::string>& insertColumns,
                                  MessageWriterInterface& writer) override;
  // Binds and executes the records of data (length bytes) block by block; answers the rows
  // loaded. A record that no bind buffer can take ends the writing with message 2520.
  virtual uint64_t writeRecords(const unsigned char* data, uint32_t length,
                                MessageWriterInterface& writer);
  virtual void afterWriting(MessageWriterInterface& writer) {}
  virtual void prepareStatement() = 0;
  // Empties the table first when the disposition is 2.
  virtual void prepareTarget(MessageWriterInterface& writer);
  virtual void onEndOfInput() {}
  // Returns once every row handed to work still running (a direct-path load) is loaded or
  // rejected and counted; endWriting calls it first.
  virtual void waitForPendingWrites() {}
  // Fixed-length records: record length x rows per binding buffer; else 2 MiB.
  uint32_t getBufferSizes(uint32_t& bufferBytes, uint32_t& recordAreaBytes,
                          uint32_t& recordLength, uint32_t& first, uint32_t& second) override;
  virtual std::string buildInsertText(const std::string& tableName,
                                      const std::vector<std::string>& columnNames) = 0;
  // The columns that identify existing rows; a DBMS writer that updates must supply it.
  virtual void findKeyColumns(MessageWriterInterface& writer);
  virtual std::string buildUpsertText(const std::vector<std::string>& updateColumns,
                                      const std::vector<std::string>& insertColumns) = 0;
  virtual std::string getTargetTableText() { return std::string(); }
  // The target columns: described once from the table, or ":1", ":2", ... for an SQL target.
  virtual const ColumnList& getTargetColumns(MessageWriterInterface& writer);
  // Whether the table is described by a read statement on a further connection of its own
  // (the DBMS layers whose read statements always run on one).
  virtual bool describesOnFurtherConnection() const { return false; }
  virtual void truncateTable(MessageWriterInterface& writer) = 0;
  // Validates the update list against the insert list; the findings are thrown as one
  // exception, the first message carrying the others.
  void checkUpsertColumns(std::vector<std::string>& updateColumns);
  // Appends the findings about the lists (severity 2, in the order of the checks); the update
  // list becomes its sorted part that is not a key column.
  virtual void validateUpsertColumns(std::vector<std::string>& updateColumns,
                                     const std::vector<std::string>& insertColumns,
                                     std::vector<StatusMessage>& messages);
  // Answers whether the connection now commits by itself; the DBMS writers supply it.
  virtual bool setAutoCommit(bool on);
  virtual void commit();
  virtual void rollback();
  // Converts as many whole records as fit into the bind buffer: the bytes taken, the bound data
  // and the rows bound.
  virtual void bindRecords(const unsigned char* data, uint32_t length, uint32_t& consumed,
                           void*& boundData, uint32_t& rowsBound, MessageWriterInterface& writer) {
    consumed = 0;
    boundData = nullptr;
    rowsBound = 0;
  }
  // Executes rows first to end - 1 of the bound data; answers the rows loaded.
  virtual uint64_t executeRows(void* boundData, uint32_t first, uint32_t end,
                               const unsigned char* data, uint32_t length,
                               MessageWriterInterface& writer) {
    return 0;
  }
  virtual void prepareLargeObjectValues();
  virtual void freeLargeObjectValues();
  bool initialiseBindFieldInformation(const FieldInformation& field,
                                      const ColumnInformation& column,
                                      BindFieldInformation& bindField) override;
  // Whether a target column is a large object (bulk load is then given up).
  virtual bool checkLargeObjectColumns(MessageWriterInterface& writer);

  // The engine's record handler of the target (not owned); the statement keeps it for the
  // DBMS layer.
  void setRecordHandler(void* handler) { m_recordHandler = handler; }
  // Whether the target asks the load to stop at its first rejected row.
  void setAbortIfError(bool abort) { m_abortIfError = abort; }
  bool isAbortIfError() const { return m_abortIfError; }
  void* getRecordHandler() const { return m_recordHandler; }
  // Has the DBMS parse the SQL text without running it; a DBMS layer that cannot stops as not
  // built.
  virtual void checkSqlText(MessageWriterInterface& writer);
  void setCommitOption(int32_t option) { m_commitOption = option; }
  void setCommitModeAndInterval(int32_t mode, uint64_t interval) {
    m_commitMode = mode;
    m_commitInterval = interval;
  }
  // Sets autocommit for the mode; a mode-2 interval of 0 throws 2841.
  void setCommitMode(int32_t mode, uint64_t interval, int32_t commitOption);
  void setRecordDescriptor(RecordDescriptor* descriptor) {
    IOSqlStatement::setRecordDescriptor(descriptor);
  }
  // Commits the rows since the last commit, or rolls them back after a failure or cancel with
  // autocommit off; then afterWriting.
  void endWriting(MessageWriterInterface& writer);
  // Message 2751 (table) or 2752 (SQL statement) with the committed counts, once rows were
  // written.
  void reportWriteCounts(MessageWriterInterface& writer);
  bool commitsOnlyAtEnd() const { return m_commitMode == 1; }
  uint64_t getLoadedRowCount() const { return m_loadedRows; }
  uint64_t getRejectedRowCount() const { return m_rejectedRows; }
  uint64_t getRejectedByteCount() const { return m_rejectedBytes; }
  bool isAutoCommit() const { return m_autoCommit; }
  const std::vector<std::string>& getKeyColumns() const { return m_keyColumns; }
  const std::vector<std::string>& getUpdateColumns() const { return m_updateColumns; }
  // Appends the table's described columns to columns; the reading statement is deleted.
  void describeTargetColumns(ColumnList& columns, MessageWriterInterface& writer);
  // Kind 2 answers true; kinds 1 and 0 add why bulk load cannot be used to message and answer
  // false.
  bool addBulkLoadCheckResult(int32_t kind, StatusMessage& message,
                              TableOrganization* organization, int32_t numberForKind1,
                              int32_t numberForKind0);
  // A record's large object failed: 2041 or 2049 with the large object's 2721 as its cause.
  void reportLargeObjectFailure(RejectedRecordReporter& reporter, uint32_t record,
                                LOBObject* largeObject);

 protected:
  // Reports the adjusted values of a record the DBMS writer inserted (one result per bind
  // field, in column order).
  void convertRow(const uint32_t* results, MessageWriterInterface& writer,
                  const unsigned char* record, uint32_t recordLength,
                  const NewFieldValue* values) override;
  void reportBlockedOperation(MessageWriterInterface& writer) override;
  // Executes the bound rows in chunks up to each commit point; a failure finishes the
  // statement and is written as a message.
  uint64_t executeBoundRows(void* boundData, uint32_t rows, const unsigned char* data,
                            uint32_t length, MessageWriterInterface& writer);
  // Whether a commit is due after chunk rows (which mode 2 may lower to reach its interval).
  bool countRowsForCommit(uint32_t& chunk);
  void commitPendingRows();
  void makePositionalColumns();
  // Where the values of bind fields 1 to n-1 lie in a record of fixed length: bind field i goes
  // to index i - 1 + first of the three lists (its offset, its null indicator's bytes before the
  // value, its value's bytes). A field of varying length is an internal error reported from
  // `source` and `where`.
  void locateFixedLengthFields(const std::vector<BindFieldInformation*>& fields, size_t first,
                               std::vector<uint32_t>& offsets,
                               std::vector<uint32_t>& indicatorLengths,
                               std::vector<uint32_t>& valueLengths, const char* source,
                               const char* where) const;
  void addRejected(uint64_t rows, uint64_t bytes) {
    m_rejectedRows += rows;
    m_rejectedBytes += bytes;
  }
  void addLoaded(uint64_t rows) { m_loadedRows += rows; }
  void setKeyColumns(const std::vector<std::string>& columns) { m_keyColumns = columns; }
  int32_t getTableDisposition() const { return m_tableDisposition; }
  std::vector<LOBObject*>& fieldLargeObjects() { return m_fieldLargeObjects; }
  std::vector<LOBObject*>& columnLargeObjects() { return m_columnLargeObjects; }

  uint64_t m_loadedRows = 0;
  uint64_t m_rejectedRows = 0;
  uint64_t m_rejectedBytes = 0;
  int32_t m_bulkLoad = 0;
  int32_t m_commitOption = 0;
  int32_t m_commitMode = 0;
  void* m_recordHandler = nullptr;  // not owned
  bool m_abortIfError = false;
  uint64_t m_commitInterval = 0;
  bool m_autoCommit = true;
  bool m_written = false;
  std::vector<std::string> m_keyColumns;
  int32_t m_tableDisposition;
  std::vector<LOBObject*> m_fieldLargeObjects;   // owned while prepared
  std::vector<LOBObject*> m_columnLargeObjects;  // owned while prepared
  bool m_largeObjectsPrepared = false;
  ColumnList m_targetColumns;
  std::vector<std::string> m_updateColumns;
  std::vector<std::string> m_insertColumns;
  uint64_t m_rowsSinceLastCommit = 0;
  uint64_t m_committedLoadedRows = 0;
  uint64_t m_committedRejectedRows = 0;
  uint64_t m_committedRejectedBytes = 0;
};
