// In-memory sort driver: sorts the key address table of one memory load in place.
//
// The driver classifies the key into a key class (1 general, 2 fixed bytes, 3 variable bytes,
// 4 variable translated, 5 fixed translated), moves entries with a null first key part aside,
// tries the distribution sort (vhdasrsa.h) when the memory plan reserved its tables, and
// otherwise sorts with the comparison kernel of the class (vhqsort.h). Only entries move, never
// records. Whatever path is taken, the run ends holding each of its entries exactly once, in the
// order of vh_compare_records_by_keys extended by the hidden parts.
//
// Each invocation and each CPU worker owns one DistributionSortState; a memory failure inside
// the distribution sort disables it for good (message 807 once) and the kernels take over.
#pragma once

#include <cstdint>

#include "engine/api/vherrframe.h"
#include "engine/sort/vhkeycmp.h"

struct RecordStorageArea;

// Key classes.
constexpr int kKeyClassGeneral = 1;
constexpr int kKeyClassFixedBytes = 2;
constexpr int kKeyClassVarBytes = 3;
constexpr int kKeyClassVarTranslated = 4;
constexpr int kKeyClassFixedTranslated = 5;

// Message 807 (performance warning): the distribution sort is disabled after a memory failure.
constexpr int kMsgSortOptimizationDisabled = 807;

// Number of buckets of one distribution: one per two-byte digit.
constexpr int32_t kDsortBuckets = 65536;
// Memory of the distribution tables of one sort: the buckets, then 12 bytes per entry; memory
// plans reserve it for each load sorting at once. The tables take 10 of the 12: 8 for the
// scratch array, 2 for the digits.
constexpr int64_t kDsortTableBytes = int64_t{kDsortBuckets} * 4;
constexpr int64_t kDsortTableBytesPerEntry = 12;
// The bucket table a plan reserves per sorting load: none below 4 MiB of memory, whose loads
// are too small for the table to be worth their room.
inline int64_t vh_dsort_bucket_reserve(int64_t memory) {
  return memory >= (int64_t{4} << 20) ? kDsortTableBytes : 0;
}

// The tables and settings of the distribution sort of one invocation or worker.
struct DistributionSortState {
  uint32_t enabled;         // 1 when made; cleared for good after a memory failure
  int32_t* buckets;         // kDsortBuckets heads (during a distribution) or sizes; -1 empty
  int32_t capacity;         // entries the link and scratch arrays hold
  uint16_t* links;          // each entry's digit during a distribution
  KeyAddress* scratch;      // the second array of the ping-pong between passes
  int32_t highestBucket;    // highest bucket index the last distribution used
  int32_t lowestBucket;     // lowest bucket index the last distribution used
  int32_t keyLength;        // key bytes the distribution may use for the current run
  int32_t nonEmptyBuckets;  // of the last distribution
  int32_t finishedBuckets;  // of the last distribution
  int32_t maxInsertion;     // largest bucket sorted by insertion
  int32_t maxKernelBucket;  // largest bucket sorted by the comparison kernel
  int32_t lengthFirst;      // 1: the first part (kind 23 or 24) orders shorter data first
  int32_t depth;            // recursion depth of the current pass plus one
  KeyAddress* output;       // where the current distribution writes its entries
  // 1: the tables are lent to one sort by the phase-1 control, which keeps them for its next
  // load's sort; the CPU worker that runs the sort neither replaces nor frees them.
  uint32_t lent;
  // Room the first distribution of a run of plain-byte keys may fill with the number of each
  // entry's bytes after its digit (KeyPrefixRule), beside the scattered entries, which the kernel
  // then sorts without reading the records. None (null) where the sort has no such room: the
  // unused record area of a load whose records stay in their mappings is one.
  uint64_t* prefixes;
  int64_t prefixRoom;  // numbers the room holds
  // 1: vh_dsort_prepare leaves the pages of the scratch and link arrays it makes to be mapped
  // where they are first written (a sort shared out among the CPU workers maps them there)
  // instead of mapping them all at once on the calling thread.
  uint32_t pagesLeft;
};

// The body of the phase-1 sort step: sorts the load's key address table with the load's key
// work context (the invocation's context when the load has none). Clears the key list's
// nullable-part count when the load saw no null key, and retypes the key parts for the load's
// shortest record first.
void vh_sort_load(RecordStorageArea* load);

// Sorts one run of entries. Returns 42.
int vh_inmem_sort(KeyAddress* entries, int32_t count, KeyCompareContext* context);

// Tries the distribution sort: true when the run (with any null group) is sorted, false when
// the caller must sort the whole run with a comparison kernel. The run then still holds each of
// its entries exactly once (a null group may have been moved to one end).
bool vh_dsort_try(KeyAddress* entries, int32_t count, KeyCompareContext* context, int keyClass);

// Sorts the run with the kernel of the key class (2 fixed bytes, 3 variable bytes, 4 and 5
// translated, anything else general).
void vh_sort_with_kernel(int keyClass, KeyAddress* entries, int32_t count,
                         KeyCompareContext* context);

// The key class 1-5 of a key description list. For classes 4 and 5 every considered plain part
// gets the identity table in its parameter slot. Also used by the merge.
int vh_key_class(KeyDescList* keys);

// Moves the entries whose first part is null (zero indicator byte) to the front (ascending
// first part) or to the back (descending). *nullGroup and *nullCount give the null entries,
// *rest the first of the others (count - *nullCount of them). The order inside each group is
// not kept.
void vh_partition_null_keys(const KeyPart* firstPart, KeyAddress* entries, int32_t count,
                            KeyAddress** nullGroup, int32_t* nullCount, KeyAddress** rest);

// Shortens a sorted run to the first entry of every group of keys that compare equal by
// vh_compare_records_by_keys; *count becomes the number kept.
void vh_remove_equal_keys(KeyAddress* entries, int32_t* count, KeyCompareContext* context);

// Gives the context a distribution sort state: *slot's, or the invocation's own when slot is
// null; the state is made on first use from the general area. Returns it.
DistributionSortState* vh_dsort_state_get(DistributionSortState** slot, KeyCompareContext* context);

// Frees the state's tables (made again by the next sort that needs them); the state stays.
// Phase 1 gives the invocation's tables back when its last load is sorted, so that the merge
// has the memory they took. Nothing happens for a null state.
void vh_dsort_release_tables(DistributionSortState* state);

// Error-frame handler of the distribution sort: when the first pending message is 84 (no
// memory) the pending messages are discarded and the frame takes over; any other message goes
// to the outer frames.
int vh_dsort_catch_no_memory(ErrorFrame* frame, int* result);
