// One block of a parallel compression: its own codec, input slice and output buffer. It runs on
// a worker of the invocation's scheduler; the compressor hands it input, runs it, then copies
// its output behind that of the blocks before it.
#pragma once

#include <cstdint>

#include "common/Generic/System/RunnableInterface.h"

class DataCompressionWrapperInterface;
class GarbageCollectedMemoryAllocator;

class DataCompressionActivity : public RunnableInterface {
 public:
  // Code of prepare when the output buffer cannot be allocated.
  static constexpr int kAllocationFailed = 200;

  // Frees the output buffer and ends a started codec.
  ~DataCompressionActivity() override;
  DataCompressionActivity(const DataCompressionActivity&) = delete;
  DataCompressionActivity& operator=(const DataCompressionActivity&) = delete;

  // Restarts the codec and compresses the block it was given in one step.
  void run() override;
  // Starts the codec for joinable blocks and allocates the output buffer.
  virtual void prepare(bool& failed, int& code);
  // The next block; more tells whether input follows it.
  virtual void setInput(const unsigned char* data, int64_t length, bool more);
  // When space can take the whole output buffer, the block is compressed straight into target.
  virtual void offerDirectOutput(unsigned char* target, int64_t space);
  // Moves output produced and not yet delivered into the caller's space and advances it.
  virtual void copyOutput(unsigned char*& target, int64_t& space);
  // Input used by the last run, and whether the codec failed (with its code).
  virtual void collect(int64_t& consumed, bool& failed, int& code);

  DataCompressionWrapperInterface* codec() const { return codec_; }
  int64_t getConsumed() const { return consumed_; }
  bool hasPendingOutput() const { return pending_ > 0 || directLength_ > 0; }

 protected:
  DataCompressionActivity(int64_t blockSize, GarbageCollectedMemoryAllocator* allocator);
  // Brings the codec to a fresh state for the next block.
  virtual void resetCodec() = 0;

  DataCompressionWrapperInterface* codec_;  // owned; set by the subclass constructor

 private:
  int64_t blockSize_;
  const unsigned char* input_;
  int64_t inputLength_;
  bool more_;
  int64_t consumed_;
  unsigned char* output_;
  int64_t outputSize_;
  int64_t readPosition_;
  int64_t pending_;
  int32_t code_;  // 100 before prepare, 102 once the codec was ended, else the last codec code
  unsigned char* directTarget_;
  int64_t directLength_;
  GarbageCollectedMemoryAllocator* allocator_;  // borrowed
};
