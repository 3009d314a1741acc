// Merge set-up services over the run's sorted strings.
#pragma once

#include <cstdint>

struct SortString;
struct SortworkSet;

// The sortwork blocks the strings from first on occupy: a piece on sortwork counts its extents'
// blocks, a piece in memory its used bytes in whole blocks. When that (less the pieces' waste up
// to their block boundaries, in whole blocks) exceeds the free blocks of the sortwork set, the
// sortwork need becomes the difference and the files are extended toward it. Answers the
// blocks counted.
int64_t vh_strings_sortwork_need(const SortString* first, SortworkSet* sortwork);
