// A block of a parallel gzip compression: a deflate stream restarted for every block.
#pragma once

#include "common/Generic/Utilities/DataCompressionActivity.h"

class GzipWrapper;

class GzipCompressionActivity : public DataCompressionActivity {
 public:
  GzipCompressionActivity(int64_t blockSize, int level, GarbageCollectedMemoryAllocator* allocator);
  // CRC-32 of the block's consumed bytes.
  uint64_t getCrc() const;

 protected:
  void resetCodec() override;

 private:
  GzipWrapper* gzip_;  // the codec, seen as its own class
};
