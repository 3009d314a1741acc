// Parallel gzip compression; see GzipParallelCompressor.h.
#include "common/Generic/Utilities/GzipParallelCompressor.h"

#include <zlib.h>

#include "common/Generic/Utilities/GzipCompressionActivity.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/PerformanceFeaturesControlInterface.h"

GzipParallelCompressor* GzipParallelCompressor::create(
    int level, IntegratedActivityScheduler* scheduler,
    PerformanceFeaturesControlInterface* performanceControl,
    GarbageCollectedMemoryAllocator* allocator) {
  if (performanceControl == nullptr) reportInternalError(__FILE__, __LINE__);
  int count = 0;
  // A concurrency of zero or less counts as switched off, just like a false return.
  // getMemoryRequirement applies the same test, so the two must be changed together.
  if (!performanceControl->getCompressionConcurrency(count) || count <= 0) return nullptr;
  return new GzipParallelCompressor(level, scheduler, count, allocator);
}

int64_t GzipParallelCompressor::getMemoryRequirement(
    int, IntegratedActivityScheduler*, PerformanceFeaturesControlInterface* performanceControl) {
  if (performanceControl == nullptr) reportInternalError(__FILE__, __LINE__);
  int count = 0;
  if (!performanceControl->getCompressionConcurrency(count) || count <= 0) return 0;
  // One block for each activity: a concurrency of 8 gives 8 * 131072 = 1048576 bytes.
  return static_cast<int64_t>(count) * kBlockSize;
}

GzipParallelCompressor::GzipParallelCompressor(int level, IntegratedActivityScheduler* scheduler,
                                               int32_t activityCount,
                                               GarbageCollectedMemoryAllocator* allocator)
    : ParallelCompressor(scheduler, kBlockSize, activityCount, allocator),
      level_(level),
      crc_(0),
      inputCount_(0) {}

// inLength holds the bytes offered on entry and the bytes left on return, so the difference is
// what was taken: 1000 offered and 300 left adds 700 to inputCount_.
void GzipParallelCompressor::compress(const unsigned char* in, int64_t& inLength, bool more,
                                      unsigned char* out, int64_t& outLength, bool& keepGoing,
                                      bool& failed, int& code) {
  int64_t before = inLength;
  ParallelCompressor::compress(in, inLength, more, out, outLength, keepGoing, failed, code);
  inputCount_ += before - inLength;
}

void GzipParallelCompressor::createActivities(int32_t count, int64_t blockSize) {
  if (count <= 0) reportInternalError(__FILE__, __LINE__);
  for (int32_t i = 0; i < count; ++i) {
    // Each activity gets its own codec at the same level, so blocks share no deflate state.
    // collect relies on all of them being of this class.
    activities_.push_back(new GzipCompressionActivity(blockSize, level_, allocator_));
  }
}

void GzipParallelCompressor::collect(DataCompressionActivity* activity, int64_t& consumed,
                                     bool& failed, int& code) {
  // The base call comes first because it sets consumed, the block length that the CRC step below
  // needs.
  ParallelCompressor::collect(activity, consumed, failed, code);
  uint64_t blockCrc = static_cast<GzipCompressionActivity*>(activity)->getCrc();
  // Yields the CRC of the joined data from the two CRCs and the second part's length, without
  // reading the bytes again. The result depends on order, so blocks must be collected in input
  // order. The starting value 0 is the CRC of no data, so the first block's CRC passes through
  // unchanged.
  crc_ = crc32_combine(static_cast<uLong>(crc_), static_cast<uLong>(blockCrc),
                       static_cast<z_off_t>(consumed));
}
