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
// With a queue, the one that gathers writes nothing itself: it gathers into the buffers of its
// ring of the queue (ring) and hands each one, full, to the queue's writer (see below).
struct PlacedWriteQueue;
struct MergePlacedWrite {
  const int* fds;
  const int64_t* places;
  int32_t count;
  int64_t offset;
  int32_t failed;
  int32_t error;
  int64_t until = -1;
  PlacedWriteQueue* queue = nullptr;
  int32_t ring = 0;
};

// The writes of a road whose ranges are gathered on CPU workers. The file system lets one write
// into a file at a time: gatherers that each wrote their own pieces spun and slept on the file's
// lock in the kernel, and one that other work on its processor held up while it wrote kept all
// the others waiting, asleep. So each gatherer fills the next free buffer of a ring of its own
// and hands it over; the one thread that holds the queue's token writes, and a gatherer that
// finds the token free after a hand-over takes it and writes what waits in its own ring (its
// last buffer still in its processor's cache). A gatherer that finds the token held gathers on
// into its free buffers; one whose buffers all wait pauses until it can take the token itself.
// The road's master thread writes, when it finds the token free, what waits in every ring (the
// last buffers of ranges that ended meanwhile). Nobody spins or sleeps on the file's lock, and
// a gatherer held up while it writes holds up only the buffers handed over meanwhile. The first
// failed write stops the queue: nothing more is written, and hand-overs and the waits for a
// buffer answer at once.
//
// Nothing is allocated, locked or posted per record: the rings are counters that the gatherer
// and the writer each move on their own side, and the token is taken once per buffer at most.

// Bytes of a queue of `rings` rings of `buffers` buffers each (its own memory, at any address
// aligned as a block of the general area).
int64_t vh_placed_queue_bytes(int32_t rings, int32_t buffers);

// Makes the queue in memory (vh_placed_queue_bytes) for the count targets at their places, the
// calling thread its master: ring r's `buffers` buffers of bufferBytes bytes each lie one after
// another from rings + r * ringBytes.
PlacedWriteQueue* vh_placed_queue_make(void* memory, const int* fds, const int64_t* places,
                                       int32_t count, unsigned char* rings, int64_t ringBytes,
                                       int32_t ringCount, int32_t buffers, int64_t bufferBytes);

// Ends the queue's use of its memory (every gatherer has ended).
void vh_placed_queue_end(PlacedWriteQueue* queue);

// The gatherer's next free buffer of its ring and its bytes; while all of them wait for their
// write, it writes them itself once it has the token. None once the queue has stopped.
unsigned char* vh_placed_buffer(MergePlacedWrite* write, int64_t* bytes);

// Hands the buffer's first `bytes` bytes over, to be written at write->offset, which then moves
// past them, and writes what waits in the ring when the token is free; false once the queue has
// stopped.
bool vh_placed_hand_over(MergePlacedWrite* write, const unsigned char* data, int64_t bytes);

// Tells the master that the gatherer's range has ended: every buffer of it is handed over.
void vh_placed_range_gathered(MergePlacedWrite* write);

// The master's part: when the token is free, writes every buffer that waits, and answers
// whether any waited.
bool vh_placed_queue_write(PlacedWriteQueue* queue);

// Whether ring r's range has ended since the last answer for it (true once per ending).
bool vh_placed_queue_gathered(PlacedWriteQueue* queue, int32_t ring);

// The master sleeps until a range has ended or a buffer waits with the token free, at most
// `milliseconds`.
void vh_placed_queue_wait(PlacedWriteQueue* queue, int32_t milliseconds);

// Whether no buffer waits for its write.
bool vh_placed_queue_drained(PlacedWriteQueue* queue);

// The queue's first failed write: its target and errno; false when none failed.
bool vh_placed_queue_failure(PlacedWriteQueue* queue, int32_t* target, int32_t* error);

// Stops the queue (a run that unwinds): the gatherers' waits and hand-overs answer at once.
void vh_placed_queue_stop(PlacedWriteQueue* queue);

// Books lines written so: the run's output count, and the sink's (placedLinesWritten): lines
// lines of bytes bytes, each line's data and one terminator.
void vh_placed_lines_written(SortRunState* run, int64_t lines, int64_t bytes);

// Books records written so: the run's output count, and the sink's placedWritten.
void vh_placed_written(SortRunState* run, int64_t records);

// Ends the run after the failed write of target `target` of vh_placed_targets with errno error:
// a sink's target is reported as its writer reports it, the run's own descriptors as the merge
// reports its writes (message 75).
[[noreturn]] void vh_placed_failed(SortRunState* run, int32_t target, int error);
