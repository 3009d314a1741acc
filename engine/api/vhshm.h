// Allocation for memory that an invocation's workers share. The pool is sized from the plan and
// made of attached segments; no segment is ever attached in this system, so every pool is empty
// and, with the private memory kind (the only kind a run can get), the general area serves.
#pragma once

#include <cstdint>

// The pool of an invocation.
struct SharedPool {
  std::int64_t requestedSize;
  std::int32_t segmentCount;
  std::int64_t attachedBytes;
  std::int32_t largeCalls;     // capped large fragments served, at most 8
  std::int64_t* freeSizes;     // snapshot of the free fragment sizes
  std::int32_t freeCount;
  void* segments;
  void* sizeClasses;
  void* fixedChunks;
  std::int32_t fill;           // VARNHOLT_MEMORY: new fragments filled with 0xFF
};

// Makes the invocation's pool for size (x 1.05 + 565248, rounded down to 512 KiB) once, and
// reports the bytes attached.
void vhshm_pool_create(std::int64_t size, std::int64_t* available);
// Attached bytes and the sum of the free fragments (0, 0 without a pool).
void vhshm_totals(std::int64_t* size, std::int64_t* free);
// A small fragment.
void* vhgtshmf(std::int64_t size);
// Returns a small fragment and clears the pointer.
void vhfrshmf(void** pointer);
// A large page-aligned fragment, or none.
void* vhshm_alloc_aligned(std::int64_t size);
// A large fragment of at most 131072 bytes, at most 8 times per pool; none and 0 otherwise.
void* vhshm_alloc_capped(std::int64_t size, std::int64_t* got);
// Copies the free fragments' sizes into the snapshot.
void vhshm_snapshot_free();
// 1 when a snapshot entry of at least max(24, (size + 15) & ~7) bytes exists (reduced by it).
int vhshm_reserve_fragment(std::int64_t size);
// Detaches every segment and forgets the pool.
void vhshm_release_all();
