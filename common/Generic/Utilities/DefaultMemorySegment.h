// A heap segment of a fixed size; also used on its own as a scoped buffer.
#pragma once

#include <cstdint>

#include "common/Generic/Utilities/MemorySegment.h"

class DefaultMemorySegment : public MemorySegment {
 public:
  // Allocates size bytes; allocation failure throws std::bad_alloc.
  explicit DefaultMemorySegment(int32_t size);
  ~DefaultMemorySegment() override;

  DefaultMemorySegment(const DefaultMemorySegment&) = delete;
  DefaultMemorySegment& operator=(const DefaultMemorySegment&) = delete;

  // A new segment owned by the caller.
  static DefaultMemorySegment* create(int32_t size);

  void* getAddress() const override { return address_; }
  int32_t getSize() const override { return size_; }
  MemoryDescriptor getDescriptor() const override;

 private:
  char* address_;  // owned
  int32_t size_;
};
