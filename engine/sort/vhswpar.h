// Sortwork space for the parallel phase-1 control: the extent a full write buffer of a sorted
// load goes to, taken from the run's own sortwork need so that the files grow with the data.
#pragma once

#include <cstdint>

struct SortworkSet;
struct SortworkString;

// Appends to *slot (made when none) an extent of ceil(bytes / block size) blocks; the new extent
// is the string's last. While no free run fits, the run's need is raised to at least those
// blocks and space is made; *exhausted (kept by the caller across calls) is set when making space
// answered 209, and the next call that still finds no room then reactivates the retired files
// when the need was above the blocks (the need drops to the blocks), else asks whether space can
// be had (vhsw_out_of_space, which raises 209 or 345 when not).
void vhsw_get_extent_parallel(int64_t bytes, SortworkString** slot, SortworkSet* sortwork,
                              int32_t* exhausted);
