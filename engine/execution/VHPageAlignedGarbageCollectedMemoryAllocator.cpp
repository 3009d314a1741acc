// The invocation's page-aligned allocator; see VHPageAlignedGarbageCollectedMemoryAllocator.h.
#include "engine/execution/VHPageAlignedGarbageCollectedMemoryAllocator.h"

#include "engine/api/vhmem.h"

void* VHPageAlignedGarbageCollectedMemoryAllocator::allocate(int32_t size) { return vhgtmea(size); }

// Takes the address of the caller's pointer; a null address or a pointer that is already null
// never reaches vhfrmea.
void VHPageAlignedGarbageCollectedMemoryAllocator::release(void** block) {
  if (block != nullptr && *block != nullptr) vhfrmea(block);
}
