// Reads bzip2 files: any number of bzip2 streams one after the other; libbz2 reads their framing
// and checks them.
#pragma once

#include <cstdint>

#include "common/Generic/Utilities/CompressedInputByteStream.h"

class Bzip2InputByteStream : public CompressedInputByteStream {
 public:
  // Takes ownership of inner.
  Bzip2InputByteStream(int64_t bufferSize, InputByteStreamInterface* inner,
                       GarbageCollectedMemoryAllocator* allocator);
  // An input stream allocates its buffer only.
  static int64_t getMemoryRequirement(int64_t bufferSize) { return bufferSize; }

 protected:
  bool endOfMember() override;
  bool readMemberHeader() override;
};
