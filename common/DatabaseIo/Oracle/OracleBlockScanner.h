// Walks the blocks of an Oracle table's segments straight from its datafiles: the segment
// header and extent map blocks give the extents, which are read as runs of blocks up to the
// high-water mark (blocks above it are never read); data blocks give their row directories;
// a row is put together from its pieces, following next-row addresses into other blocks.
// While the scan works through one run of blocks, a thread of the scanner's own reads the run
// that follows it in the same extent map into a second buffer (never past the high-water mark).
//
// Everything read from a file is checked before it is used: block types, row directory
// entries, column lengths and chained-row addresses must lie inside the block, or the scan
// ends with kBadBlock (and the block's address) instead of reading outside its buffer.
//
// Block layouts (integers of headers and directories in the host's order; the block address
// and row number of a next-row address big-endian; a long column length low byte first):
//   segment header (0x10, 0x11): high-water extent number at 48, its blocks below the mark at
//     52, extent map at 92 (count, next map block address, entries of address and length
//     from 108); extent map block (0x12, 0x24): the map at 20; data block (0x06): transaction
//     slots n at 36, data header at 44 + 24 n (+ 8 in an ASSM segment) with the block's row
//     count at +2, the first table's at +16 and the row directory from +18.
//   row piece: flag (0x20 head, 0x10 deleted, 0x08 first, 0x04 last, 0x02 first column
//     continues, 0x01 last column continues), lock, column count, the head-row address of a
//     migrated row's data piece, the next-row address unless it is the last piece, columns
//     as a length byte (0xFF null, 0xFE two length bytes follow) and the bytes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/DatabaseIo/Oracle/OracleDatafile.h"

class OracleBlockScanner {
 public:
  enum Status {
    kBlock = 0,        // a block or row is available
    kEnd = 1,          // every segment is done
    kOpenFailed = 2,   // a datafile cannot be opened (getFailingDatafile)
    kShortRead = 3,    // a read did not deliver every byte (getFailingDatafile)
    kBadMap = 5,       // a segment header (error type 1) or map block (2) is not one
    kNoDatafile = 6,   // no datafile of the segment's tablespace has the relative file number
    kBadBlock = 7,     // a data block's contents point outside it (error data: its address)
  };
  static constexpr uint32_t kReadBufferSize = 1048576;
  // A row is at most this many pieces; a longer chain is a damaged block.
  static constexpr int kMaxPieces = 255;

  // One row: per column position up to the last needed, its bytes (valid until the next row)
  // or absent for a null.
  struct Row {
    std::vector<const unsigned char*> value;
    std::vector<uint32_t> length;
    std::vector<uint8_t> present;
    uint32_t columns = 0;  // positions read; later ones are null
  };

  // Over the segments and datafiles (not owned), scanned in list order.
  OracleBlockScanner(const std::vector<OracleTableSegment>* segments,
                     const std::vector<std::unique_ptr<OracleDatafile>>* datafiles);
  // Waits for a read ahead still running.
  ~OracleBlockScanner();
  OracleBlockScanner(const OracleBlockScanner&) = delete;
  OracleBlockScanner& operator=(const OracleBlockScanner&) = delete;

