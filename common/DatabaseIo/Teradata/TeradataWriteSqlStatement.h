// Loads the records of a database output stage into one Teradata table through a load utility
// (FastLoad, MultiLoad or TPump) chosen by TeradataValidation; no INSERT text is ever sent.
// Records are packed into rows of the load utilities' indicator format and handed to the load
// object a whole buffer at a time:
//   row length      2 bytes, little-endian, the bytes that follow in the row (at most 65535);
//   null indicators ceil((columns + 1 with the sequence column) / 8) bytes, a set bit marks a
//                   null, most significant bit first; the sequence column's bit is the first
//                   and is never set;
//   sequence column 8 bytes, an IEEE double in host order counting 0.0, 1.0, ... over all rows
//                   of the statement (only when the utility asks for it);
//   columns         fixed ones in their bind length (zero bytes when null, padded when a value
//                   is copied shorter), variable ones as a 2-byte little-endian length and the
//                   bytes (length 0 when null).
// A record that cannot be converted, or whose row would be longer than the length field can
// tell, is reported as rejected (2046) and left out.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/DatabaseIo/Teradata/TeradataCLIInterfaces.h"
#include "common/DatabaseIo/Teradata/TeradataRowBuilder.h"
#include "common/DatabaseIo/Teradata/TeradataSqlStatement.h"
#include "common/DatabaseIo/WriteSqlStatement.h"

class TeradataTTUWriteStatementWithExceptions;

class TeradataWriteSqlStatement : public WriteSqlStatement, public TeradataIOSqlStatement {
 public:
  // Owns the further connection; 32767 rows per binding buffer.
  TeradataWriteSqlStatement(TeradataDatabaseConnection* connection, int32_t tableDisposition);
  // Releases the load object and frees the row buffer.
  ~TeradataWriteSqlStatement() override;

  // 0 (UTF-8) when the layout has a character field in UTF-8, UTF-16BE/LE or UTF-32BE/LE,
  // else 9 (Default ASCII); the id is kept.
  int32_t determineClientEncoding() override;
  std::string buildInsertText(const std::string& tableName,
                              const std::vector<std::string>& columnNames) override;
  std::string buildUpsertText(const std::vector<std::string>&,
                              const std::vector<std::string>&) override {
    return std::string();
  }
  void prepareStatement() override {}
  // The primary key (or primary index) columns from the dictionary.
  void findKeyColumns(MessageWriterInterface& writer) override;
  // Teradata read statements always run on a further connection.
  bool describesOnFurtherConnection() const override { return true; }
  // Nothing is prepared after a refusal.
  void prepareTarget(MessageWriterInterface& writer) override;
  // "delete from" directly followed by the quoted table name; a failure becomes 2337.
  void truncateTable(MessageWriterInterface& writer) override;
  // The load utility commits by itself.
  bool setAutoCommit(bool) override { return true; }
  void commit() override {}
  void rollback() override {}
  void checkSqlText(MessageWriterInterface& writer) override;
  bool getEstimatedRowCount(int64_t& rows, MessageWriterInterface& writer) override {
    return TeradataIOSqlStatement::getEstimatedRowCount(rows, writer);
  }
  void closeHandle() override {}
  // Packs records into the row buffer (fillBindBuffer).
  void bindRecords(const unsigned char* data, uint32_t length, uint32_t& consumed,
                   void*& boundData, uint32_t& rowsBound, MessageWriterInterface& writer) override;
  // Hands the row buffer to the load object (writeBindBuffer).
  uint64_t executeRows(void* boundData, uint32_t first, uint32_t end, const unsigned char* data,
                       uint32_t length, MessageWriterInterface& writer) override;
  // Ends the load and settles the counts (finishWriting).
  void afterWriting(MessageWriterInterface& writer) override;

  // The parts of the writing, for the tests and the benchmark.
  void fillBindBuffer(const unsigned char* data, uint32_t length, uint32_t& consumed,
                      const unsigned char*& rows, uint32_t& bytes, uint32_t& rowsBuilt,
                      MessageWriterInterface& writer);
  bool hasLoadObject() const { return load_ != nullptr; }
  bool usesSequenceColumn() const { return sequenceColumn_; }
  uint32_t getIndicatorByteCount() const { return indicatorBytes_; }
  uint32_t getMaximumRowLength() const { return maximumRowLength_; }
  // Lays the columns out for packing without a load (the benchmark's and tests' set-up).
  void prepareColumns(bool sequenceColumn);

 protected:
  void doExecute(MessageWriterInterface& writer) override;

 private:
  bool isUtilityTextValid() const;
  bool needsEndOfTaskCommit();
  void validateWorkDatabase(MessageWriterInterface& writer);
  std::vector<TeradataColumnDescription> describeLoadColumns();
  uint32_t computeMaximumRowLength();
  void allocateRowBuffer();
  void rejectRecord(const unsigned char* data, uint32_t length, uint32_t number,
                    const unsigned char* record, uint32_t recordLength, bool tooLong,
                    MessageWriterInterface& writer);

  std::unique_ptr<TeradataTTUWriteStatementWithExceptions> load_;
  std::unique_ptr<unsigned char[]> rowBuffer_;
  uint64_t rowBufferSize_ = 0;
  uint32_t bytesUsed_ = 0;
  uint32_t indicatorBytes_ = 0;
  uint32_t maximumRowLength_ = 0;
  double sequenceNumber_ = 0.0;
  bool sequenceColumn_ = false;
  bool refused_ = false;
  std::vector<TeradataLoadColumn> columns_;
  TeradataRowBuilder rowBuilder_;
  std::vector<uint32_t> statuses_;
  uint64_t conversionRejected_ = 0;
};
