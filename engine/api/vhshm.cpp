// The shared-memory pool.
//
// No shared segment is ever attached: both attach kinds fail at once, so a pool stays empty, the
// planner finds it too small and keeps the run serial on the private memory kind, where every
// small fragment comes from the general area.
#include "engine/api/vhshm.h"

#include "engine/api/InvocationContext.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhswitch.h"
#include "engine/tasks/vhppctl.h"

namespace {

constexpr std::int64_t kSegmentStep = 524288;
constexpr std::int64_t kPoolExtra = 565248;

SharedPool* pool() { return static_cast<SharedPool*>(vhctx()->sharedPool); }

// The operating system's shared segments of the two attach kinds: none is ever attached.
bool attachSegment(int, std::int64_t) { return false; }

}  // namespace

void vhshm_pool_create(std::int64_t size, std::int64_t* available) {
  InvocationContext* ctx = vhctx();
  if (ctx->sharedPool == nullptr) {
    auto* made = static_cast<SharedPool*>(vhgtmef(sizeof(SharedPool)));
    *made = SharedPool{};
    const auto wanted = static_cast<std::int64_t>(static_cast<double>(size) * 1.05) + kPoolExtra;
    made->requestedSize = wanted / kSegmentStep * kSegmentStep;
    made->fill = vhswitch_memory();
    for (std::int64_t n = made->requestedSize; n > 0; n -= kSegmentStep) {
      if (attachSegment(1, n) || attachSegment(2, n)) break;
    }
    ctx->sharedPool = made;
  }
  *available = pool()->attachedBytes;
}

void vhshm_totals(std::int64_t* size, std::int64_t* free) {
  *size = 0;
  *free = 0;
  if (SharedPool* p = pool()) *size = p->attachedBytes;
}

void* vhgtshmf(std::int64_t size) {
  // A shared kind would cut fragments from the pool's chunks, and an empty pool has none.
  if (vhppctl_memory_kind() != 5) vhinterr("VHGTSHMF", 1);
  return vhgtmef(size);
}

void vhfrshmf(void** pointer) {
  if (vhppctl_memory_kind() != 5) vhinterr("VHGTSHMF", 1);
  vhfrmef(pointer);
}

void* vhshm_alloc_aligned(std::int64_t) { return nullptr; }  // no segment has a free fragment

void* vhshm_alloc_capped(std::int64_t, std::int64_t* got) {
  *got = 0;
  if (SharedPool* p = pool()) {
    if (p->largeCalls < 8) ++p->largeCalls;
  }
  return nullptr;
}

void vhshm_snapshot_free() {
  if (SharedPool* p = pool()) p->freeCount = 0;
}

int vhshm_reserve_fragment(std::int64_t size) {
  SharedPool* p = pool();
  if (p == nullptr) return 0;
  std::int64_t need = (size + 15) & ~static_cast<std::int64_t>(7);
  if (need < 24) need = 24;
  for (int i = 0; i < p->freeCount; ++i) {
    if (p->freeSizes[i] >= need) {
      p->freeSizes[i] -= need;
      return 1;
    }
  }
  return 0;
}

void vhshm_release_all() {
  InvocationContext* ctx = vhctx();
  if (ctx->sharedPool == nullptr) return;
  void* block = ctx->sharedPool;
  vhfrmef(&block);
  ctx->sharedPool = nullptr;
}
