// Writes the records of the output buffers into one table of an ODBC data source, or through
// the caller's SQL statement with parameter markers: the insert text, emptying the table
// (TRUNCATE, or "delete from" where the driver refuses it), parameter arrays bound row by row
// in a buffer of the statement, one array insert per chunk, and after a failed chunk the rows
// executed one at a time to find and report the rejected records. Commits follow the base's
// commit modes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/DatabaseIo/ODBC/OdbcIOSqlStatement.h"
#include "common/DatabaseIo/WriteSqlStatement.h"

class RejectedRecordReporter;

class OdbcWriteSqlStatement : public OdbcIOSqlStatement, public WriteSqlStatement {
 public:
  // Owns the connection (one of its own, made for the statement).
  OdbcWriteSqlStatement(DatabaseConnection* connection, int32_t tableDisposition);
  ~OdbcWriteSqlStatement() override { releaseLobCells(); }

  bool isBindingPending() override { return false; }
  bool getEstimatedRowCount(int64_t&, MessageWriterInterface&) override { return false; }
  void closeHandle() override {}
  void prepareStatement() override {}
  // "insert  into " + the quoted table + " (" quoted columns ") values (?, ...)".
  std::string buildInsertText(const std::string& tableName,
                              const std::vector<std::string>& columnNames) override;
  // ODBC targets are not updated: an internal error.
  std::string buildUpsertText(const std::vector<std::string>& updateColumns,
                              const std::vector<std::string>& insertColumns) override;
  // TRUNCATE TABLE on a logon of its own, "delete from" when the driver refuses it; DB2
  // empties the table with ALTER TABLE ... WITH EMPTY TABLE.
  void truncateTable(MessageWriterInterface& writer) override;
  // Excel and Red Brick keep their own setting and answer true.
  bool setAutoCommit(bool on) override;
  void commit() override;
  void rollback() override;
  // Converts whole records into the parameter rows.
  void bindRecords(const unsigned char* data, uint32_t length, uint32_t& consumed,
                   void*& boundData, uint32_t& rowsBound, MessageWriterInterface& writer) override;
  // One array insert of the rows; after a failure the rows one at a time.
  uint64_t executeRows(void* boundData, uint32_t first, uint32_t end, const unsigned char* data,
                       uint32_t length, MessageWriterInterface& writer) override;

 protected:
  void doExecute(MessageWriterInterface& writer) override;
  // Lays out and allocates the parameter rows, declares them to the driver and binds row 0.
  void prepareBindBuffers();
  // Per column its length slot, then its data filled to 8 bytes; the rows per buffer lowered
  // so that the rows fit the binding-buffer size.
  void prepareParameterArrays();
  // One cell per large-object column for the reference its record gives, and the value objects
  // that read and send them.
  void allocateLobCells();
  void releaseLobCells();
  // Binds every parameter to the row of the parameter buffer.
  virtual void bindParameters(uint32_t row);
  // Points the bound parameters at the row (by offset, or by binding again).
  void selectRow(uint32_t row);
  // The start of a row of the parameter buffer, and its length in bytes.
  unsigned char* parameterRow(uint32_t row) {
    return parameters_.data() + static_cast<size_t>(row) * recordLength_;
  }
  int64_t parameterRowLength() const { return recordLength_; }
  // Where the data of bind field i (from 1) lies within a row; its length slot precedes it.
  uint32_t parameterDataOffset(size_t i) const { return dataOffsets_[i]; }

 private:
  // Executes the rows one at a time; answers the rows inserted.
  uint64_t executeOneByOne(uint32_t first, uint32_t count, uint64_t inserted,
                           RejectedRecordReporter& reporter, bool& rejected);
  void reportRejected(RejectedRecordReporter& reporter, uint32_t record);
  // One record with large-object values: each value is opened first (one that cannot be opened
  // rejects the record with 2721 and nothing is executed), then sent piece by piece when the
  // execution asks for it.
  uint64_t executeRowWithLargeObjects(uint32_t row, const unsigned char* data, uint32_t length,
                                      MessageWriterInterface& writer);
  bool openLargeObjects(uint32_t row, RejectedRecordReporter& reporter);
  // A value that fails while it is sent ends the write (the statement waits for it).
  void sendLargeObjects();

  // The reference a record gives a large-object value, kept until the driver asks for it.
  struct LobCell {
    std::string reference;
    bool present = false;
  };

  bool hasLobColumns_ = false;
  bool supportsRowStatus_ = false;
  bool useBindOffset_ = false;
  int64_t recordLength_ = 0;         // bytes of one parameter row
  std::vector<uint32_t> dataOffsets_;  // per bind field from 1: its data within the row
  std::vector<uint32_t> fieldOffsets_;  // per bind field from 1: the value within the record
  std::vector<uint32_t> indicatorLengths_;  // per bind field from 1: its null indicator's bytes
  std::vector<uint32_t> valueLengths_;      // per bind field from 1: its value's bytes
  std::vector<unsigned char> parameters_;  // rows x recordLength_
  std::vector<uint32_t> statuses_;         // one conversion status per bind field
  std::vector<int32_t> lobOfField_;        // per bind field from 1: its cell, or -1
  std::vector<LobCell> lobCells_;          // one per large-object column, in column order
  uint32_t firstRowOfBuffer_ = 0;
};
