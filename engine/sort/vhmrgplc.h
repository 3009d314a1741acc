// The outputs of a sort's final pass written straight at their places: the key-range roads of
// the final merge (vhmrgrng.h, vhmrgswr.h, vhmrgfr.h) write the merged records' data into plain
// files by position instead of handing them to the outputs' writers. Here are the checks that
// a run's outputs can take it, the writes at the places, the cut back after a failed write, and
// the booking and the report of what was written, which every road shares.
//
// A target so written is a regular file not opened for appending, and no two targets are the
// same file: the run's own descriptors, or the sink's placed targets (SortRunState::
// placedTargets), which the sink offers only while nothing of them is written. Each target's
// place is its position when the road starts; on success the position is left after its bytes,
// after a failed write every target is cut back to its place.
#pragma once

#include <cstdint>

struct SortRunState;

// Most targets a road writes.
constexpr int32_t kMostPlacedTargets = 8;

// The run's outputs that may be written at their places (at most room, see above), into fds,
// each one's place (its position) into places; answers how many, 0 when they cannot be.
int32_t vh_placed_targets(const SortRunState* run, int* fds, int64_t* places, int32_t room);

// Writes bytes of data into each of the count targets at its place plus offset. Answers false
// at the first write that fails, *failed its target and *error its errno (ENOSPC for a write
// that wrote nothing).
bool vh_write_at_places(const int* fds, const int64_t* places, int32_t count, int64_t offset,
                        const unsigned char* data, int64_t bytes, int32_t* failed, int32_t* error);

// Gives each of the count targets its blocks for `bytes` bytes from its place on before a road
// writes them there in pieces, so that the pieces' writes find their blocks allocated instead of
// reserving each block as they go (written by several threads at once, those reservations are
// what the writers waited for). Where a file system cannot allocate ahead, or has no room, the
// writes go on as before and report what they meet themselves.
void vh_reserve_places(const int* fds, const int64_t* places, int32_t count, int64_t bytes);

// Ends the writes of a road that wrote `bytes` at each place: each target's position is set
// past its bytes. When the road failed (failed), or a position cannot be set (*target and *error
// then say which and why), every target is cut back to its place instead: no part of the
// records, nor a part record, stays behind it. Answers whether the targets keep the records.
bool vh_settle_places(const int* fds, const int64_t* places, int32_t count, int64_t bytes,
                      bool failed, int32_t* target, int32_t* error);

// Where a range's records go when the one that gathers them writes them: the targets, the
// bytes before the range, and how its writes went (failed: the target, -1 none; error: errno).
// Records whose bytes were counted ahead (lines) must end their range at until (-1: not
// counted): a range that would write past it, or ends short of it, fails with EIO.
struct MergePlacedWrite {
  const int* fds;
  const int64_t* places;
  int32_t count;
  int64_t offset;
  int32_t failed;
  int32_t error;
  int64_t until = -1;
};

// Books lines written so: the run's output count, and the sink's (placedLinesWritten): lines
// lines of bytes bytes, each line's data and one terminator.
void vh_placed_lines_written(SortRunState* run, int64_t lines, int64_t bytes);

// Books records written so: the run's output count, and the sink's placedWritten.
void vh_placed_written(SortRunState* run, int64_t records);

// Ends the run after the failed write of target `target` of vh_placed_targets with errno error:
// a sink's target is reported as its writer reports it, the run's own descriptors as the merge
// reports its writes (message 75).
[[noreturn]] void vh_placed_failed(SortRunState* run, int32_t target, int error);
