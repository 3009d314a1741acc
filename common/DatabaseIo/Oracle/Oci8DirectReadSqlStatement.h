// The Oracle table reader of the fastest extraction method: instead of a select it reads the
// table's blocks straight from the datafiles on the local disk and composes the task's records
// from the row pieces in the caller's buffer. A row held plainly (one piece whose columns up to
// the last needed are present and short) is written from the block straight into its record
// when the record is of fixed values only (the block road); any other row, and a row whose value
// does not convert cleanly, is put together and built value by value.
//
// Before the first row it checks against the dictionary and the host that this is possible and
// safe (server on this host, an ordinary heap table, its columns in stored order, readable
// datafiles of segments without compression or automatic space management, columns it can
// decode, one character set, no encryption) and takes a share lock on the table through a
// connection of its own; after the lock no block of the table may still be dirty in the buffer
// cache. Any reason against it turns the direct read off: one message 2087 (severity 0) carries
// every reason, and the statement reads by the ordinary select instead.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/DatabaseIo/Oracle/Oci8ReadSqlStatement.h"
#include "common/DatabaseIo/Oracle/OracleBlockScanner.h"
#include "common/DatabaseIo/Oracle/OracleTableOrganization.h"

class SetOfValuesRecordDescriptor;
class StatusMessage;
class ValueFormatConverter;

// How one field of the record takes its value from the stored row.
struct ExtractFieldInfo {
  std::string columnName;
  int32_t typeCode = 0;        // 2 NUMBER: delivered with its stored length byte in front
  int32_t position = -1;       // the column's position in the stored row; -1 none (null)
  int32_t isNullIndicatorExtracted = 0;  // 1: the field's null indicator goes before its value
  bool canExtract = true;
  ValueFormatConverter* converter = nullptr;  // owned; null when the formats agree
  std::array<unsigned char, 256> number{};   // length byte and bytes of the current NUMBER
};

class Oci8DirectReadSqlStatement : public Oci8ReadSqlStatement {
 public:
  Oci8DirectReadSqlStatement(DatabaseConnection* connection, bool ownsConnection);
  // Deletes the lock connection after its rollback.
  ~Oci8DirectReadSqlStatement() override;

  bool isDirectReadInUse() const { return directRead_; }
  bool readsDirectly() override { return directRead_; }
  // Whole records into the area, at most the rows of one binding buffer; 0 records at the end.
  // Read failures throw 2090 (a datafile cannot be opened), 2091 (a read failed or a block is
  // damaged) or 2093 (a segment header or extent map that is not one).
  void readIntoBuffer(unsigned char* area, uint32_t size, uint32_t& bytesUsed, uint32_t& records,
                      MessageWriterInterface& writer) override;
  // Ends the lock (ROLLBACK), closes the datafiles and frees the buffers.
  void closeHandle() override;
  // Prepares the extraction of every field of the layout from its column; false when a column
  // cannot be decoded from the blocks (large objects, formats without a conversion).
  bool buildFieldInfoForExtractColumns();
  const std::vector<std::unique_ptr<ExtractFieldInfo>>& getExtractFieldInfos() const {
    return m_userFieldInfoArray;
  }
  // Whether rows held plainly are written straight from the block into records (the default) or
  // each row is put together and built value by value; set before execute. Tests compare them.
  void setBlockRoad(bool on) { blockRoad_ = on; }
  // Whether the read under way writes plain rows by the block road.
  bool usesBlockRoad() const { return plainRecordLength_ != 0; }

 protected:
  void doExecute(MessageWriterInterface& writer) override;

 private:
  // A field's way from its stored column on the block road, its way for short texts, and a
  // batch of rows for the writers of records of short texts only (all in the source).
  struct PlainStep;
  struct WideStep;
  struct WideRows;

