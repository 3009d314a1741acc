// Unsupported page-aligned segment: each operation is an internal error.
#include "common/Generic/Utilities/PageAlignedMemorySegment.h"

#include "common/Generic/Utilities/InternalError.h"

// No segment ever finishes construction, since the constructor itself ends in reportInternalError.
// The getters and the destructor only fill the MemorySegment interface, and they return no value
// because that call never comes back.
PageAlignedMemorySegment::PageAlignedMemorySegment(int32_t) { reportInternalError(__FILE__, 42); }

PageAlignedMemorySegment::~PageAlignedMemorySegment() { reportInternalError(__FILE__, 71); }

void* PageAlignedMemorySegment::getAddress() const { reportInternalError(__FILE__, 101); }

int32_t PageAlignedMemorySegment::getSize() const { reportInternalError(__FILE__, 117); }

MemoryDescriptor PageAlignedMemorySegment::getDescriptor() const {
  reportInternalError(__FILE__, 133);
}
