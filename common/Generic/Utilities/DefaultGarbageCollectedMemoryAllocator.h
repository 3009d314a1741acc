// The working garbage-collected allocator: one segment per block, owned by an object collector.
#pragma once

#include <cstdint>

#include "common/Generic/Utilities/GarbageCollectedMemoryAllocator.h"
#include "common/Generic/Utilities/ObjectCollector.h"

class DefaultGarbageCollectedMemoryAllocator : public GarbageCollectedMemoryAllocator {
 public:
  DefaultGarbageCollectedMemoryAllocator() = default;
  // Frees every block that is still out.
  ~DefaultGarbageCollectedMemoryAllocator() override = default;

  DefaultGarbageCollectedMemoryAllocator(const DefaultGarbageCollectedMemoryAllocator&) = delete;
  DefaultGarbageCollectedMemoryAllocator& operator=(const DefaultGarbageCollectedMemoryAllocator&) =
      delete;

  // A block of size bytes behind an 8-byte header that names its segment.
  void* allocate(int32_t size) override;
  // Checks the header and frees the block's segment; a block of another kind is an internal error.
  void release(void** block) override;

 private:
  ObjectCollector collector_;  // owns one DefaultMemorySegment per block that is out
};
