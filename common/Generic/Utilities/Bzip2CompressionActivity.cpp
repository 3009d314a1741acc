// A block of a parallel bzip2 compression; see Bzip2CompressionActivity.h.
#include "common/Generic/Utilities/Bzip2CompressionActivity.h"

#include "common/Generic/Utilities/Bzip2Wrapper.h"

// Compresses a block with a Bzip2Wrapper of its own, restarted by resetCodec.
Bzip2CompressionActivity::Bzip2CompressionActivity(int64_t blockSize, int level,
                                                   GarbageCollectedMemoryAllocator* allocator)
    : DataCompressionActivity(blockSize, allocator) {
  codec_ = new Bzip2Wrapper(level);
}

void Bzip2CompressionActivity::resetCodec() {
  // Must come first: initCompression zeroes the stream state, losing memory not yet released.
  codec_->endCompression();
  codec_->initCompression(true);
}
