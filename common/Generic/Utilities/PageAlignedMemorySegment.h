// Page-aligned segment: declared for completeness, not supported on this platform (every operation
// stops the process). The engine has its own page-aligned allocator.
#pragma once

#include <cstdint>

#include "common/Generic/Utilities/MemorySegment.h"

class PageAlignedMemorySegment : public MemorySegment {
 public:
  explicit PageAlignedMemorySegment(int32_t size);
  ~PageAlignedMemorySegment() override;

  PageAlignedMemorySegment(const PageAlignedMemorySegment&) = delete;
  PageAlignedMemorySegment& operator=(const PageAlignedMemorySegment&) = delete;

  void* getAddress() const override;
  int32_t getSize() const override;
  MemoryDescriptor getDescriptor() const override;
};
