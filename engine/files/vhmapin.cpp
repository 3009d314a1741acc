// Registered input mappings; see vhmapin.h. The registry is a fixed table the trap handler reads
// without a lock: a slot is claimed by its owner flag, then its bounds are published; the handler
// reads the bounds of every owned slot.
#include "engine/files/vhmapin.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

#include "engine/api/vhintr.h"

namespace {

constexpr int kMapSlots = 256;

struct MapSlot {
  std::atomic<int32_t> owned{0};
  std::atomic<uintptr_t> begin{0};
  std::atomic<uintptr_t> end{0};
  std::atomic<int32_t> cut{0};
};

MapSlot g_mapSlots[kMapSlots];

uintptr_t mapPageSize() {
  static const uintptr_t size = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  return size;
}

int32_t claimMapSlot() {
  for (int32_t i = 0; i < kMapSlots; ++i) {
    int32_t expected = 0;
    if (g_mapSlots[i].owned.compare_exchange_strong(expected, 1, std::memory_order_acq_rel)) {
      return i;
    }
  }
  return -1;
}

}  // namespace

bool vh_map_input(int fd, int64_t offset, int64_t length, int32_t advice, MappedInput* map) {
  *map = MappedInput{};
  if (offset < 0 || length <= 0 || vhtrphdl_installed() == 0) return false;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || offset + length > st.st_size) return false;
  const int32_t slot = claimMapSlot();
  if (slot < 0) return false;
  const int own = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (own < 0) {
    g_mapSlots[slot].owned.store(0, std::memory_order_release);
    return false;
  }
  const int64_t page = static_cast<int64_t>(mapPageSize());
  const int64_t start = offset / page * page;
  const size_t rawLength = static_cast<size_t>(offset - start + length);
  int flags = MAP_PRIVATE;
  if ((advice & kMappedInputPopulate) != 0) flags |= MAP_POPULATE;
  void* raw = mmap(nullptr, rawLength, PROT_READ, flags, fd, static_cast<off_t>(start));
  if (raw == MAP_FAILED) {
    close(own);
    g_mapSlots[slot].owned.store(0, std::memory_order_release);
    return false;
  }
  if ((advice & kMappedInputSequential) != 0) madvise(raw, rawLength, MADV_SEQUENTIAL);
  MapSlot& s = g_mapSlots[slot];
  s.cut.store(0, std::memory_order_relaxed);
  s.begin.store(reinterpret_cast<uintptr_t>(raw), std::memory_order_relaxed);
  s.end.store(reinterpret_cast<uintptr_t>(raw) + rawLength, std::memory_order_release);
  map->raw = raw;
  map->rawLength = rawLength;
  map->base = static_cast<const unsigned char*>(raw) + (offset - start);
  map->length = length;
  map->offset = offset;
  map->fd = own;
  map->slot = slot;
  return true;
}

bool vh_mapped_input_cut(const MappedInput& map) {
  if (map.slot < 0) return false;
  if (g_mapSlots[map.slot].cut.load(std::memory_order_acquire) != 0) return true;
  struct stat st;
  return fstat(map.fd, &st) != 0 || st.st_size < map.offset + map.length;
}

void vh_unmap_input(MappedInput* map) {
  if (map->slot >= 0) {
    MapSlot& s = g_mapSlots[map->slot];
    s.end.store(0, std::memory_order_relaxed);
    s.begin.store(0, std::memory_order_release);
    munmap(map->raw, map->rawLength);
    close(map->fd);
    s.owned.store(0, std::memory_order_release);
  }
  *map = MappedInput{};
}

int vh_mapped_input_take_fault(const void* address) {
  const uintptr_t at = reinterpret_cast<uintptr_t>(address);
  for (MapSlot& s : g_mapSlots) {
    if (s.owned.load(std::memory_order_acquire) == 0) continue;
    const uintptr_t end = s.end.load(std::memory_order_acquire);
    const uintptr_t begin = s.begin.load(std::memory_order_relaxed);
    if (at < begin || at >= end) continue;
    // Zeros in place of every page from the fault's on: the pages after it are past the file's
    // end too. Other threads touching them take no fault once the zeros are mapped.
    const uintptr_t from = at / mapPageSize() * mapPageSize();
    void* zeros = mmap(reinterpret_cast<void*>(from), end - from, PROT_READ,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    if (zeros == MAP_FAILED) return 0;
    s.cut.store(1, std::memory_order_release);
    return 1;
  }
  return 0;
}
