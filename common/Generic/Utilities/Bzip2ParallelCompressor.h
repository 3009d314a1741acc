// Parallel bzip2 compression: blocks of level x 100000 bytes, each a finished bzip2 stream; at
// most about 4 MiB of input is in flight at once.
#pragma once

#include <cstdint>

#include "common/Generic/Utilities/ParallelCompressor.h"

class PerformanceFeaturesControlInterface;

class Bzip2ParallelCompressor : public ParallelCompressor {
 public:
  // Null when the invocation does not enable parallel compression; else owned by the caller.
  // level: the bzip2 block size 1-9 in units of 100000 bytes.
  static Bzip2ParallelCompressor* create(int level, IntegratedActivityScheduler* scheduler,
                                         PerformanceFeaturesControlInterface* performanceControl,
                                         GarbageCollectedMemoryAllocator* allocator);
  // Bytes of block memory a compressor would take; 0 when parallel compression is off.
  static int64_t getMemoryRequirement(int level, IntegratedActivityScheduler* scheduler,
                                      PerformanceFeaturesControlInterface* performanceControl);
  // The number of activities for n offered: min(n, 4194304 / (level x 100000) + 1).
  static int32_t activityCountFor(int level, int32_t n);

  Bzip2ParallelCompressor(int level, IntegratedActivityScheduler* scheduler, int32_t activityCount,
                          GarbageCollectedMemoryAllocator* allocator);

 protected:
  void createActivities(int32_t count, int64_t blockSize) override;

 private:
  int32_t level_;
};
