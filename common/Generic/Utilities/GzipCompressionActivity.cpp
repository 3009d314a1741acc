// A block of a parallel gzip compression; see GzipCompressionActivity.h.
#include "common/Generic/Utilities/GzipCompressionActivity.h"

#include "common/Generic/Utilities/GzipWrapper.h"

GzipCompressionActivity::GzipCompressionActivity(int64_t blockSize, int level,
                                                 GarbageCollectedMemoryAllocator* allocator)
    : DataCompressionActivity(blockSize, allocator), gzip_(new GzipWrapper(level)) {
  // The base class works through codec_, while getCrc and resetCodec use gzip_; both must point at
  // the same object.
  codec_ = gzip_;
}

uint64_t GzipCompressionActivity::getCrc() const { return gzip_->getCrc(); }

// The reset also restarts the CRC, so getCrc covers one block and can be combined with those of
// other blocks.
void GzipCompressionActivity::resetCodec() { gzip_->resetCompression(); }
