// Factory of the identifier counter with its range check.
#include "common/Generic/Utilities/IndexableIDAllocatorImp.h"

#include "common/Generic/Utilities/InternalError.h"

IndexableIDAllocator* IndexableIDAllocator::create(uint32_t exhausted, uint32_t first,
                                                   uint32_t last) {
  // The exhausted value inside the range would be handed out as an identifier too.
  if (first <= exhausted && exhausted <= last) reportInternalError(__FILE__, 37);
  return new IndexableIDAllocatorImp(exhausted, first, last);
}
