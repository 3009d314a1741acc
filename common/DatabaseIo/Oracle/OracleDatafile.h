// The storage of an Oracle table as the direct read sees it: OracleTableSegment (one table or
// table-partition segment: where its header block lies, its tablespace, block size and flags)
// and OracleDatafile (one datafile of a tablespace the table uses, read block by block through
// a descriptor of its own, positioned so that consecutive reads of one extent need no seek).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

class OracleTableSegment {
 public:
  // Segment flag bit 11: the segment is compressed.
  static constexpr int32_t kCompressedFlag = 2048;

  int32_t getHeaderFile() const { return headerFile_; }
  void setHeaderFile(int32_t file) { headerFile_ = file; }
  int32_t getRelativeFileNumber() const { return relativeFile_; }
  void setRelativeFileNumber(int32_t file) { relativeFile_ = file; }
  int32_t getHeaderBlock() const { return headerBlock_; }
  // Block 0 is a file header, never a segment's: an internal-error exception.
  void headerBlock(int32_t block);
  const std::string& getTablespaceName() const { return tablespaceName_; }
  void setTablespaceName(const std::string& name) { tablespaceName_ = name; }
  bool isBigfile() const { return bigfile_; }
  void setBigfile(bool bigfile) { bigfile_ = bigfile; }
  int32_t getTablespaceNumber() const { return tablespace_; }
  void setTablespaceNumber(int32_t number) { tablespace_ = number; }
  int32_t getBlockSize() const { return blockSize_; }
  void setBlockSize(int32_t size) { blockSize_ = size; }
  bool usesAutoSegmentSpaceManagement() const { return assm_; }
  void setAutoSegmentSpaceManagement(bool assm) { assm_ = assm; }
  int32_t getSegmentFlags() const { return flags_; }
  void setSegmentFlags(int32_t flags) { flags_ = flags; }
  bool isCompressed() const { return (flags_ & kCompressedFlag) != 0; }

 private:
  int32_t headerFile_ = 0;
  int32_t relativeFile_ = 0;
  int32_t headerBlock_ = 0;
  std::string tablespaceName_;
  bool bigfile_ = false;
  int32_t tablespace_ = 0;
  int32_t blockSize_ = 0;
  bool assm_ = false;
  int32_t flags_ = 0;
};

class OracleDatafile {
 public:
  OracleDatafile(int32_t fileNumber, int32_t relativeFileNumber, int32_t tablespaceNumber,
                 int32_t blockSize, const std::string& name);
  // Closes the file.
  ~OracleDatafile();
  OracleDatafile(const OracleDatafile&) = delete;
  OracleDatafile& operator=(const OracleDatafile&) = delete;

  int32_t getFileNumber() const { return fileNumber_; }
  int32_t getRelativeFileNumber() const { return relativeFile_; }
  int32_t getTablespaceNumber() const { return tablespace_; }
  int32_t getBlockSize() const { return blockSize_; }
  const std::string& getName() const { return name_; }

  // True when the file is open or the process may read it (the file is not opened).
  bool isReadable();
  // Opens the file for reading (once); false when it cannot be opened.
  bool open();
  bool isOpen() const { return fd_ >= 0; }
  // Reads count blocks from block number block into buffer with one read call, seeking only
  // when the position differs; false on a failed seek or a short read (position then -1).
  bool read(uint32_t block, unsigned char* buffer, uint32_t count);
  // The same read at an explicit offset, for another thread while this one reads: leaves the
  // position and the error of the file alone; the operating system's error number in error (0
  // for an end of file) when it answers false.
  bool readAt(uint32_t block, unsigned char* buffer, uint32_t count, int32_t& error) const;
  void close();
  // The end of the furthest block read from the file so far, in bytes.
  uint64_t getFurthestRead() const { return furthest_.load(std::memory_order_relaxed); }
  // The operating system's error text and number of the last failure.
  std::string getErrorMessage() const;
  int32_t getErrorCode() const { return errorCode_; }

 private:
  int32_t fileNumber_;
  int32_t relativeFile_;
  int32_t tablespace_;
  int32_t blockSize_;
  std::string name_;
  int fd_ = -1;
  int64_t position_ = -1;  // where the next read starts; -1 when unknown
  int32_t errorCode_ = 0;
  mutable std::atomic<uint64_t> furthest_{0};
  void noteRead(uint64_t end) const;
};
