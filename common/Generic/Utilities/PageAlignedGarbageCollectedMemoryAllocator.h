// Page-aligned garbage-collected allocator: declared for completeness, not supported on this
// platform (every operation stops the process).
#pragma once

#include <cstdint>

#include "common/Generic/Utilities/GarbageCollectedMemoryAllocator.h"
#include "common/Generic/Utilities/ObjectCollector.h"

class PageAlignedGarbageCollectedMemoryAllocator : public GarbageCollectedMemoryAllocator {
 public:
  PageAlignedGarbageCollectedMemoryAllocator();
  ~PageAlignedGarbageCollectedMemoryAllocator() override;

  PageAlignedGarbageCollectedMemoryAllocator(const PageAlignedGarbageCollectedMemoryAllocator&) =
      delete;
  PageAlignedGarbageCollectedMemoryAllocator& operator=(
      const PageAlignedGarbageCollectedMemoryAllocator&) = delete;

  void* allocate(int32_t size) override;
  void release(void** block) override;

 private:
  ObjectCollector collector_;
};
