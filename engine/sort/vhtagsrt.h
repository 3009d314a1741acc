// Tag sort: sorting record addresses instead of whole records when sortwork is short.
#pragma once

struct SortworkSet;

// 1 to do the tag sort, 0 to do the record sort, given the free sortwork blocks (updated when
// the operator frees space) and the two needs in blocks. Not built yet: raises message 1402.
int vh_tag_sort_space_check(SortworkSet* sortwork, double* freeBlocks, double wholeRecordNeed,
                            double tagSortNeed);
