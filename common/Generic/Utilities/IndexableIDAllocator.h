// Hands out identifiers first, first + 1, ..., last once each, then a fixed "exhausted" value.
#pragma once

#include <cstdint>

class IndexableIDAllocator {
 public:
  virtual ~IndexableIDAllocator() = default;
  // The next identifier, or the exhausted value once the range is used up.
  virtual uint32_t allocateID() = 0;

  // A new allocator owned by the caller; exhausted must lie outside [first, last].
  static IndexableIDAllocator* create(uint32_t exhausted, uint32_t first, uint32_t last);
  // The form without a range is not supported: it stops the process.
  static IndexableIDAllocator* create();
};
