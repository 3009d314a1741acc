// Writes engine records into an Oracle table, or through a caller's SQL text with ":n" binds:
// the insert text (with the NOPARALLEL hint), the merge text of update-or-insert by the
// table's primary key, the truncate on a session of its own, records converted into rows of a
// bind buffer of the statement, one array execute per chunk and every rejected record reported
// (2046 or 2042 with the client's 1224). Three execution modes: the default (after a failed
// row the execute resumes at the row after it), batch errors (the client records every row's
// error and goes on) and row by row. Commits follow the base's commit modes. A table's
// large-object columns are inserted empty by an insert returning their locators, and each
// record's value is written into its row's locator once the row is in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/DatabaseIo/Oracle/OracleSqlStatement.h"
#include "common/DatabaseIo/WriteSqlStatement.h"

class RejectedRecordReporter;
class StatusMessage;

// The Oracle layer of a write statement: 32767 rows per bind buffer, the optimiser hint and
// the row layout of a bind buffer (alignment padding before each value and at the end of a
// row).
class OracleWriteSqlStatement : public WriteSqlStatement, public OracleIOSqlStatement {
 public:
  explicit OracleWriteSqlStatement(int32_t tableDisposition);
  ~OracleWriteSqlStatement() override = default;

  // " /*+ NOPARALLEL(<table as given>) */".
  std::string getInsertHint() const;
  // The padding before each bound column's value and at the end of a row; rowAlignment is
  // the alignment every row start keeps.
  void computeBindPadding(int32_t rowAlignment);
  // Bytes of one row of the bind buffer.
  int64_t getBindRowLength() const;
  int32_t getColumnPadding(size_t column) const { return columnPadding_[column]; }

 protected:
  std::vector<int32_t> columnPadding_;  // per bound column from 0
  std::vector<int32_t> valueOffsets_;   // per bound column from 0: its value within a row
  uint32_t rowPadding_ = 0;
  int64_t rowLength_ = 0;
};

class Oci8WriteSqlStatement : public OracleWriteSqlStatement, public Oci8SqlStatement {
 public:
  // Owns the connection; a null one is an internal error.
  Oci8WriteSqlStatement(DatabaseConnection* connection, int32_t tableDisposition);
  ~Oci8WriteSqlStatement() override;

  bool getEstimatedRowCount(int64_t&, MessageWriterInterface&) override { return false; }
  void closeHandle() override {}
  void prepareStatement() override {}

  // "insert " hint " into " table " (" columns ") values (:1, ...)".
  std::string buildInsertText(const std::string& tableName,
                              const std::vector<std::string>& columnNames) override;
  // The insert with a returning clause of the large-object columns (Oracle types 112-114).
  std::string buildReturningInsertText(const std::string& tableName,
                                       const ColumnList& columns) const;
  // The write protocol's update-or-insert text is the merge.
  std::string buildUpsertText(const std::vector<std::string>& updateColumns,
                              const std::vector<std::string>& insertColumns) override {
    return buildMergeText(updateColumns, insertColumns);
  }
  // The merge of update-or-insert over the key columns.
  std::string buildMergeText(const std::vector<std::string>& updateColumns,
                             const std::vector<std::string>& insertColumns) const;
  // The table's primary-key columns.
  void findKeyColumns(MessageWriterInterface& writer) override;
  void validateUpsertColumns(std::vector<std::string>& updateColumns,
                             const std::vector<std::string>& insertColumns,
                             std::vector<StatusMessage>& messages) override {
    validateUpdateInsertMapping(updateColumns, insertColumns, messages);
  }
  // 2681 on servers that cannot run the merge, then the common checks.
  void validateUpdateInsertMapping(std::vector<std::string>& updateColumns,
                                   const std::vector<std::string>& insertColumns,
                                   std::vector<StatusMessage>& messages);
  // "truncate table" on a connection of its own; a failure is 2337 with its cause.
  void truncateTable(MessageWriterInterface& writer) override;
  bool setAutoCommit(bool) override { return useAutoCommit(); }
  // Oracle writes never commit by themselves.
  bool useAutoCommit() const { return false; }
  void commit() override;
  void rollback() override;
  // Parses the SQL text without running it.
  void checkSqlText(MessageWriterInterface& writer) override;
  // The write protocol's steps before the first rows and per bind buffer.
  void prepareTarget(MessageWriterInterface& writer) final { beforeWriting(writer); }
  void bindRecords(const unsigned char* data, uint32_t length, uint32_t& consumed,
                   void*& boundData, uint32_t& rowsBound, MessageWriterInterface& writer) final {
    prepareRows(data, length, consumed, boundData, rowsBound, writer);
  }
  // Empties the table for disposition 2.
  virtual void beforeWriting(MessageWriterInterface& writer);
  // Converts as many whole records as the bind buffer holds into its rows.
  virtual void prepareRows(const unsigned char* data, uint32_t length, uint32_t& consumed,
                           void*& boundData, uint32_t& rowsBound, MessageWriterInterface& writer);
  uint64_t executeRows(void* boundData, uint32_t first, uint32_t end, const unsigned char* data,
                       uint32_t length, MessageWriterInterface& writer) override;

