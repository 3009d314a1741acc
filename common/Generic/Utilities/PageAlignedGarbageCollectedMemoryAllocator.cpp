// Unsupported page-aligned allocator: each operation is an internal error.
#include "common/Generic/Utilities/PageAlignedGarbageCollectedMemoryAllocator.h"

#include "common/Generic/Utilities/InternalError.h"

// Construction already ends in reportInternalError, so no instance is ever completed. The other
// three members exist to override the base's virtual functions, and allocate needs no return value
// because the call never comes back.
PageAlignedGarbageCollectedMemoryAllocator::PageAlignedGarbageCollectedMemoryAllocator() {
  reportInternalError(__FILE__, 40);
}

PageAlignedGarbageCollectedMemoryAllocator::~PageAlignedGarbageCollectedMemoryAllocator() {
  reportInternalError(__FILE__, 56);
}

void* PageAlignedGarbageCollectedMemoryAllocator::allocate(int32_t) {
  reportInternalError(__FILE__, 70);
}

void PageAlignedGarbageCollectedMemoryAllocator::release(void**) {
  reportInternalError(__FILE__, 109);
}
