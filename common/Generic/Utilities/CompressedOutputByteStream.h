// Writes uncompressed bytes as compressed bytes to an inner stream: the compressed-output buffer,
// the codec loop (inline, or block-parallel through a ParallelCompressor), appending to an
// existing target, and the error message. The gzip and bzip2 forms add the header and trailer.
#pragma once

#include <cstdint>
#include <string>

#include "common/Generic/Utilities/OutputByteStreamInterface.h"

class DataCompressionWrapperInterface;
class GarbageCollectedMemoryAllocator;
class ParallelCompressor;
class RandomAccessOutputByteStreamInterface;

class CompressedOutputByteStream : public OutputByteStreamInterface {
 public:
  static constexpr int kNotStarted = 100;
  static constexpr int kFinished = 102;
  static constexpr int kNoError = 42;

  // Deletes the parallel compressor, the inner stream and the codec; gives the buffer back.
  ~CompressedOutputByteStream() override;
  CompressedOutputByteStream(const CompressedOutputByteStream&) = delete;
  CompressedOutputByteStream& operator=(const CompressedOutputByteStream&) = delete;

  bool getName(std::string& name) override;
  bool open() override;
  // A compressed stream is never the inner stream of another: both stop the process.
  int getAlignment() override;
  int getTransferUnit() override;
  int write(const void* data, int size, int& count) override;
  bool close() override;
  BasicExceptionMessage* getErrorMessage() override;

 protected:
  // Takes ownership of inner; append reopens the existing target and adds to it.
  CompressedOutputByteStream(RandomAccessOutputByteStreamInterface* inner, bool append,
                             GarbageCollectedMemoryAllocator* allocator);

  virtual bool startCompression();
  // One codec (or parallel) step into the buffer space at out.
  virtual void compressStep(const unsigned char* in, int64_t& inLength, unsigned char* out,
                            int64_t& outLength, bool more);
  // Writes the pending bytes out when no free space is left.
  virtual void flushIfFull(int64_t freeSpace);
  virtual void writePending();
  virtual void finishCompression();
  virtual void writeTrailer() = 0;

  void fail(int messageNumber, int operation);
  // Free bytes behind the pending ones.
  int64_t freeSpace() const { return buffer_ + bufferSize_ - (cursor_ + pending_); }

  int32_t code_;
  int32_t messageNumber_;
  int32_t operation_;
  unsigned char* buffer_;
  int64_t bufferSize_;  // set by the subclass constructor
  unsigned char* cursor_;
  int64_t pending_;
  DataCompressionWrapperInterface* codec_;  // owned
  int32_t status_;
  int32_t innerStatus_;
  OutputByteStreamInterface* inner_;                  // owned
  RandomAccessOutputByteStreamInterface* randomAccess_;  // the same object
  bool append_;
  ParallelCompressor* parallel_;  // owned; null when compressing inline
  bool compressing_;
  GarbageCollectedMemoryAllocator* allocator_;  // borrowed
  int32_t allocationFailure_;
  bool ended_;  // the codec or the parallel compressor was ended at close
};
