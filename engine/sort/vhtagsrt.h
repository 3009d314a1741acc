// Tag sort: sorting keys with tags that tell where each record lies in its input file when
// sortwork is too small for the records themselves; the merge re-reads the records by their
// tags. This file decides whether the tag sort is done.
#pragma once

#include <cstdint>

struct SortworkSet;

// 1 to do the tag sort, 0 to do the record sort, given the free sortwork blocks (updated when
// the operator frees space) and the two needs in blocks of the I/O block size. The record
// lengths come from the record-processing settings. Messages: the degradation factor (67 or
// 518), 517 and 423 when the record sort does not fit; 96 and 429 as warnings, or with the
// operator's question where there is an operator; 96 at severity 1024 when the question fails.
int vh_tag_sort_space_check(SortworkSet* sortwork, double* freeBlocks, double wholeRecordNeed,
                            double tagSortNeed);

// The same with the record lengths given: the planning length and the longest length.
int vh_tag_sort_choice(SortworkSet* sortwork, double* freeBlocks, double wholeRecordNeed,
                       double tagSortNeed, int32_t planningLength, int32_t longestLength);

// Asks the operator for a tag sort (7) or a record sort (6); 0 when there is no operator to
// ask, a negative answer when the question failed, another answer when space was freed.
int vh_ask_tag_or_record_sort();
