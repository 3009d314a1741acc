// Memory areas and zones of an invocation.
//
// Ordinary areas (general, permanent, zone) give blocks with a 16-byte header {next, requested
// size}; every live block is on its area's list, so an area is released by walking it. Blocks of
// up to 288 bytes fall into 18 size classes of 16-byte steps; a freed one goes on its class's
// free list and is handed out again for any request of the class. Classes 0-3 are carved from
// zone chunks of 80 or 20 blocks. The large-block area gives page-aligned blocks whose header
// lies before the alignment gap; the distance from header + 16 to the data is kept at data - 4
// and at header + 16.
//
// Freeing never reads memory in front of a pointer it has not found on the area's list: the
// list is walked comparing each block's data address first, so a foreign pointer is refused
// without touching it.
#include "engine/api/vhmem.h"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "common/Generic/Utilities/InternalError.h"
#include "engine/api/InvocationContext.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhmemarea.h"
#include "engine/api/vhmonitor.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhswitch.h"
#include "engine/api/vhwarn.h"
#include "engine/execution/vhclonemap.h"
#include "engine/tasks/vhppctl.h"

namespace {

constexpr int kClasses = 18;
constexpr int kZoneClasses = 4;
constexpr std::int64_t kHeader = sizeof(BlockHeader);
constexpr int kNoMemory = 84;
constexpr int kInternal = 20;
constexpr int kSuccess = 42;

// The process-wide VARNHOLT_MEMORY answer for the ordinary areas: 0 unread, 1 on, 2 off.
std::atomic<int> ordinaryFill{0};

// The size class of a request; every size above 288 bytes answers kClasses (no class).
int classOf(std::int64_t size) {
  if (size <= 0) return 0;
  const std::int64_t c = (size - 1) / 16;
  return c < kClasses ? static_cast<int>(c) : kClasses;
}
std::int64_t capacityOf(int c) { return static_cast<std::int64_t>(c) * 16 + 16; }
char* dataOf(BlockHeader* h) { return reinterpret_cast<char*>(h) + kHeader; }

long pageSize() {
  static const long page = sysconf(_SC_PAGESIZE);
  return page;
}

// Data address of a large block from its header: the first page boundary at least 20 bytes on.
char* alignedDataOf(BlockHeader* h) {
  const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(h) + 20;
  const std::uintptr_t page = static_cast<std::uintptr_t>(pageSize());
  return reinterpret_cast<char*>((start + page - 1) / page * page);
}

// Bytes mapped for a large block of size bytes: the header's page, then the data's pages.
std::size_t largeMappedBytes(std::int64_t size) {
  const auto page = static_cast<std::size_t>(pageSize());
  return page + (static_cast<std::size_t>(size) + page - 1) / page * page;
}

// Large blocks of kLargePageBytes and more start their data on such a boundary, so that the
// kernel can back the whole of one advised for large pages with them: at an ordinary page
// boundary only the whole 2 MiB spans the block happens to contain can have one.
constexpr std::size_t kLargePageBytes = std::size_t{2} << 20;

// The mapping of a large block of size bytes (largeMappedBytes of it, its data on a 2 MiB
// boundary when it is that large), or MAP_FAILED.
void* mapLarge(std::int64_t size) {
  const std::size_t bytes = largeMappedBytes(size);
  constexpr int kProtection = PROT_READ | PROT_WRITE;
  constexpr int kFlags = MAP_PRIVATE | MAP_ANONYMOUS;
  if (static_cast<std::size_t>(size) < kLargePageBytes || bytes > SIZE_MAX - kLargePageBytes) {
    return mmap(nullptr, bytes, kProtection, kFlags, -1, 0);
  }
  void* raw = mmap(nullptr, bytes + kLargePageBytes, kProtection, kFlags, -1, 0);
  if (raw == MAP_FAILED) return mmap(nullptr, bytes, kProtection, kFlags, -1, 0);
  const auto page = static_cast<std::uintptr_t>(pageSize());
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t data =
      (start + page + kLargePageBytes - 1) / kLargePageBytes * kLargePageBytes;
  const std::uintptr_t header = data - page;
  const std::uintptr_t end = start + bytes + kLargePageBytes;
  if (header > start) munmap(raw, header - start);
  if (end > header + bytes) munmap(reinterpret_cast<void*>(header + bytes), end - (header + bytes));
  return reinterpret_cast<void*>(header);
}

RuntimeServices& rt() { return vhctx()->runtime; }

[[noreturn]] void raiseCode(int code, const char* routine) {
  if (code == -1) {
    code = kNoMemory;
    routine = "VHCREZN";
  }
  const std::int32_t one = 1;
  vhperr_raise(code, 1024, 2, kInsertInteger, &one, 4, kInsertText, routine,
               static_cast<int>(std::strlen(routine)));
}

void warnNotFound(const char* routine) {
  const std::int32_t one = 1;
  vhperr_warn(kInternal, 2, kInsertInteger, &one, 4, kInsertText, routine,
              static_cast<int>(std::strlen(routine)));
}

// vhcrezn: a new empty area; the first area of the invocation also makes the size-class table
// and the first ordinary area of the process reads VARNHOLT_MEMORY for all of them.
MemoryArea* makeArea() {
  RuntimeServices& r = rt();
  if (r.sizeClasses == nullptr) {
    r.sizeClasses = static_cast<void**>(std::calloc(kClasses, sizeof(void*)));
    if (r.sizeClasses == nullptr) return nullptr;
  }
  auto* area = static_cast<MemoryArea*>(std::calloc(1, sizeof(MemoryArea)));
  if (area == nullptr) return nullptr;
  area->freeLists = r.sizeClasses;
  if (ordinaryFill.load(std::memory_order_relaxed) == 0) {
    const int on = vhswitch_read("VARNHOLT_MEMORY", 15, "33", 2);
    int expected = 0;
    ordinaryFill.compare_exchange_strong(expected, on ? 1 : 2);
  }
  return area;
}

BlockHeader* popClass(MemoryArea* area, int c) {
  auto* head = static_cast<BlockHeader*>(area->freeLists[c]);
  if (head != nullptr) area->freeLists[c] = head->next;
  return head;
}

void pushClass(void** lists, int c, BlockHeader* h) {
  h->next = static_cast<BlockHeader*>(lists[c]);
  lists[c] = h;
}

void* takeBlock(MemoryArea** slot, std::int64_t size, int* code);

// Threads one zone chunk of class c onto its free list; false when no chunk could be had.
bool refillZone(int c) {
  const std::int64_t blockBytes = c == 0 ? 32 : c * 16 + 32;
  const int count = c == 0 ? 80 : 20;
  int code = 0;
  char* chunk = static_cast<char*>(takeBlock(&rt().zoneArea, blockBytes * count, &code));
  if (chunk == nullptr) return false;
  for (int i = 0; i < count; ++i)
    pushClass(rt().sizeClasses, c, reinterpret_cast<BlockHeader*>(chunk + i * blockBytes));
  return true;
}

// The common step of every ordinary allocation; none with *code 20 or 84 on failure, and
// *code -1 when the area itself could not be made.
void* takeBlock(MemoryArea** slot, std::int64_t size, int* code) {
  if (size < 0) {
    *code = kInternal;
    return nullptr;
  }
  if (*slot == nullptr) {
    *slot = makeArea();
    if (*slot == nullptr) {
      *code = -1;
      return nullptr;
    }
  }
  MemoryArea* area = *slot;
  const int c = classOf(size);
  BlockHeader* h = nullptr;
  if (c < kClasses) {
    h = popClass(area, c);
    if (h == nullptr && c < kZoneClasses) {
      if (refillZone(c)) h = popClass(area, c);
    } else if (h == nullptr) {
      h = static_cast<BlockHeader*>(std::malloc(kHeader + capacityOf(c)));
    }
  } else if (size <= INT64_MAX - kHeader) {  // larger ones cannot be had with their header
    h = static_cast<BlockHeader*>(std::malloc(kHeader + size));
  }
  if (h == nullptr) {
    *code = kNoMemory;
    return nullptr;
  }
  h->size = size;
  h->next = area->blocks;
  area->blocks = h;
  area->currentBytes += size;
  if (ordinaryFill.load(std::memory_order_relaxed) == 1) std::memset(dataOf(h), 0xFF, size);
  return dataOf(h);
}

// Unlinks the block whose data address is data from the area; none when it is not there.
BlockHeader* unlinkBlock(MemoryArea* area, const void* data) {
  if (area == nullptr) return nullptr;
  BlockHeader** link = &area->blocks;
  for (BlockHeader* h = area->blocks; h != nullptr; link = &h->next, h = h->next) {
    const char* own = area->alignment != 0 ? alignedDataOf(h) : dataOf(h);
    if (own == data) {
      *link = h->next;
      return h;
    }
  }
  return nullptr;
}

// Frees a block of the area (step 3): the freed size, 0 for a null pointer, -1 when the block
// is not the area's.
std::int64_t freeBlock(MemoryArea* area, void** pointer) {
  if (pointer == nullptr) return -1;
  if (*pointer == nullptr) return 0;
  BlockHeader* h = unlinkBlock(area, *pointer);
  if (h == nullptr) return -1;
  const std::int64_t size = h->size;
  if (area->alignment != 0) {
    munmap(h, largeMappedBytes(size));
  } else {
    const int c = classOf(size);
    if (c < kClasses)
      pushClass(area->freeLists, c, h);
    else
      std::free(h);
  }
  *pointer = nullptr;
  area->currentBytes -= size;
  return size;
}

// Frees every block of the area and the area record; returns the bytes it held.
std::int64_t destroyArea(MemoryArea** slot) {
  MemoryArea* area = *slot;
  if (area == nullptr) return 0;
  const std::int64_t held = area->currentBytes;
  while (area->blocks != nullptr) {
    void* data = area->alignment != 0 ? alignedDataOf(area->blocks) : dataOf(area->blocks);
    freeBlock(area, &data);
  }
  std::free(area);
  *slot = nullptr;
  return held;
}

bool ordinaryAreasLocked() { return vhppctl_worker_kind() == 7; }

void* generalBlock(std::int64_t size, int* code) {
  const bool locked = ordinaryAreasLocked();
  if (locked) vhmem_lock();
  void* data = takeBlock(&rt().generalArea, size, code);
  if (locked) vhmem_unlock();
  return data;
}

// The large-block area's own VARNHOLT_MEMORY answer, read once per invocation.
bool largeFill() {
  std::atomic_ref<std::int32_t> cell(rt().largeMemorySwitch);
  if (cell.load() == 0) cell.store(vhswitch_read("VARNHOLT_MEMORY", 15, "33", 2) ? 1 : 2);
  return cell.load() == 1;
}

}  // namespace

