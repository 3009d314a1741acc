// Sorted loads of fixed records written at their places in the targets ahead of the final pass.
//
// Records dealt into the loads by key range (vh_deal_mapped_records) follow one another in key
// order, load after load, and the deal counted each load's records: once the first loads are
// sorted, their records' places in the targets are known. A few steps on CPU workers write them
// there, each a piece at a time from its own buffer (one gathers while another writes), while
// the other workers sort the loads after them: the targets take one write at a time, so the
// final pass's writes were the longest part of the sort, with the workers waiting on them;
// written ahead, they go while the sort goes on.
//
// The step writes only what the final pass would write: each record's fixed bytes, in the order
// of the sorted loads. Text lines left in their mappings and dealt by key range
// (vh_deal_mapped_lines) are written so too, each line's data and one terminator: the deal
// counted the lines and bytes of each leading value, so the writer cuts the loads into units of
// whole values, each with its place, and a step writes a unit at a time. The final pass's key-range road (vhmrgrng.h) takes what was written ahead
// (vh_take_placed_ahead) and writes the rest behind it; every other road first cuts the targets
// back to their places (vh_cancel_placed_ahead), so that they write as if nothing had been.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/sort/vhkeycmp.h"
#include "engine/sort/vhmrgplc.h"

struct SortRunState;

// Bytes of a step's buffer: a piece stays in its processor's cache until the write takes it.
constexpr int64_t kPlacedAheadPiece = 256 * 1024;
// Steps that write at once, at the most: each gathers its piece while another writes.
constexpr int32_t kPlacedAheadSteps = 3;

// A unit of lines written ahead: lines [first, first + count) of sorted load `load`, the
// leading values before `values` of the deal's order ended with them, `bytes` bytes from byte
// `place` of the targets' records on.
struct PlacedLineUnit {
  int32_t load;
  int32_t first;
  int32_t count;
  int32_t values;
  int64_t place;
  int64_t bytes;
};

struct PlacedAhead;
// One step's work node: its writer and its own buffer.
struct PlacedAheadStep {
  PlacedAhead* ahead;
  unsigned char* buffer;         // kPlacedAheadPiece bytes
};

struct PlacedAhead {
  int fds[kMostPlacedTargets];
  int64_t places[kMostPlacedTargets];
  int32_t count;
  int32_t length;                // bytes of a record; 0: lines, written by units
  KeyAddress* const* tables;     // the loads' tables, in key order
  const int32_t* records;        // and their records
  const int64_t* before;         // and the records of the loads before each
  uint8_t* done;                 // and whether each is sorted (the control's)
  int32_t loads;
  void* block;                   // the memory it lies in
  // Lines: their run (the mappings the lines lie in), the units in key order, and each load's
  // first unit (loads + 1 of them).
  const SortRunState* run;
  const PlacedLineUnit* units;
  const int32_t* firstUnit;
  PlacedAheadStep steps[kPlacedAheadSteps];
  // Below, lines count units instead of records.
  std::atomic<int64_t> sorted;   // records of the loads sorted from the first on (the control's)
  std::atomic<bool> stop;        // the steps end after their pieces (the control's to set)
  // The next record a step takes (of the loads one after the other), the records written, and
  // the first failed write: its target (-1: none) and errno.
  std::atomic<int64_t> taken;
  std::atomic<int64_t> written;
  std::atomic<int32_t> failed;
  int32_t error;
};

// Makes the writer in a block of the general area for the run's targets (vh_placed_targets)
// and `loads` loads in key order, tables[j] holding records[j] records; null when the run's
// outputs cannot be written at their places or the block cannot be had.
PlacedAhead* vh_placed_ahead_make(const SortRunState* run, int32_t length, int32_t loads,
                                  KeyAddress* const* tables, const int32_t* records);

// As vh_placed_ahead_make, for the text lines the run dealt by key range into the loads
// (run->dealtLines): null as well when the deal's counts do not give each load's lines, or a
// line may not fit a step's piece.
PlacedAhead* vh_placed_ahead_make_lines(const SortRunState* run, int32_t loads,
                                        KeyAddress* const* tables, const int32_t* records);

// The load whose table is at table is sorted; the loads sorted from the first on may be written.
void vh_placed_ahead_sorted(PlacedAhead* ahead, const KeyAddress* table);

// Whether a step would find records to write: records of the sorted loads not yet taken, and no
// failed write, and the writer not stopped.
bool vh_placed_ahead_waits(const PlacedAhead* ahead);

// Whether every load is sorted.
bool vh_placed_ahead_all_sorted(const PlacedAhead* ahead);

// A step's work, with its own buffer (step of kPlacedAheadSteps): takes the sorted loads' next
// records a piece at a time and writes them at their places, until every sorted one is taken, a
// write fails or the control stops it. Steps may run at once, each with its own buffer; once
// all have ended, the records written are the first ones of the loads, one after the other.
void vh_write_placed_ahead(PlacedAhead* ahead, int32_t step = 0);

// The records written ahead of the final pass, for its key-range road: its targets and places,
// and how many; the run no longer holds them. Null when none were.
PlacedAhead* vh_take_placed_ahead(SortRunState* run);

// What the lines' writer wrote ahead, once its steps have ended: the lines, their bytes and the
// leading values whose lines are all written (of the deal's order).
void vh_placed_ahead_lines_written(const PlacedAhead* ahead, int64_t* lines, int64_t* bytes,
                                   int32_t* values);

// Gives the writer's memory back (nothing for null).
void vh_free_placed_ahead(PlacedAhead* ahead);

// Cuts every target back to its place (nothing for null).
void vh_cut_back_placed_ahead(const PlacedAhead* ahead);

// Cuts the targets back to their places and forgets what was written ahead (nothing when
// nothing was): for every road of the final pass but the one that takes it.
void vh_cancel_placed_ahead(SortRunState* run);