  // The next block below the high-water mark (kBlock) or a status.
  int nextBlock(const unsigned char*& block);
  // The next data block, skipping headers, maps and other blocks.
  int nextDataBlock(const unsigned char*& block);
  // Reads the data block's row directory: kBlock, or kBadBlock when it leaves the block.
  int openDataBlock(const unsigned char* block);
  // Rows of the data block opened last.
  uint32_t getRowCount() const { return rowCount_; }
  // The offset of row r of the opened block when it is the first piece of a live row (not a
  // deleted row, a migrated row's head or a continuation), else 0; kBadBlock in status when
  // the entry points outside the block.
  uint32_t firstPieceOffset(uint32_t r, int& status) {
    status = kBlock;
    int16_t entry = 0;
    std::memcpy(&entry, directory_ + 2 * r, 2);
    if (r + 1 < rowCount_) {
      // The next row's bytes are on their way while this one is put together.
      int16_t following = 0;
      std::memcpy(&following, directory_ + 2 * r + 2, 2);
      if (following >= firstEntry_ && static_cast<uint32_t>(following) < entryLimit_) {
        __builtin_prefetch(rowBase_ + following);
      }
    }
    if (entry < firstEntry_) return 0;  // -1 and the like: no row
    if (static_cast<uint32_t>(entry) + 3 > entryLimit_) {
      status = badBlock(currentAddress());
      return 0;
    }
    const uint32_t offset = dataHeader_ + static_cast<uint32_t>(entry);
    return (block_[offset] & 0x18) == 0x08 ? offset : 0;
  }
  // Puts together the row whose first piece lies at offset of the opened block, reading
  // columns 0 ... lastColumn; kBlock, or the status of a chained piece that failed.
  int readRow(uint32_t offset, uint32_t lastColumn, Row& row) {
    const uint32_t positions = lastColumn + 1;
    const uint32_t size = blockSize_;
    const unsigned char* const b = block_;
    if (row.value.size() < positions || offset + 3 > size || (b[offset] & 0x2F) != 0x2C) {
      return readPiecedRow(offset, lastColumn, row);
    }
    // The common row: one head piece that holds its columns whole. The row's arrays by their
    // addresses: a store of a byte would otherwise make the compiler fetch every array's
    // address again.
    const unsigned char** const values = row.value.data();
    uint32_t* const lengths = row.length.data();
    unsigned char* const present = row.present.data();
    const uint32_t wanted = std::min<uint32_t>(b[offset + 2], positions);
    uint32_t p = offset + 3;
    for (uint32_t c = 0; c < wanted; ++c) {
      if (p >= size) return badRow(row);
      uint32_t length = b[p++];
      if (length >= 0xFE) {
        if (length == 0xFF) {
          values[c] = b + p;
          lengths[c] = 0;
          present[c] = 0;
          continue;
        }
        if (p + 2 > size) return badRow(row);
        length = b[p] + 256u * b[p + 1];
        p += 2;
      }
      if (p + length > size) return badRow(row);
      values[c] = b + p;
      lengths[c] = length;
      present[c] = 1;
      p += length;
    }
    for (uint32_t c = wanted; c < positions; ++c) present[c] = 0;
    row.columns = wanted;
    return kBlock;
  }

  // The block road for rows held plainly: from row r of the opened block on, each live row
  // that is one head piece whose first `positions` columns are present and short (a length
  // byte under 0xFE) is copied to `to` as it is stored, its first `positions` columns one after
  // the other, each as its length byte and its bytes: what readRow gives for it, laid out so.
  // Directory entries without a row, deleted rows and pieces that do not begin a row are passed
  // as firstPieceOffset passes them. Stops at the block's end or at the first row it cannot
  // copy so (another form, a directory entry or column that leaves the block, or no room left),
  // with r that row's index, for firstPieceOffset and readRow to take it (and report a bad
  // block). Answers the bytes written; `rows` counts the rows copied.
  uint32_t copyPlainRows(uint32_t& r, uint32_t positions, unsigned char* to, uint32_t room,
                         uint32_t& rows) const;
  // The block road's rows where they lie: the rows copyPlainRows would copy from row r on, at
  // most `most` of them, each as the offsets in the opened block of its `positions` columns'
  // length bytes (each under 0xFE, its bytes following, all inside the block) in columns, one
  // row after the other, and its directory index in indexes. Stops as copyPlainRows stops (or
  // after `most` rows), with r the index of the row it stopped at. Answers the rows found.
  uint32_t findPlainRows(uint32_t& r, uint32_t positions, uint32_t* columns, uint32_t* indexes,
                         uint32_t most) const;
  // Bytes that may be read past the end of the opened block (their values mean nothing): for a
  // block of the read buffer those after it there and the buffer's slack, else none.
  uint32_t getReadablePastBlock() const { return readablePast_; }
  // Bytes a read buffer has past its end that may be read, never written.
  static constexpr uint32_t kReadSlack = 64;

  static void splitBlockAddress(uint32_t address, bool bigfile, uint32_t& file, uint32_t& block);
  static uint32_t makeBlockAddress(uint32_t file, uint32_t block, bool bigfile);

  int getErrorType() const { return errorType_; }
  uint32_t getErrorData() const { return errorData_; }
  // The datafile of a kOpenFailed or kShortRead status.
  const OracleDatafile* getFailingDatafile() const { return failing_; }
  // Blocks read from the datafiles so far.
  uint64_t getBlocksRead() const { return blocksRead_; }

