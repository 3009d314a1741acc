// Allocator whose blocks may be handed back early and are all freed when it is destroyed.
#pragma once

#include <cstdint>

class GarbageCollectedMemoryAllocator {
 public:
  virtual ~GarbageCollectedMemoryAllocator() = default;

  // A new block of size bytes, at least 8-byte aligned, owned by the allocator.
  virtual void* allocate(int32_t size) = 0;
  // Frees the block that *block holds (nothing when it is null) and sets *block to null.
  virtual void release(void** block) = 0;

  // The entry points callers use.
  void* allocateMemory(int32_t size) { return allocate(size); }
  void releaseMemory(void** block) { release(block); }
};
