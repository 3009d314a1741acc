// Heap segments: one array allocation per segment.
#include "common/Generic/Utilities/DefaultMemorySegment.h"

#include <cstddef>
#include <new>

// Pairs one array allocation in the constructor with one delete in the destructor; the size check
// precedes the cast because a negative size would turn into a huge unsigned one.
DefaultMemorySegment::DefaultMemorySegment(int32_t size) : address_(nullptr), size_(size) {
  if (size < 0) throw std::bad_alloc();
  address_ = new char[static_cast<size_t>(size)];
}

DefaultMemorySegment::~DefaultMemorySegment() { delete[] address_; }

DefaultMemorySegment* DefaultMemorySegment::create(int32_t size) {
  return new DefaultMemorySegment(size);
}

// The descriptor carries the segment's own address, not a copy of the bytes, so it must not be
// used after the segment is gone.
MemoryDescriptor DefaultMemorySegment::getDescriptor() const {
  MemoryDescriptor d;
  d.address = address_;
  d.length = size_;
  return d;
}