void* vhgtmef(std::int64_t size) {
  int code = 0;
  void* data = generalBlock(size, &code);
  if (data == nullptr) raiseCode(code, "VHGETBK");
  return data;
}

void* vhgtmef_try(std::int64_t size) {
  int code = 0;
  return generalBlock(size, &code);
}

std::int64_t vhfrmef(void** pointer) {
  const bool locked = ordinaryAreasLocked();
  if (locked) vhmem_lock();
  const std::int64_t freed = freeBlock(rt().generalArea, pointer);
  if (locked) vhmem_unlock();
  if (freed < 0) warnNotFound("VHFRMEF");
  return freed;
}

void* vhgtmps(std::int64_t size) {
  int code = 0;
  void* data = takeBlock(&rt().permanentArea, size, &code);
  if (data == nullptr) raiseCode(code, "VHGETBK");
  std::memset(data, 0, static_cast<std::size_t>(size));
  return data;
}

std::int64_t vhfrmps(void** pointer) {
  const std::int64_t freed = freeBlock(rt().permanentArea, pointer);
  if (freed < 0) warnNotFound("VHFRMPS");
  return freed;
}

void* vhgetbk(MemoryArea** area, std::int64_t size) {
  int code = 0;
  void* data = takeBlock(area, size, &code);
  if (data == nullptr) raiseCode(code, "VHGETBK");
  return data;
}

