// The process memory facts of the memory plans; see vhmemroom.h.
#include "engine/sort/vhmemroom.h"

#include <algorithm>

#include "engine/api/vhmem.h"

std::int64_t vhmem_address_space_room() {
  const std::int64_t usable = vhmem_usable();
  // Under a data-size limit the kernel counts every private mapping of the process, not only
  // the large blocks the total holds: general blocks, thread stacks, the libraries' data.
  const std::int64_t limit = vhmem_data_limit();
  if (limit < 0) return usable;
  const std::int64_t mapped = vhmem_data_mapped();
  const std::int64_t left = limit - mapped > 0 ? limit - mapped : 0;
  return std::min(usable, static_cast<std::int64_t>(0.75 * static_cast<double>(left)));
}

std::int64_t vhmem_guideline_room(std::int64_t* allocated) {
  std::int64_t available = 0;
  std::int64_t none = 0;
  vhmem_available(&available, &none, allocated);
  return available;
}

std::int32_t vhmem_unknown_flag() { return vhmem_physical() > 0 ? 0 : 1; }

std::int64_t vhmem_invocation_available() {
  std::int64_t inUse = 0;
  std::int64_t peak = 0;
  std::int64_t general = 0;
  vhmem_invocation_usage(&inUse, &peak, &general);
  const std::int64_t room = vhmem_usable() - inUse - general;
  return room > 0 ? room : 0;
}

std::int64_t vhmem_held_before_plan(std::int64_t memory) {
  if (memory <= 0) return 0;
  const std::int64_t resident = vhmem_resident_now();
  if (resident >= memory) return 0;
  return std::min(resident, memory / 2);
}

std::int64_t vh_compressed_object_memory(int kind, int writing, int level,
                                         std::int64_t bufferSize) {
  if (kind == 1) {
    // zlib's own figures: deflate 2^(windowBits+2) + 2^(memLevel+9) with a 32 KiB window and
    // memory level 8; inflate its 32 KiB window and about 7 KiB of state.
    const std::int64_t work = writing != 0 ? (std::int64_t{1} << 17) + (std::int64_t{1} << 17)
                                           : (std::int64_t{1} << 15) + 7168;
    return work + bufferSize;
  }
  if (kind == 2) {
    // bzip2's figures: compressing 400 KiB + 8 x the block size, decompressing 100 KiB + 4 x it
    // (blocks of level x 100 KB).
    if (level < 1 || level > 9) level = 9;
    const std::int64_t block = static_cast<std::int64_t>(level) * 100000;
    return (writing != 0 ? 409600 + 8 * block : 102400 + 4 * block) + bufferSize;
  }
  return 0;
}
