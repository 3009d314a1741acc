// A block of a parallel bzip2 compression: every block becomes a finished bzip2 stream.
#pragma once

#include "common/Generic/Utilities/DataCompressionActivity.h"

class Bzip2CompressionActivity : public DataCompressionActivity {
 public:
  Bzip2CompressionActivity(int64_t blockSize, int level,
                           GarbageCollectedMemoryAllocator* allocator);

 protected:
  void resetCodec() override;
};
