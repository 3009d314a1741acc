// Parallel gzip compression: blocks of 128 KiB, each a fresh deflate state ended on a byte
// boundary, so that the pieces join into one deflate stream; keeps the combined CRC-32 and the
// input count that the gzip trailer needs.
#pragma once

#include <cstdint>

#include "common/Generic/Utilities/ParallelCompressor.h"

class PerformanceFeaturesControlInterface;

class GzipParallelCompressor : public ParallelCompressor {
 public:
  static constexpr int64_t kBlockSize = 131072;

  // Null when the invocation does not enable parallel compression; else owned by the caller.
  static GzipParallelCompressor* create(int level, IntegratedActivityScheduler* scheduler,
                                        PerformanceFeaturesControlInterface* performanceControl,
                                        GarbageCollectedMemoryAllocator* allocator);
  // Bytes of block memory a compressor would take; 0 when parallel compression is off.
  static int64_t getMemoryRequirement(int level, IntegratedActivityScheduler* scheduler,
                                      PerformanceFeaturesControlInterface* performanceControl);

  GzipParallelCompressor(int level, IntegratedActivityScheduler* scheduler, int32_t activityCount,
                         GarbageCollectedMemoryAllocator* allocator);

  void compress(const unsigned char* in, int64_t& inLength, bool more, unsigned char* out,
                int64_t& outLength, bool& keepGoing, bool& failed, int& code) override;
  // CRC-32 of every byte consumed so far.
  uint64_t getCrc() const { return crc_; }
  int64_t getInputCount() const { return inputCount_; }

 protected:
  void createActivities(int32_t count, int64_t blockSize) override;
  void collect(DataCompressionActivity* activity, int64_t& consumed, bool& failed,
               int& code) override;

 private:
  int32_t level_;
  uint64_t crc_;
  int64_t inputCount_;
};
