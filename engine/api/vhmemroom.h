// The process memory facts the memory plans start from: the room the address space leaves, the
// room under the memory guideline, and whether the machine's memory could be found out.
#pragma once

#include <cstdint>

// Three quarters of what the address-space limit leaves after the process's allocations and
// every invocation's reservations.
std::int64_t vhmem_address_space_room();

// The memory guideline (three quarters of the physical memory) less the process's allocated
// memory, which *allocated receives.
std::int64_t vhmem_guideline_room(std::int64_t* allocated);

// 1 when the physical memory could not be found out (the plans then assume a size), else 0.
std::int32_t vhmem_unknown_flag();
