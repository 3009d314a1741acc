// Bzip2 output; see Bzip2OutputByteStream.h.
#include "common/Generic/Utilities/Bzip2OutputByteStream.h"

#include "common/Generic/Utilities/Bzip2ParallelCompressor.h"
#include "common/Generic/Utilities/Bzip2Wrapper.h"
#include "common/Generic/Utilities/InternalError.h"

// Sets up bzip2 output with a codec for inline work and, if the performance control enables it, a
// parallel compressor. When create returns null, parallel_ stays null and only the codec is there
// to compress.
Bzip2OutputByteStream::Bzip2OutputByteStream(
    int level, int64_t bufferSize, RandomAccessOutputByteStreamInterface* inner, bool append,
    IntegratedActivityScheduler* scheduler,
    PerformanceFeaturesControlInterface* performanceControl,
    GarbageCollectedMemoryAllocator* allocator)
    : CompressedOutputByteStream(inner, append, allocator) {
  bufferSize_ = bufferSize;
  codec_ = new Bzip2Wrapper(level);
  if (scheduler == nullptr || performanceControl == nullptr) {
    reportInternalError(__FILE__, __LINE__);
  }
  parallel_ = Bzip2ParallelCompressor::create(level, scheduler, performanceControl, allocator);
}

int64_t Bzip2OutputByteStream::getMemoryRequirement(
    int level, int64_t bufferSize, IntegratedActivityScheduler* scheduler,
    PerformanceFeaturesControlInterface* performanceControl) {
  if (scheduler == nullptr || performanceControl == nullptr) {
    reportInternalError(__FILE__, __LINE__);
  }
  // Level 9, concurrency 2 and a 65536-byte buffer give 65536 + 2 x 900000 = 1865536.
  return bufferSize +
         Bzip2ParallelCompressor::getMemoryRequirement(level, scheduler, performanceControl);
}

void Bzip2OutputByteStream::writeTrailer() {
  // Pending output goes out before the state turns to finished; nothing is added, as libbz2 writes
  // the stream's end itself.
  writePending();
  code_ = kFinished;
}
