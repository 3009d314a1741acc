// Allocation for memory that an invocation's workers share.
//
// No shared segment is ever attached, so the pool never has a chunk to cut from: with the
// shared memory kind a request is internal error VHGTSHMF case 1; with the private kind the
// general area serves.
#include "engine/api/vhshm.h"

#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/sort/vhppctl.h"

void* vhgtshmf(std::int64_t size) {
  if (vhppctl_memory_kind() != 5) vhinterr("VHGTSHMF", 1);
  return vhgtmef(size);
}

void vhfrshmf(void** pointer) {
  if (vhppctl_memory_kind() != 5) vhinterr("VHGTSHMF", 1);
  vhfrmef(pointer);
}
