// Reads uncompressed bytes from compressed bytes that come from an inner stream: buffering of the
// compressed input, the codec loop, the end-of-data rules and the error message. The gzip and
// bzip2 forms add the member header and the member end.
#pragma once

#include <cstdint>
#include <string>

#include "common/Generic/Utilities/InputByteStreamInterface.h"

class DataCompressionWrapperInterface;
class GarbageCollectedMemoryAllocator;

class CompressedInputByteStream : public InputByteStreamInterface {
 public:
  // Code-word states that no library code takes.
  static constexpr int kNotStarted = 100;
  static constexpr int kHeaderDue = 101;
  static constexpr int kFinished = 102;
  static constexpr int kNoError = 42;

  // Gives the buffer back and deletes the inner stream and the codec.
  ~CompressedInputByteStream() override;
  CompressedInputByteStream(const CompressedInputByteStream&) = delete;
  CompressedInputByteStream& operator=(const CompressedInputByteStream&) = delete;

  bool getName(std::string& name) override;
  bool open() override;
  // A compressed stream is never the inner stream of another: both stop the process.
  int getAlignment() override;
  int getTransferUnit() override;
  int read(void* buffer, int size, int& count) override;
  bool close() override;
  BasicExceptionMessage* getErrorMessage() override;

 protected:
  // Takes ownership of inner; bufferSize is a multiple of the inner stream's alignment and unit.
  CompressedInputByteStream(int64_t bufferSize, InputByteStreamInterface* inner,
                            GarbageCollectedMemoryAllocator* allocator);

  // Reads more compressed bytes behind the pending ones when the codec needs them.
  virtual bool fillInput();
  // Called when the codec reported the end of a compressed stream; false ends the read.
  virtual bool endOfMember() = 0;
  // Called while a member header is due; false ends the read.
  virtual bool readMemberHeader() = 0;

  // Marks a failure: status 0 with the message number and operation code.
  void fail(int messageNumber, int operation);
  // Consumes n pending bytes.
  void skip(int64_t n) {
    next_ += n;
    pending_ -= n;
  }

  int32_t code_;

  bool libraryStreamOpen_ = false;  // the codec's stream is to be ended
  int32_t messageNumber_;
  int32_t operation_;
  unsigned char* buffer_;
  uint64_t bufferSize_;
  unsigned char* next_;
  int64_t pending_;
  DataCompressionWrapperInterface* codec_;  // owned; made by the subclass constructor
  int32_t status_;
  int32_t innerStatus_;
  InputByteStreamInterface* inner_;             // owned
  GarbageCollectedMemoryAllocator* allocator_;  // borrowed
  int32_t allocationFailure_;
};
