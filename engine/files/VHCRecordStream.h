// Mainframe record streams and the raw-to-record adapter.
//
// A labelled target in mainframe fixed or variable format is written through a
// VHCOutputRawToRecordIOAdapter: a file object that takes the engine's output bytes in chunks of
// any size, cuts them into records with a record input stream (records of the record length, or
// records each led by a 4-byte record descriptor word) and hands each record to a record output
// stream, which gathers records into blocks in the IBM fixed or variable layout (blocked or not,
// spanned or not) and writes each block through the file object beneath.
//
// Variable blocks (all big-endian): a block descriptor word (block length including itself, then
// two zero bytes), then one or more segments, each a record descriptor word (segment length
// including the word, the segment code: 0 a whole record, 1 first, 3 middle, 2 last segment; a
// zero byte) and its data. Fixed blocks are records back to back.
#pragma once

#include <cstdint>

#include "engine/files/VHCFile.h"

// The longest variable record: a record descriptor word may say at most 32756 (32752 data bytes).
constexpr int32_t kVhcLongestRdwLength = 32756;

class VHCRecordStream {
 public:
  VHCRecordStream(VHCFileInterface* file, int64_t capacity);
  virtual ~VHCRecordStream();
  VHCRecordStream(const VHCRecordStream&) = delete;
  VHCRecordStream& operator=(const VHCRecordStream&) = delete;

  virtual int32_t maximumRecordLength() const = 0;
  virtual void flush() {}
  // Input streams: the next record, or null and 0 when more bytes are needed.
  virtual void nextRecord(const unsigned char** record, int64_t* length);
  // Output streams: adds a record.
  virtual void putRecord(const unsigned char* record, int64_t length);
  // Moves one record in the stream's direction.
  virtual void transferRecord(const unsigned char** record, int64_t* length) = 0;

  // The caller's bytes an input stream reads from (borrowed).
  void attach(VHCBuffer* input) { attached_ = input; }
  VHCFileInterface* file() const { return file_; }
  int status() const { return status_; }
  int statusDetail() const { return statusDetail_; }

 protected:
  VHCBuffer* buffer_;              // owned: the carry of an input stream, the block of an output one
  VHCBuffer* attached_ = nullptr;  // borrowed
  VHCFileInterface* file_;         // borrowed; may be null
  int status_ = kVhcSuccess;
  int statusDetail_ = 0;
};

// What framing a record in a buffer found.
enum class VhcFrame { kRecord, kNeedMore, kInvalid };

class VHCRecordInputStream : public VHCRecordStream {
 public:
  using VHCRecordStream::VHCRecordStream;
  void nextRecord(const unsigned char** record, int64_t* length) override;
  void transferRecord(const unsigned char** record, int64_t* length) override {
    nextRecord(record, length);
  }
  // Looks for a record at the buffer's cursor: kRecord with its offset from the cursor, its
  // length and the bytes it takes up.
  virtual VhcFrame frameRecord(VHCBuffer* buffer, int64_t* offset, int64_t* length,
                               int64_t* consumed) = 0;

  // Without an attached buffer the stream reads its file; each fill sets whether more data
  // may come (it returned every byte asked for).
  void setMoreData(bool more) { moreData_ = more; }

 private:
  bool moreData_ = false;
};

// Records of a fixed length.
class VHCFixedInputStream : public VHCRecordInputStream {
 public:
  explicit VHCFixedInputStream(int32_t recordLength, VHCFileInterface* file = nullptr);
  int32_t maximumRecordLength() const override { return recordLength_; }
  VhcFrame frameRecord(VHCBuffer* buffer, int64_t* offset, int64_t* length,
                       int64_t* consumed) override;

 private:
  int32_t recordLength_;
};

// Records each led by a record descriptor word. A word of length 4 is an empty record.
class VHCUnblockedVariableInputStream : public VHCRecordInputStream {
 public:
  explicit VHCUnblockedVariableInputStream(VHCFileInterface* file = nullptr);
  int32_t maximumRecordLength() const override { return 32760; }
  VhcFrame frameRecord(VHCBuffer* buffer, int64_t* offset, int64_t* length,
                       int64_t* consumed) override;
};

class VHCRecordOutputStream : public VHCRecordStream {
 public:
  using VHCRecordStream::VHCRecordStream;
  void flush() override;
  void transferRecord(const unsigned char** record, int64_t* length) override {
    putRecord(*record, *length);
  }
  // Writes the block through the file and empties it.
  virtual void writeBlock();
};

class VHCMVSFixedOutputStream : public VHCRecordOutputStream {
 public:
  VHCMVSFixedOutputStream(VHCFileInterface* file, int32_t recordLength, int32_t blockSize);
  int32_t maximumRecordLength() const override { return recordLength_; }
  void putRecord(const unsigned char* record, int64_t length) override;

 private:
  int32_t recordLength_;
};

class VHCMVSVariableOutputStream : public VHCRecordOutputStream {
 public:
  VHCMVSVariableOutputStream(VHCFileInterface* file, bool spanned, bool blocked,
                             int32_t blockSize);
  int32_t maximumRecordLength() const override { return 32760; }
  void putRecord(const unsigned char* record, int64_t length) override;
  void flush() override { writeBlock(); }
  void writeBlock() override;

 private:
  int64_t freeSpace() const;
  void appendSegment(const unsigned char* data, int64_t length, int code);

  bool spanned_;
  bool blocked_;
};

// A file object that cuts the bytes written to it into records and writes them as blocks.
class VHCOutputRawToRecordIOAdapter : public VHCFileInterface {
 public:
  // Both streams are borrowed unless `owning`, when the adapter deletes them and the output
  // stream's file with itself (as the factory makes it); the file is the output stream's.
  VHCOutputRawToRecordIOAdapter(VHCRecordInputStream* input, VHCRecordOutputStream* output,
                                bool owning = false)
      : input_(input), output_(output), owning_(owning) {}
  ~VHCOutputRawToRecordIOAdapter() override;

  int status() const override { return output_->file()->status(); }
  int statusDetail() const override { return output_->file()->statusDetail(); }
  VHCFileInformation* information() override { return output_->file()->information(); }
  int descriptor() const override { return output_->file()->descriptor(); }
  void describe(VHCFileDescription* description) override {
    output_->file()->describe(description);
  }
  bool isOpen() const override { return output_->file()->isOpen(); }
  void open(int mode) override { output_->file()->open(mode); }
  void read(void*, int64_t, int64_t*) override;
  // Every byte counts as written; a partial record waits in the input stream for the next call.
  void write(const void* buffer, int64_t length, int64_t* transferred) override;
  // Writes the last block and closes the file; a partial record left over is dropped.
  void close() override;

 private:
  VHCRecordInputStream* input_;
  VHCRecordOutputStream* output_;
  bool owning_;
};