  // 0 default, 128 batch errors; row by row is a mode of its own.
  uint32_t getExecutionMode() const { return executionMode_; }
  bool executesRowByRow() const { return rowByRow_; }

 protected:
  void doExecute(MessageWriterInterface& writer) final { prepareForWriting(writer); }
  // Prepares the text, binds nothing yet, sizes the bind buffer and chooses the execution
  // mode.
  virtual void prepareForWriting(MessageWriterInterface& writer);
  // Frees the large-object locators of the bind buffer when the statement's rows own them.
  virtual void releaseLobBindResourcesIfOwned() { releaseLobBindResources(); }
  // The statement's own bind buffer (rows x row length bytes).
  std::vector<unsigned char>& bindBufferRows() { return rows_; }
  // Where bindRecords puts the next rows and their indicators: the statement's own bind buffer
  // unless a derived writer names another one of the same size.
  unsigned char* m_bindTarget = nullptr;
  int16_t* m_indicatorTarget = nullptr;

 private:
  void chooseExecutionMode(MessageWriterInterface& writer);
  // One record into a row of the bind buffer (the rowIndex-th) and its null indicators;
  // answers whether a value was adjusted on the way (the record's values are then reported).
  bool convertRecord(const unsigned char* record, unsigned char* row, int16_t* indicators,
                     uint32_t rowIndex);
  void bindRows(unsigned char* rows);
  // The header (2046 or 2042) of a rejected record.
  StatusMessage rejectionHeader() const;
  void reject(RejectedRecordReporter& reporter, uint32_t record, const std::string& errorText);
  uint64_t executeDefault(uint32_t first, uint32_t end, RejectedRecordReporter& reporter);
  uint64_t executeBatchErrors(uint32_t first, uint32_t end, RejectedRecordReporter& reporter,
                              MessageWriterInterface& writer);
  uint64_t executeRowByRow(uint32_t first, uint32_t end, RejectedRecordReporter& reporter);
  std::string errorText(void* error) const;

  // Large-object columns of a table target: the insert returns each row's locator of every such
  // column, and the record's value is written into it after the row is inserted.
  struct LargeObjectColumn {
    size_t field = 0;                     // the bound column, from 0
    std::vector<void*> inserted;          // one empty locator per row, the inserted values
    std::vector<void*> returned;          // one locator per row, filled by the insert
    std::vector<std::string> references;  // per row: the record's value reference
    std::vector<bool> present;            // per row: a value (not NULL) to write
    int16_t indicator = -1;               // the returning bind's input: no data
    uint32_t returnedLength = 86;         // the returning bind's output length holder
    size_t index = 0;                     // among the large-object columns
  };
  void prepareLargeObjectColumns(size_t n, uint32_t rows);
  // Frees the large-object locators of the bind buffer.
  void releaseLobBindResources();
  void bindReturnedLocators(size_t n);
  // Writes the large-object values of inserted row `row` of the bind buffer.
  void writeLargeObjects(uint32_t row, RejectedRecordReporter& reporter);
  void writeLargeObjects(uint32_t first, uint32_t end, RejectedRecordReporter& reporter);
  static int32_t supplyNoData(void* context, void* bind, uint32_t iteration, uint32_t index,
                              void** buffer, uint32_t* length, uint8_t* piece, void** indicator);
  static int32_t takeLocator(void* context, void* bind, uint32_t iteration, uint32_t index,
                             void** buffer, uint32_t** length, uint8_t* piece, void** indicator,
                             uint16_t** code);

  std::vector<LargeObjectColumn> largeObjects_;
  std::vector<int32_t> largeObjectOfField_;  // per bound column from 0: its entry or -1
  std::vector<void*> bindHandles_;
  std::vector<unsigned char> rows_;           // the bind buffer: rows x rowLength_
  std::vector<uint32_t> fieldOffsets_;        // per bound column: the value within a record
  std::vector<uint32_t> indicatorLengths_;    // per bound column: its null indicator's bytes
  std::vector<uint32_t> valueLengths_;        // per bound column: its value's bytes
  std::vector<uint32_t> statuses_;            // one conversion status per bound column
  uint32_t executionMode_ = 0;
  bool rowByRow_ = false;
  unsigned char* lastBoundRows_ = nullptr;
};