 private:
  const OracleTableSegment& segment() const { return (*segments_)[static_cast<size_t>(seg_)]; }
  // The datafile of the current segment's tablespace with the relative file number, opened:
  // kBlock, kOpenFailed or kNoDatafile.
  int findDatafile(uint32_t file, OracleDatafile*& datafile);
  int readBlocks(uint32_t file, uint32_t block, uint32_t count, unsigned char* buffer);
  // Reads the block of a next-row address into the chained buffer and finds its row there.
  int readChainedPiece(const unsigned char* next, uint32_t& address, uint32_t& offset);
  int readHeader(uint32_t file, uint32_t block);
  bool validateSegmentHeaderBlock();
  bool isExtentMapBlock() const;
  // Where the extent map starts in the header buffer's block: 92 in a segment header, 20 in a
  // block that continues the map.
  uint32_t extentMapTable() const;
  // The current map's usable extent count and next map address, cut at the high-water mark.
  void mapBounds(uint32_t& count, uint32_t& next) const;
  uint32_t extentLength(uint32_t k) const;
  uint32_t extentAddress(uint32_t k) const;
  int readExtent();
  uint32_t blocksPerBuffer() const;
  // Asks the read-ahead thread for the run after the one in the read buffer when the current
  // map holds it.
  void startReadAhead();
  // Whether the run read ahead last is these blocks of the file, read whole: then it is swapped
  // into the read buffer.
  bool takeReadAhead(uint32_t file, uint32_t block, uint32_t count);
  // The data header offset of a block, or 0 when the block is too small for it.
  uint32_t dataHeader(const unsigned char* block) const;
  int badBlock(uint32_t address);
  // A row whose bytes leave the block: no columns, kBadBlock.
  int badRow(Row& row);
  // readRow's way for every row but one of a single head piece holding its columns whole:
  // pieces, migrated and chained rows, split columns; also sizes the row's arrays and reports
  // a head outside the block.
  int readPiecedRow(uint32_t offset, uint32_t lastColumn, Row& row);
  // The address of the block at the read buffer's current index.
  uint32_t currentAddress() const;
  // The walk under copyPlainRows and findPlainRows: from row r on, each plain row of
  // `positions` columns (N when N is not 0, which lets the column loop be unrolled) is handed
  // to sink.take(index, start, end): its directory index, the offset of its first column's
  // length byte and the offset past its last column; when Sink::kWantsColumns, the offset of
  // each column's length byte is stored at sink.nextColumns() first. The walk stops when
  // sink.hasRoom() is false before a row or take answers false for the row (no room for it), with
  // r that row's index, as it stops at a row that is not plain. Answers the rows taken.
  template <uint32_t N, class Sink>
  uint32_t walkPlainRows(uint32_t& r, uint32_t positions, Sink& sink) const;
  // walkPlainRows with N chosen by positions.
  template <class Sink>
  uint32_t walkAnyPlainRows(uint32_t& r, uint32_t positions, Sink& sink) const;

  // Zeroed memory of `size` bytes, and kReadSlack more to read past them, starting on a page
  // boundary; size() as a vector's.
  class PageBuffer {
   public:
    PageBuffer() = default;
    explicit PageBuffer(size_t size);
    unsigned char* data() const { return data_.get(); }
    size_t size() const { return size_; }
    void swap(PageBuffer& other) {
      data_.swap(other.data_);
      std::swap(size_, other.size_);
    }

   private:
    struct Free {
      void operator()(unsigned char* p) const;
    };
    std::unique_ptr<unsigned char, Free> data_;
    size_t size_ = 0;
  };

  const std::vector<OracleTableSegment>* segments_;
  const std::vector<std::unique_ptr<OracleDatafile>>* datafiles_;
  std::vector<unsigned char> header_;   // segment header or extent map block
  // Blocks of one extent, on page boundaries: the kernel copies a file's pages into a buffer
  // that starts off a page several times slower.
  PageBuffer read_;
  std::vector<unsigned char> chained_;  // one block of a chained piece
  std::vector<std::string> pieces_;     // per column position: bytes gathered over pieces

  // Scan position.
  int32_t seg_ = -1;
  uint32_t hwmExtent_ = 0;
  uint32_t hwmBlocks_ = 0;
  uint32_t mapOffset_ = 0;
  uint32_t extentIndex_ = 0;
  uint32_t earlierExtents_ = 0;
  int64_t blockIndex_ = -1;
  uint32_t blocksOfExtent_ = 0;
  uint32_t blocksInBuffer_ = 0;
  uint32_t bufferAddress_ = 0;  // block number of the read buffer's first block
  uint32_t bufferFile_ = 0;

  // The opened data block.
  const unsigned char* block_ = nullptr;
  uint32_t dataHeader_ = 0;
  uint32_t rowCount_ = 0;
  uint32_t blockSize_ = 0;
  // Of the opened block, for its rows: the row directory, the smallest entry that can be a
  // row (past the directory), the bound of an entry whose row head (3 bytes) lies inside the
  // block, and the address entries count from (the data header).
  const unsigned char* directory_ = nullptr;
  int32_t firstEntry_ = 0;
  uint32_t entryLimit_ = 0;
  const unsigned char* rowBase_ = nullptr;
  uint32_t readablePast_ = 0;

  int errorType_ = 0;
  uint32_t errorData_ = 0;
  const OracleDatafile* failing_ = nullptr;
  uint64_t blocksRead_ = 0;

  struct ReadAhead;
  std::unique_ptr<ReadAhead> ahead_;
};
