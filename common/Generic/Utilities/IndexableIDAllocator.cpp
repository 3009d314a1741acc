// The unsupported factory form of identifier allocators.
#include "common/Generic/Utilities/IndexableIDAllocator.h"

#include "common/Generic/Utilities/InternalError.h"

IndexableIDAllocator* IndexableIDAllocator::create() { reportInternalError(__FILE__, 54); }
