// The process memory facts the memory plans start from: the room the address space leaves, the
// room under the memory guideline, and whether the machine's memory could be found out.
#pragma once

#include <cstdint>

// Three quarters of what the address-space limit leaves after the process's allocations and
// every invocation's reservations; under a data-size limit the allocations are at least what the
// kernel counts of the process's private mappings (vhmem_data_mapped).
std::int64_t vhmem_address_space_room();

// The memory guideline (three quarters of the physical memory) less the process's allocated
// memory, which *allocated receives.
std::int64_t vhmem_guideline_room(std::int64_t* allocated);

// 1 when the physical memory could not be found out (the plans then assume a size), else 0.
std::int32_t vhmem_unknown_flag();

// Bytes the current invocation may still allocate. An invocation has no limit of its own, so
// this is the address-space room less what the invocation holds in its areas (0 at least).
std::int64_t vhmem_invocation_available();

// What the process already holds when a plan of memory bytes is made, counted against that
// memory: its resident size now, at most half of the memory, so that a caller whose own
// footprint is large still leaves the run half of its limit. A process that holds the whole
// memory already cannot keep to it whatever the run does: the run then plans with all of it, as
// it would without the count (0). 0 too when the size cannot be read.
std::int64_t vhmem_held_before_plan(std::int64_t memory);

// The memory one compressed object stream needs: kind 1 gzip, 2 bzip2; writing 1 to compress,
// 0 to decompress; level: bzip2's block size in 100 KB (1-9, else 9; gzip's memory does not
// depend on it); bufferSize the stream's own buffer. 0 for another kind.
std::int64_t vh_compressed_object_memory(int kind, int writing, int level, std::int64_t bufferSize);