void* vhgtmea(std::int64_t size) {
  RuntimeServices& r = rt();
  if (vhppctl_memory_kind() == 6) {
    // Shared-pool fragments: the pool never holds a segment, so none fits.
    raiseCode(kNoMemory, "VHGTMEA");
  }
  vhmem_lock();
  if (r.largeArea == nullptr) {
    r.largeArea = makeArea();
    if (r.largeArea == nullptr) {
      vhmem_unlock();
      raiseCode(kNoMemory, "VHCREZN");
    }
    r.largeArea->alignment = static_cast<std::int32_t>(pageSize());
  }
  const bool fill = largeFill();
  int code = 0;
  void* raw = nullptr;
  if (size < 0)
    code = kInternal;
  else if (size > INT64_MAX - 2 * pageSize())
    code = kNoMemory;
  else {
    // Large blocks are mapped of their own, so that a freed one leaves the process at once
    // instead of staying resident in the allocator's heap beyond the run's memory limit.
    raw = mapLarge(size);
    if (raw == MAP_FAILED) {
      raw = nullptr;
      code = kNoMemory;
    }
  }
  if (code != 0) {
    vhmem_unlock();
    raiseCode(code, "VHGTMEA");
  }
  auto* h = static_cast<BlockHeader*>(raw);
  char* data = alignedDataOf(h);
  const std::int32_t distance = static_cast<std::int32_t>(data - dataOf(h));
  std::memcpy(dataOf(h), &distance, sizeof distance);
  std::memcpy(data - sizeof distance, &distance, sizeof distance);
  h->size = size;
  h->next = r.largeArea->blocks;
  r.largeArea->blocks = h;
  r.largeArea->currentBytes += size;
  if (r.largeArea->currentBytes > r.largeArea->peakBytes)
    r.largeArea->peakBytes = r.largeArea->currentBytes;
  if (fill) std::memset(data, 0xFF, static_cast<std::size_t>(size));
  vhmem_figures_add_large(size);
  vhmem_unlock();
  return data;
}

