// A stage buffer of records as the stages and the database statements see it: the data area,
// the bytes of it filled with records, the buffer's running number in its producer's output and
// the marks of the producer's final buffer. StageBuffer owns the memory; the stages and their
// buffer managers own the buffers.
#pragma once

#include <cstdint>
#include <string>

class DataBuffer {
 public:
  // The record length assumed when no stage of a link knows one, and the buffer size of a
  // write statement whose rows vary in length.
  static constexpr int32_t APPROXIMATE_BUFFER_SIZE = 2097152;

  DataBuffer() { reset(); }
  DataBuffer(const DataBuffer&) = delete;
  DataBuffer& operator=(const DataBuffer&) = delete;
  virtual ~DataBuffer() = default;

  // A copy of the buffer's text (nothing in the stage framework sets it).
  virtual std::string getText() const { return text_; }
  // Start of the data area.
  virtual unsigned char* getBuffer() = 0;
  // Usable bytes of the data area.
  virtual int32_t getBufferSize() const = 0;

  void setSequenceNumber(int32_t number) { sequenceNumber_ = number; }
  int32_t getSequenceNumber() const { return sequenceNumber_; }
  // Set on the final buffer of a producer's data.
  void setLastBuffer(bool last) { lastBuffer_ = last; }
  bool isLastBuffer() const { return lastBuffer_; }
  // Set by the database reader together with the last-buffer mark; no stage reads it.
  void setEndOfData(bool end) { endOfData_ = end; }
  bool isEndOfData() const { return endOfData_; }
  // Bytes of the data area that hold records.
  void setFilledSize(int32_t size) { filledSize_ = size; }
  int32_t getFilledSize() const { return filledSize_; }
  void setText(const std::string& text) { text_ = text; }
  // Number and filled size 0, both marks cleared, the text empty.
  void reset() {
    sequenceNumber_ = 0;
    lastBuffer_ = false;
    endOfData_ = false;
    filledSize_ = 0;
    text_.clear();
  }

 private:
  int32_t sequenceNumber_;
  bool lastBuffer_;
  bool endOfData_;
  int32_t filledSize_;
  std::string text_;
};
