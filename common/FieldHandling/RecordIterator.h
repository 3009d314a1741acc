// Walks over consecutive records in a buffer: records that begin with a 2-byte length word
// (IteratorRecordWithRDW) or records of one fixed length (IteratorRecordWithFixedLength). A record
// cut off by the buffer's end is never current.
#pragma once

#include <cstdint>

class RecordIterator {
 public:
  virtual ~RecordIterator() = default;
  // Positions on the first record of buffer.
  virtual void start(const unsigned char* buffer, uint32_t length) = 0;
  // Moves to the following record.
  virtual void next() = 0;
  // The offset of the current position in the buffer.
  virtual uint32_t getOffset() const = 0;

  // The current record, null when no complete record is there, and its length.
  const unsigned char* getCurrentRecord() const { return current_; }
  uint32_t getCurrentLength() const { return currentLength_; }

 protected:
  const unsigned char* current_ = nullptr;
  uint32_t currentLength_ = 0;
};

// Records whose first 2 bytes (most significant first) hold their length minus 2.
class IteratorRecordWithRDW : public virtual RecordIterator {
 public:
  void start(const unsigned char* buffer, uint32_t length) override;
  void next() override;
  uint32_t getOffset() const override { return offset_; }

 private:
  // The length of the complete record at offset at (length word included), 0 when none is there.
  uint32_t recordAt(uint32_t at) const {
    const uint32_t room = length_ - at;
    if (room < 2) return 0;
    const uint32_t length = ((static_cast<uint32_t>(buffer_[at]) << 8) | buffer_[at + 1]) + 2;
    return length <= room ? length : 0;
  }

  // The offset never passes length_ (it moves only over a record found within the buffer), and a
  // null buffer has length 0.
  const unsigned char* buffer_ = nullptr;
  uint32_t length_ = 0;
  uint32_t offset_ = 0;
};

// Records of recordLength bytes each; with a length of 0 no record is ever current.
class IteratorRecordWithFixedLength : public virtual RecordIterator {
 public:
  explicit IteratorRecordWithFixedLength(int32_t recordLength) : recordLength_(recordLength) {}
  void start(const unsigned char* buffer, uint32_t length) override;
  void next() override;
  uint32_t getOffset() const override { return offset_; }

 private:
  void takeRecord();

  int32_t recordLength_;
  const unsigned char* buffer_ = nullptr;
  uint32_t length_ = 0;
  uint32_t offset_ = 0;
};
