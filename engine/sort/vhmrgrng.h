// The final merge of loads held in memory, cut into key ranges over the CPU workers.
//
// Every record of a sort carries its input sequence number as the key list's hidden part, so
// the merge order is a total order: a splitter record cuts each sorted load at the first record
// that does not order before it, and the ranges between consecutive splitters merge apart and
// follow one another. Each range is one merge step on a CPU worker, which merges the range's
// records of every load into its own slice of output addresses; the calling thread hands the
// slices to the outputs in key order while the workers merge the ranges after them. The output
// is the serial merge's record for record.
//
// Splitters are taken from evenly spaced samples of the loads, sorted, so that the ranges hold
// about kRangeRecords records each. Slices are reused in turn: the workers' ranges are in flight
// besides the range being delivered and the one before it, and each slice holds the largest
// range.
#pragma once

#include <cstdint>

#include "engine/sort/vhkeycmp.h"

struct MergeControl;
struct MergeOutputBlock;

// Records a range aims at: small enough that the first range is soon ready for the outputs and
// the slices stay small, large enough that a step's set-up is nothing beside its merging.
constexpr int32_t kRangeRecords = 32768;

// One sorted load: its table of record addresses.
struct RangeMergeLoad {
  KeyAddress* records;
  int32_t count;
};

// Hands one block of merged records (in key order) to the pass's target.
using RangeMergeDeliver = void (*)(void* context, const MergeOutputBlock* block);

// Files that take the merged fixed records' data (or lines, see cuts) as they stand, each from
// its byte places[t] on. The step of each range then gathers its records a few hundred
// kilobytes at a time into buffers of its own, each to be written at its place (the records of
// the ranges before it), by one thread at a time through a write queue (vhmrgplc.h): mostly by
// the step itself while the piece is still in its processor's cache (written by the master
// thread alone, every piece came back from memory into the system's copy, which cost what the
// copy into the outputs' buffers had).
// What the merge did goes back in the last fields: whether the ranges went to the files (else
// they were delivered), the records written, and the first failed write: the file's index (-1:
// none) and errno. A failed write leaves every file cut back to its place.
struct RangeMergeCuts;
struct RangeMergeTargets {
  const int* fds;
  const int64_t* places;
  int32_t count;
  int32_t placed;
  int64_t written;
  int32_t failed;
  int32_t error;
  // Records of no one length (text lines left in their mappings): the ranges as the caller cut
  // them, with the bytes before each (none: fixed records, cut by the merge).
  const RangeMergeCuts* cuts = nullptr;
  // Only at the places: false, nothing written, when the records cannot be written so (the
  // targets hold records written ahead of the pass up to their places).
  bool placedOnly = false;
};

// Ranges cut ahead, for records whose bytes were counted before they were sorted: bounds as
// vh_cut_key_ranges leaves them, places[k] the bytes of the ranges before range k (places[ranges]
// all of them), and the longest record's bytes in the targets.
struct RangeMergeCuts {
  const int32_t* bounds;
  const int64_t* places;
  int32_t ranges;
  int32_t longest;
};

// Cuts loads that follow one another in key order into ranges at the edges of groups of their
// records: groups[g] records of bytes[g] bytes, the groups in key order, each wholly within one
// load (a range of key values). Each range ends at the first group edge once it holds about
// kRangeRecords records, and never holds more than most (a larger group: no cut). Fills bounds
// (room for rows + 1 rows of count) and places (rows + 1) as RangeMergeCuts holds them; answers
// the ranges made, 0 when the groups do not lie so in the loads or the rows do not hold them.
int32_t vh_cut_group_ranges(const RangeMergeLoad* loads, int32_t count, const int64_t* groups,
                            const int64_t* bytes, int32_t groupCount, int64_t most, int32_t rows,
                            int32_t* bounds, int64_t* places);

// Whether the control's final pass may merge by key ranges: CPU steps go to at least two
// workers, the key list has its hidden sequence part, and the loop neither holds records back
// (duplicate removal, a tie-break routine, the sequence check) nor concatenates strings, and
// compares without a part routine (whose work areas are not shared between threads).
bool vh_range_merge_allowed(const MergeControl* control);

// Cuts the loads into `ranges` key ranges at splitters drawn from samples of the loads:
// bounds[k * loads + i] is where range k starts in load i (row `ranges` holds the load sizes).
// Answers the ranges made (fewer when the samples give fewer distinct cuts), 0 when the sample
// table could not be had.
int32_t vh_cut_key_ranges(const MergeControl* control, const RangeMergeLoad* loads, int32_t count,
                          int32_t ranges, int32_t* bounds);

// Merges the loads range by range on the CPU workers and delivers the merged records in key
// order, in blocks of at most blockRecords. A worker also copies its range's records, in order,
// into the range's share of gatherBytes (as far as they fit), so that the outputs read them in
// sequence rather than from all over the loads. With targets (fixed records only), where the
// share holds a piece of a range, the copies are written to the targets instead (see above);
// with targets of cut ranges (targets->cuts), only so: false, nothing written, when they cannot
// be written so.
// Answers false, having delivered and written nothing, when its tables could not be had; the
// caller then merges serially.
bool vh_merge_by_key_ranges(const MergeControl* control, const RangeMergeLoad* loads,
                            int32_t count, int32_t blockRecords, int64_t gatherBytes,
                            RangeMergeDeliver deliver, void* context,
                            RangeMergeTargets* targets = nullptr);
