// Distribution sort: orders a run of key address entries by the leading bytes of the key, two
// bytes (one digit) at a time, through a table of 65,536 buckets. A distribution counts the
// digits (kept per entry in the link array), then scatters the entries bucket after bucket, each
// bucket in the reverse of its input order; no memory is allocated per bucket. Small buckets are
// finished by straight insertion, middle-sized ones by the comparison kernel of the key class,
// large ones by another pass behind their common prefix.
//
// The passes use only the tables of the context's DistributionSortState. At even depths a pass
// reads from the run and writes to the scratch array, at odd depths the other way round; each
// pass leaves its bucket sorted in the run. The only allocation during a pass is its list of
// bucket sizes; when it fails (message 84 unwinds to the driver's frame) every pass on the way
// out puts the entries it still holds in the scratch array back into the run, so the run holds
// each entry exactly once for the kernel that takes over.
//
// A first part of kind 23 or 24 orders shorter data first: the first pass buckets by data
// length. Only lengths 0-65,535 have a bucket; a run with a longer (or negative) 32-bit length
// is not taken by the distribution sort (vh_dsort_length_first_fits) and the kernel sorts it.
#pragma once

#include <cstdint>

#include "engine/sort/vhkeycmp.h"

struct DistributionSortState;

// Where the distribution sort takes its memory: the tables from the large-block area, the
// size lists from the general area. Both raise message 84 when nothing can be had. Tests
// replace them to make an allocation fail.
struct DsortAllocators {
  void* (*large)(int64_t size);
  void (*freeLarge)(void** block);
  void* (*general)(int64_t size);
};
extern DsortAllocators vh_dsort_allocators;

// The key bytes d the distribution may use for the run: the first part's length for fixed
// parts, the shortest data length for located parts, 0 when the first part gives no digit.
int32_t vh_dsort_key_length(KeyAddress* entries, int32_t count, int keyClass,
                            const KeyCompareContext* context);

// The shortest data length of the first part over the run, through its header headerOffset
// bytes from the key address (headerWidth 16: unsigned 16-bit lengths, 32: signed 32-bit
// lengths).
int32_t vh_dsort_min_length(KeyAddress* entries, int32_t count, int headerWidth,
                            int32_t headerOffset = 0);

// False when the first part orders by length through a 32-bit header and some entry's data
// length lies outside 0-65,535: the length-first pass has no bucket for it.
bool vh_dsort_length_first_fits(KeyAddress* entries, int32_t count,
                                const KeyCompareContext* context);

// The first byte position p >= start at which two entries of the run differ, within [start,
// d); d when all agree. 2147483647 for a class-1 first part the prefix routines cannot read.
int32_t vh_dsort_common_prefix(KeyAddress* entries, int32_t d, int32_t count,
                               const KeyCompareContext* context, int keyClass, int32_t start);

// The prefix routines: over each neighbouring pair the bytes [start, d) are compared; the
// result is start plus the shortest common run of any pair.
int32_t vh_dsort_prefix_bytes(KeyAddress* entries, int32_t d, int32_t count, int32_t start);
int32_t vh_dsort_prefix_bytes_translated(KeyAddress* entries, int32_t d, int32_t count,
                                         int32_t start, const unsigned char* table);
int32_t vh_dsort_prefix_var16(KeyAddress* entries, int32_t d, int32_t count, int32_t start,
                              const KeyCompareContext* context);
int32_t vh_dsort_prefix_var16_translated(KeyAddress* entries, int32_t d, int32_t count,
                                         int32_t start, const KeyCompareContext* context);
int32_t vh_dsort_prefix_var32(KeyAddress* entries, int32_t d, int32_t count, int32_t start,
                              const KeyCompareContext* context);

// Makes the state's tables ready for a run of count entries (bucket table, scratch and link
// arrays on first use; larger arrays when count exceeds the capacity). A memory failure
// disables the state and issues message 807.
void vh_dsort_prepare(int32_t count, DistributionSortState* state);

// One pass at byte position pos over the run, at recursion depth depth (0 for the first). The
// context's state holds the key length and the output pointer (the scratch array at depth 0).
void vh_dsort_pass(int32_t pos, KeyAddress* entries, int32_t count, KeyCompareContext* context,
                   int keyClass, int32_t depth);

// The distribution routines: one distribution of the run at pos into the state's output, with
// the finishing of small and middle-sized buckets.
void vh_dsort_distribute_fixed_bytes(int32_t pos, KeyAddress* entries, int32_t count, int keyClass,
                                     KeyCompareContext* context);
void vh_dsort_distribute_var16_bytes(int32_t pos, KeyAddress* entries, int32_t count, int keyClass,
                                     KeyCompareContext* context);
void vh_dsort_distribute_var16_translated(int32_t pos, KeyAddress* entries, int32_t count,
                                          int keyClass, KeyCompareContext* context);
void vh_dsort_distribute_fixed_translated(int32_t pos, KeyAddress* entries, int32_t count,
                                          int keyClass, KeyCompareContext* context);
void vh_dsort_distribute_general(int32_t pos, KeyAddress* entries, int32_t count, int keyClass,
                                 KeyCompareContext* context);
void vh_dsort_distribute_var32(int32_t pos, KeyAddress* entries, int32_t count, int keyClass,
                               KeyCompareContext* context);
void vh_dsort_distribute_var16(int32_t pos, KeyAddress* entries, int32_t count, int keyClass,
                               KeyCompareContext* context);
void vh_dsort_distribute_routine16(int32_t pos, KeyAddress* entries, int32_t count, int keyClass,
                                   KeyCompareContext* context);
void vh_dsort_distribute_fixed_routine(int32_t pos, KeyAddress* entries, int32_t count,
                                       int keyClass, KeyCompareContext* context);
