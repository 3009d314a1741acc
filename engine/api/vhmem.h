// Memory areas, zones and process memory figures.
//
// The engine core allocates from per-invocation areas that list every live block and are
// released all at once when the invocation ends: the general area (most allocations), the
// permanent area (zero-filled blocks for the definitions) and the large-block area (page-aligned
// buffers counted against process-wide totals). Small blocks freed early are recycled through 18
// size classes; the four smallest are carved from zone chunks.
#pragma once

#include <cstdint>

struct MemoryArea;

// A block of the general area; failure raises 84 (no memory) or 20 (negative size).
void* vhgtmef(std::int64_t size);

// A block of the general area, or none on failure (no message).
void* vhgtmef_try(std::int64_t size);

// Frees a general block and clears the pointer; returns the freed size, 0 for a null pointer,
// -1 (after warning 20 "VHFRMEF") for a block of no area.
std::int64_t vhfrmef(void** pointer);

// A zero-filled block of the permanent area; failure raises.
void* vhgtmps(std::int64_t size);

// Frees a permanent block and clears the pointer; returns the freed size (-1 when not found).
std::int64_t vhfrmps(void** pointer);

// A page-aligned block of the large-block area, counted in the process total; failure raises.
void* vhgtmea(std::int64_t size);

// Frees a large block, clears the pointer and lowers the process total.
void vhfrmea(void** pointer);

// A block of the given ordinary area (made on first use); failure raises with "VHGETBK".
void* vhgetbk(MemoryArea** area, std::int64_t size);

// From the shared pool when the run is parallel, else from the general area.
void* vh_alloc_maybe_shared(std::int64_t size);

// The requested size kept in the block's header, -1 for none.
std::int32_t vhmem_block_size(const void* data);

// Releases every area of the current invocation. Returns 42.
int vhmem_release_all();

// Destroys the large-block area and lowers the process total by its bytes. Returns 42.
int vhmem_release_large();

// Destroys the permanent area.
void vhmem_release_permanent();

// A worker's private copy of a block, made once per thread and block.
void* vhclonememoryfragment(void* data);

// Frees such a copy.
void vhclonememoryfragment_free(void* data);

// Process memory figures; each reads or writes under the process-wide memory mutex.

// Once per process: physical memory, guideline (0.75 of it), data-segment limit, unlimited flag.
void vhmem_process_init();

// The large-block total and its peak.
void vhmem_process_totals(std::int64_t* total, std::int64_t* peak);
std::int64_t vhmem_process_total();
std::int64_t vhmem_process_peak();

// Adds to the reserved bytes.
void vhmem_reserve(std::int64_t bytes);

// guideline - total, 0, and the total.
void vhmem_available(std::int64_t* available, std::int64_t* none, std::int64_t* total);

// 0.75 x max(0, L - reserved), L = data-segment limit - total (or vhulimit() when smaller).
std::int64_t vhmem_usable();

// peak - total - reserved.
std::int64_t vhmem_process_headroom();

// The soft data-size limit of the process in bytes (RLIMIT_DATA), -1 when there is none.
std::int64_t vhmem_data_limit();
// The bytes of the process's private writable mappings as the kernel counts them against the
// data-size limit (its heap, every anonymous mapping, each thread's stack, the libraries' data);
// 0 when they cannot be read.
std::int64_t vhmem_data_mapped();
// The bytes of stack that a thread started with default attributes maps.
std::int64_t vhmem_thread_stack();
// Hands the memory that freed ordinary blocks leave in the process's heap back to the system,
// so that a data-size limit counts it no more.
void vhmem_give_back();

// The invocation's shared-pool plus large-area bytes, the large area's peak, and the general
// area's current bytes.
void vhmem_invocation_usage(std::int64_t* inUse, std::int64_t* largePeak, std::int64_t* general);

// The large area's peak minus the shared-pool plus large-area bytes.
std::int64_t vhmem_invocation_large_headroom();

// Raises the peak resident size to the current resident size and returns it.
std::int64_t vhmem_update_peak_rss();
// The process's resident size now (0 when it cannot be read); raises the peak to it.
std::int64_t vhmem_resident_now();
std::int64_t vhmem_peak_rss();

std::int64_t vhmem_physical();
int vhmem_unlimited();

// The process-wide VARNHOLT_MEMORY answer for the ordinary areas (read at the first area).
int vhmem_ordinary_fill();
