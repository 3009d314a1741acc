// Writes one gzip member: a ten-byte header (no name, time or system), raw deflate data made
// inline or in parallel blocks, and the trailer of CRC-32 and length. In append mode the member
// follows the existing content, which makes a multi-member file.
#pragma once

#include <cstdint>

#include "common/Generic/Utilities/CompressedOutputByteStream.h"

class GzipWrapper;
class GzipParallelCompressor;
class IntegratedActivityScheduler;
class PerformanceFeaturesControlInterface;

class GzipOutputByteStream : public CompressedOutputByteStream {
 public:
  // Takes ownership of inner. Compresses in parallel when the performance control enables it.
  GzipOutputByteStream(int level, int64_t bufferSize, RandomAccessOutputByteStreamInterface* inner,
                       bool append, IntegratedActivityScheduler* scheduler,
                       PerformanceFeaturesControlInterface* performanceControl,
                       GarbageCollectedMemoryAllocator* allocator);
  // Bytes a stream will allocate: its buffer and the parallel compressor's block memory.
  static int64_t getMemoryRequirement(int level, int64_t bufferSize,
                                      IntegratedActivityScheduler* scheduler,
                                      PerformanceFeaturesControlInterface* performanceControl);

 protected:
  bool startCompression() override;
  void writeTrailer() override;
  // CRC-32 then length, least significant byte first.
  void buildTrailer();

 private:
  GzipWrapper* gzip_;                         // the codec, seen as its own class
  GzipParallelCompressor* gzipParallel_;      // the parallel compressor, when there is one
  unsigned char trailer_[8];
  int32_t trailerPlaced_;
};
