// Unsupported page-aligned allocation function.
#include "common/Generic/Utilities/PageAlignedMemoryAllocator.h"

#include "common/Generic/Utilities/InternalError.h"

// Needs no return statement because reportInternalError never comes back, so callers receive no
// pointer.
PageAlignedMemorySegment* allocatePageAlignedMemorySegment(int32_t) {
  reportInternalError(__FILE__, 33);
}
