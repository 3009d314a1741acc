// Parallel bzip2 compression; see Bzip2ParallelCompressor.h.
#include "common/Generic/Utilities/Bzip2ParallelCompressor.h"

#include <algorithm>

#include "common/Generic/Utilities/Bzip2CompressionActivity.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/PerformanceFeaturesControlInterface.h"

// Decides whether bzip2 compression runs in parallel and with how many blocks. Both create and
// getMemoryRequirement ask the performance control for the concurrency and limit it through
// activityCountFor, so the estimate matches the blocks made. The constructor passes block size and
// count to the base class, and createActivities fills activities_ with one object per block.
int32_t Bzip2ParallelCompressor::activityCountFor(int level, int32_t n) {
  // Has to precede the division, which level 0 would make a division by zero.
  if (level < 1 || level > 9) reportInternalError(__FILE__, __LINE__);
  // For 8 offered, level 9 gives 4194304 / 900000 + 1 = 5; level 1 allows up to 42.
  return std::min<int32_t>(n, 4194304 / (level * 100000) + 1);
}

Bzip2ParallelCompressor* Bzip2ParallelCompressor::create(
    int level, IntegratedActivityScheduler* scheduler,
    PerformanceFeaturesControlInterface* performanceControl,
    GarbageCollectedMemoryAllocator* allocator) {
  if (performanceControl == nullptr) reportInternalError(__FILE__, __LINE__);
  int count = 0;
  // A failed query and a count of 0 both mean no parallel compression.
  if (!performanceControl->getCompressionConcurrency(count) || count <= 0) return nullptr;
  return new Bzip2ParallelCompressor(level, scheduler, activityCountFor(level, count), allocator);
}

int64_t Bzip2ParallelCompressor::getMemoryRequirement(
    int level, IntegratedActivityScheduler*,
    PerformanceFeaturesControlInterface* performanceControl) {
  if (performanceControl == nullptr) reportInternalError(__FILE__, __LINE__);
  int count = 0;
  if (!performanceControl->getCompressionConcurrency(count) || count <= 0) return 0;
  return static_cast<int64_t>(activityCountFor(level, count)) * level * 100000;
}

Bzip2ParallelCompressor::Bzip2ParallelCompressor(int level, IntegratedActivityScheduler* scheduler,
                                                 int32_t activityCount,
                                                 GarbageCollectedMemoryAllocator* allocator)
    : ParallelCompressor(scheduler, static_cast<int64_t>(level) * 100000, activityCount,
                         allocator),
      level_(level) {}

void Bzip2ParallelCompressor::createActivities(int32_t count, int64_t blockSize) {
  if (count <= 0) reportInternalError(__FILE__, __LINE__);
  for (int32_t i = 0; i < count; ++i) {
    activities_.push_back(new Bzip2CompressionActivity(blockSize, level_, allocator_));
  }
}
