// A piece of memory owned by an object.
#pragma once

#include <cstdint>

#include "common/Generic/Utilities/MemoryDescriptor.h"

class MemorySegment {
 public:
  virtual ~MemorySegment() = default;
  // Address of the segment's memory.
  virtual void* getAddress() const = 0;
  // Its size in bytes.
  virtual int32_t getSize() const = 0;
  // Address and size together.
  virtual MemoryDescriptor getDescriptor() const = 0;
};
