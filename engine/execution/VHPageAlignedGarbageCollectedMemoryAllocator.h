// The invocation's page-aligned allocator: blocks from the invocation's large-block memory area,
// which suit direct I/O. Blocks not handed back go with the memory area when the invocation ends.
#pragma once

#include "common/Generic/Utilities/GarbageCollectedMemoryAllocator.h"

class VHPageAlignedGarbageCollectedMemoryAllocator : public GarbageCollectedMemoryAllocator {
 public:
  VHPageAlignedGarbageCollectedMemoryAllocator() = default;
  ~VHPageAlignedGarbageCollectedMemoryAllocator() override = default;
  VHPageAlignedGarbageCollectedMemoryAllocator(const VHPageAlignedGarbageCollectedMemoryAllocator&) =
      delete;
  VHPageAlignedGarbageCollectedMemoryAllocator& operator=(
      const VHPageAlignedGarbageCollectedMemoryAllocator&) = delete;

  // A block of the large-block area.
  void* allocate(int32_t size) override;
  // Hands the block back to the large-block area.
  void release(void** block) override;
};
