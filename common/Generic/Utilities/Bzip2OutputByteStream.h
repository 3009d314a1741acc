// Writes bzip2 data: one stream made inline, or in parallel one finished stream per block and a
// last stream made from no input.
#pragma once

#include <cstdint>

#include "common/Generic/Utilities/CompressedOutputByteStream.h"

class IntegratedActivityScheduler;
class PerformanceFeaturesControlInterface;

class Bzip2OutputByteStream : public CompressedOutputByteStream {
 public:
  // Takes ownership of inner; level is the bzip2 block size 1-9 in units of 100000 bytes.
  Bzip2OutputByteStream(int level, int64_t bufferSize,
                        RandomAccessOutputByteStreamInterface* inner, bool append,
                        IntegratedActivityScheduler* scheduler,
                        PerformanceFeaturesControlInterface* performanceControl,
                        GarbageCollectedMemoryAllocator* allocator);
  // Bytes a stream will allocate: its buffer and the parallel compressor's block memory.
  static int64_t getMemoryRequirement(int level, int64_t bufferSize,
                                      IntegratedActivityScheduler* scheduler,
                                      PerformanceFeaturesControlInterface* performanceControl);

 protected:
  void writeTrailer() override;
};