void vhfrmea(void** pointer) {
  if (vhppctl_worker_kind() == 8) reportInternalError("vhshmmgt", 657);
  vhmem_lock();
  std::int64_t freed = freeBlock(rt().largeArea, pointer);
  vhmem_unlock();
  if (freed < 0) {
    warnNotFound("VHFRMEA");
    freed = 0;
  }
  vhmem_figures_sub_large(freed);
}

void* vh_alloc_maybe_shared(std::int64_t size) { return vhgtmef(size); }

std::int32_t vhmem_block_size(const void* data) {
  if (data == nullptr) return -1;
  BlockHeader h;
  std::memcpy(&h, static_cast<const char*>(data) - kHeader, sizeof h);
  return static_cast<std::int32_t>(h.size);
}

int vhmem_release_large() {
  vhmem_figures_sub_large(destroyArea(&rt().largeArea));
  return kSuccess;
}

void vhmem_release_permanent() { destroyArea(&rt().permanentArea); }

int vhmem_release_all() {
  RuntimeServices& r = rt();
  destroyArea(&r.permanentArea);
  vhmem_figures_sub_large(destroyArea(&r.largeArea));
  destroyArea(&r.generalArea);
  if (r.sizeClasses != nullptr) {
    for (int c = kZoneClasses; c < kClasses; ++c)
      while (auto* h = static_cast<BlockHeader*>(r.sizeClasses[c])) {
        r.sizeClasses[c] = h->next;
        std::free(h);
      }
  }
  destroyArea(&r.zoneArea);
  std::free(r.sizeClasses);
  r.sizeClasses = nullptr;
  vhmem_figures_shared(-r.sharedPoolBytes);
  r.sharedPoolBytes = 0;
  return kSuccess;
}

void* vhclonememoryfragment(void* data) {
  if (data == nullptr) return nullptr;
  if (void* copy = vhclonedmemorymap_get_clone(data)) return copy;
  const std::int32_t size = vhmem_block_size(data);
  if (size < 0) vhinterr("vhclonememoryfragment", 1);
  void* copy = vhgtmef(size);
  std::memcpy(copy, data, static_cast<std::size_t>(size));
  vhclonedmemorymap_add_clone(data, copy);
  return copy;
}

void vhclonememoryfragment_free(void* data) {
  if (data == nullptr) return;
  if (vhclonedmemorymap_forget_clone(data) && vhmem_block_size(data) >= 0) vhfrmef(&data);
}

int vhmem_ordinary_fill() { return ordinaryFill.load(std::memory_order_relaxed) == 1 ? 1 : 0; }
