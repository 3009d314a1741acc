// Sorted loads of fixed records written at their places in the targets ahead of the final pass.
//
// Records dealt into the loads by key range (vh_deal_mapped_records) follow one another in key
// order, load after load, and the deal counted each load's records: once the first loads are
// sorted, their records' places in the targets are known. One step on a spare CPU worker writes
// them there, a piece at a time from its own buffer, while the CPU workers sort the loads after
// them: the targets take one write at a time, so the final pass's writes were the longest part
// of the sort, with the workers waiting on them; written ahead, they go while the sort goes on.
//
// The step writes only what the final pass would write: each record's fixed bytes, in the order
// of the sorted loads. The final pass's key-range road (vhmrgrng.h) takes what was written ahead
// (vh_take_placed_ahead) and writes the rest behind it; every other road first cuts the targets
// back to their places (vh_cancel_placed_ahead), so that they write as if nothing had been.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/sort/vhkeycmp.h"
#include "engine/sort/vhmrgplc.h"

struct SortRunState;

// Bytes of the step's buffer: a piece stays in its processor's cache until the write takes it.
constexpr int64_t kPlacedAheadPiece = 256 * 1024;

struct PlacedAhead {
  int fds[kMostPlacedTargets];
  int64_t places[kMostPlacedTargets];
  int32_t count;
  int32_t length;                // bytes of a record
  KeyAddress* const* tables;     // the loads' tables, in key order
  const int32_t* records;        // and their records
  uint8_t* done;                 // and whether each is sorted (the control's)
  int32_t loads;
  void* block;                   // the memory it lies in
  std::atomic<int32_t> sorted;   // loads sorted, from the first on (the control's to move)
  std::atomic<bool> stop;        // the step ends after its piece (the control's to set)
  // The step's own: the next record to write (of load `load`), the records written, and the
  // first failed write (target -1: none).
  int32_t load;
  int32_t next;
  int64_t written;
  int32_t failed;
  int32_t error;
  unsigned char* buffer;         // kPlacedAheadPiece bytes
};

// Makes the writer in a block of the general area for the run's targets (vh_placed_targets)
// and `loads` loads in key order, tables[j] holding records[j] records; null when the run's
// outputs cannot be written at their places or the block cannot be had.
PlacedAhead* vh_placed_ahead_make(const SortRunState* run, int32_t length, int32_t loads,
                                  KeyAddress* const* tables, const int32_t* records);

// The load whose table is at table is sorted; the loads sorted from the first on may be written.
void vh_placed_ahead_sorted(PlacedAhead* ahead, const KeyAddress* table);

// Whether the step has records to write: a sorted load not yet written, and no failed write.
bool vh_placed_ahead_waits(const PlacedAhead* ahead);

// The step's work: writes the sorted loads' records at their places, a piece at a time, until
// every sorted one is written, a write fails or the control stops it.
void vh_write_placed_ahead(PlacedAhead* ahead);

// The records written ahead of the final pass, for its key-range road: its targets and places,
// and how many; the run no longer holds them. Null when none were.
PlacedAhead* vh_take_placed_ahead(SortRunState* run);

// Gives the writer's memory back (nothing for null).
void vh_free_placed_ahead(PlacedAhead* ahead);

// Cuts every target back to its place (nothing for null).
void vh_cut_back_placed_ahead(const PlacedAhead* ahead);

// Cuts the targets back to their places and forgets what was written ahead (nothing when
// nothing was): for every road of the final pass but the one that takes it.
void vh_cancel_placed_ahead(SortRunState* run);