  // Runs every check; any reason against the direct read is appended to the 2087 message.
  void decideDirectRead(MessageWriterInterface& writer);
  void refuseDirectRead(StatusMessage* reason);
  bool checkServerIsLocal(MessageWriterInterface& writer);
  void checkTableKind(MessageWriterInterface& writer);
  void loadColumnOrder(MessageWriterInterface& writer);
  void checkSegments(bool local, MessageWriterInterface& writer);
  void checkDirtyBuffers(MessageWriterInterface& writer);
  void checkExtractColumns();
  void checkCharacterSets();
  void checkEncryptedColumns(MessageWriterInterface& writer);
  void checkEncryptedTablespace(MessageWriterInterface& writer);
  void closeDirectRead();
  void lockTable(MessageWriterInterface& writer);
  void unlockTable(MessageWriterInterface& writer);
  void releaseExtractFieldInfos();
  // Composes rows into the area: 0, or the scan status that ended the call.
  int readRows(unsigned char* area, uint32_t size, uint32_t limit, MessageWriterInterface& writer,
               uint32_t& rows, uint32_t& bytes);
  // The row whose first piece lies at offset as one record at position: 0 or a scan status;
  // fits false when the record did not fit space (nothing written).
  int fetchRow(MessageWriterInterface& writer, SetOfValuesRecordDescriptor& descriptor,
               uint32_t offset, unsigned char* position, uint32_t space, uint32_t& length,
               bool& fits);
  // One stored row into the value arrays of the record.
  void setValues(const OracleBlockScanner::Row& row);
  // Sets up the block road when every record is of fixed values only and every field has a
  // column: plainSteps_, plainRecordLength_ (0: every row by readRow and buildRecord).
  void preparePlainRecords();
  // One field of a plain row's record from its column's length byte at `at`: its indicator
  // and its value. False (the record left undefined) when the value does not convert cleanly,
  // for the row's way through buildRecord to write and report it.
  static bool writePlainValue(const PlainStep& step, const unsigned char* at,
                              unsigned char* record);
  // The record of a plain row of the opened block, each column's length byte at the offset
  // columns gives for its position: false as writePlainValue.
  bool writePlainRecord(const unsigned char* block, const uint32_t* columns,
                        unsigned char* record) const;
  // writePlainRecord with short texts moved 16 bytes at a time (wideSteps_): the 32 bytes past
  // the block must lie in the read buffer, and plainOverrun_ bytes past the record in the area
  // (they are left undefined).
  bool writeWidePlainRecord(const unsigned char* block, const uint32_t* columns,
                            unsigned char* record) const;
  // A text of at most kWidth (16 or 32) bytes into its place by kWidth bytes moved at once,
  // its indicator before it: false (nothing written) when it is longer than its place or not
  // ASCII where it must be.
  template <uint32_t kWidth>
  static bool writeWideText(const WideStep& step, const unsigned char* at, unsigned char* record);
  // The records of the batch's rows from rows.next on whose fields are all texts of the wide
  // steps, of these widths, until a row that is not written so (rows.next that row).
  template <uint32_t... kWidths>
  static void writeWideRows(WideRows& rows);
  using WideRowsWriter = void (*)(WideRows& rows);
  // The block road from rowIndex_ on: plain rows of the opened block into records at position
  // while limit and space allow; it stops at a row that is not plain or whose value does not
  // convert cleanly, for the row's way to write it. fits false when a record had no room.
  void readPlainRows(uint32_t limit, unsigned char*& position, uint32_t& space, uint32_t& rows,
                     uint32_t& bytes, bool& fits);
  [[noreturn]] void throwScanStatus(int status);

  bool directRead_ = false;
  bool moreRows_ = false;
  bool blockOpen_ = false;
  const unsigned char* block_ = nullptr;  // the opened data block
  uint32_t rowIndex_ = 0;
  uint32_t lastPosition_ = 0;
  std::unique_ptr<OracleTableOrganization> organization_;
  std::vector<OracleColumnOrderEntry> order_;
  std::vector<OracleTableSegment> segments_;
  std::vector<std::unique_ptr<OracleDatafile>> datafiles_;
  std::vector<std::unique_ptr<ExtractFieldInfo>> m_userFieldInfoArray;  // one per layout field
  std::unique_ptr<OracleBlockScanner> scanner_;
  OracleBlockScanner::Row row_;
  std::unique_ptr<StatusMessage> refusal_;  // 2087 with its reasons

  // The block road: each field's place, column and conversion (PlainStep in the source), set up
  // once a read, and its wide way; the bytes wide moves write past a record; the plain rows of
  // a block found at a time (their column offsets and directory indexes).
  bool blockRoad_ = true;
  std::vector<PlainStep> plainSteps_;
  uint32_t plainRecordLength_ = 0;
  std::vector<WideStep> wideSteps_;
  WideRowsWriter wideRowsWriter_ = nullptr;  // records of wide texts only: writeWideRows
  uint32_t plainOverrun_ = 0;
  uint32_t plainRowsAtOnce_ = 0;
  std::vector<uint32_t> plainColumns_;
  std::vector<uint32_t> plainIndexes_;
  std::unique_ptr<DatabaseConnection> lockConnection_;
  bool locked_ = false;
};
