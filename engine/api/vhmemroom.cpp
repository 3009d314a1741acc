// The process memory facts of the memory plans; see vhmemroom.h.
#include "engine/api/vhmemroom.h"

#include "engine/api/vhmem.h"

std::int64_t vhmem_address_space_room() { return vhmem_usable(); }

std::int64_t vhmem_guideline_room(std::int64_t* allocated) {
  std::int64_t available = 0;
  std::int64_t none = 0;
  vhmem_available(&available, &none, allocated);
  return available;
}

std::int32_t vhmem_unknown_flag() { return vhmem_physical() > 0 ? 0 : 1; }
