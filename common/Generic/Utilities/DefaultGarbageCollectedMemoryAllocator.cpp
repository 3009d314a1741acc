// Garbage-collected blocks. Each block sits 8 bytes into a segment of its own; those 8 bytes hold
// the segment's address, so a release finds the segment without a search and can check that the
// pointer really is a block of this kind.
#include "common/Generic/Utilities/DefaultGarbageCollectedMemoryAllocator.h"

#include <cstring>
#include <new>

#include "common/Generic/Utilities/DefaultMemorySegment.h"
#include "common/Generic/Utilities/InternalError.h"

namespace {
constexpr int32_t kHeader = 8;
static_assert(sizeof(DefaultMemorySegment*) <= kHeader);
}  // namespace

void* DefaultGarbageCollectedMemoryAllocator::allocate(int32_t size) {
  if (size < 0 || size > INT32_MAX - kHeader) throw std::bad_alloc();
  DefaultMemorySegment* segment = DefaultMemorySegment::create(size + kHeader);
  if (segment == nullptr) reportInternalError(__FILE__, 60);
  try {
    collector_.add(segment);
  } catch (...) {
    delete segment;
    throw;
  }
  char* memory = static_cast<char*>(segment->getAddress());
  memcpy(memory, &segment, sizeof segment);
  return memory + kHeader;
}

void DefaultGarbageCollectedMemoryAllocator::release(void** block) {
  if (block == nullptr) reportInternalError(__FILE__, 82);
  if (*block != nullptr) {
    char* memory = static_cast<char*>(*block) - kHeader;
    DefaultMemorySegment* segment;
    memcpy(&segment, memory, sizeof segment);
    if (segment == nullptr || segment->getAddress() != memory) reportInternalError(__FILE__, 94);
    collector_.destroy(segment);
  }
  *block = nullptr;
}
