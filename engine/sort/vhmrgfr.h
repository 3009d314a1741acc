// The key-range road of merges of stored fixed records: sorted inputs whose records lie one after
// another in files (a plain fixed-record file, or a sort's string on sortwork, whose extents
// follow one another) are merged on keys of plain bytes into plain fixed-record targets, range by
// range on the CPU workers, each range read from the inputs by position and written at its own
// place in every target. The merge application takes it for plain fixed files
// (vh_merge_files_by_key_ranges), the sort for a final pass over strings wholly on sortwork.
//
// The merged order is a total order: by key, equal keys by input, then by place in the input
// (the stable merge; a sort's records carry their input sequence as the key's last part, so no
// two of them are equal). A splitter record (its key, input and place) therefore cuts every input
// at the first record that does not order before it: in an input before the splitter's at its
// first record of a greater key, in the splitter's own at the splitter, in a later one at its
// first record of an equal or greater key. The ranges between consecutive splitters hold whole
// runs of the merged output, one after another, so range r is written from the sum of its first
// records' places in the inputs on, and the target is the serial merge's byte for byte.
// Splitters are drawn from evenly spaced samples of the inputs, sorted; the cuts are found by
// binary search over the inputs. There are several ranges per worker, so that a worker slowed by
// other work on its processor holds up only its own small range.
//
// A range's step keeps a read buffer per input and a few output buffers (whole records each): the
// records go from the read buffers into an output buffer in merged order, picked by a tree of
// losers over the first eight key bytes of each input's current record as one number (the whole
// key only decides between equal numbers), and each full output buffer is written at its place.
// The file system lets one write into a file at a time: the master thread writes every step's
// full buffers, one after another while any wait, and the steps merge on into their free buffers
// meanwhile, so that the target never waits for a writer to wake up. Nothing is allocated, locked or posted per record. A failed read is the
// step's to report, a failed write the writer's; the master hands the first to the caller once
// the steps have ended.
//
// The application's road needs every input to be a regular file of whole records, none of them
// the target, an empty target, no duplicate removal, sequence check, key area or kept sources,
// and at least two CPU workers; otherwise the caller runs the merge over the inputs' blocks as
// before.
#pragma once

#include <cstdint>

struct DirectMerge;
struct FileOutputs;
struct KeyPart;
struct RecordProcessingControl;
struct StepContext;

// Records a range aims at at least: its set-up (cuts, tree, first reads) is then nothing beside
// its merging.
constexpr int64_t kFileRangeLeastRecords = 16384;
// Ranges per CPU worker.
constexpr int32_t kFileRangesPerWorker = 4;
// Bytes of one input's read (unless the caller gives its own) and of each output buffer of a
// range's step (whole records), at most: a step's output buffers take at most a quarter of its
// share of the memory, its read buffers share the rest.
constexpr int64_t kFileRangeReadBytes = 128 * 1024;
constexpr int64_t kFileRangeWriteBytes = 256 * 1024;
// The merge application's reads: a step's read buffers of eight inputs and its output buffers
// then stay within a processor's own cache, from which the records are gathered.
constexpr int64_t kFileMergeReadBytes = 64 * 1024;

// A stretch of an input's bytes: `bytes` bytes of the file from byte `place` on, the input's
// bytes from `start` on (the stretches of an input follow one another from 0).
struct RangeSegment {
  int fd;
  int64_t place;
  int64_t bytes;
  int64_t start;
};

// One sorted input: its stretches and its records (records * span bytes in all), or a table of
// its records' data addresses in order (records held in memory; no stretches then).
struct RangeInput {
  const RangeSegment* segments;
  int32_t segmentCount;
  int64_t records;
  unsigned char* const* table;
};

// A key-range merge: the inputs, the form of their records, the targets and the memory.
struct RangeFileMerge {
  const RangeInput* inputs;
  int32_t count;
  int32_t span;            // bytes of a record in the inputs
  int32_t dataOffset;      // where the record the targets receive starts within them
  int32_t length;          // bytes of that record
  const KeyPart* parts;    // plain bytes, offsets from the data; the first leads
  int32_t partCount;
  const int* targets;      // regular files written at their places
  const int64_t* places;   // per target: the byte place of the first record
  int32_t targetCount;
  int64_t memory;          // the buffers of all steps in flight together take at most this
  int32_t releaseRead;     // 1: the inputs' stretches are scratch, given back to the file system
                           // (holes punched) once every range that reads them has ended
  int64_t readBytes = kFileRangeReadBytes;  // of one input's read buffer, at most
};

// How a key-range merge went: no failure (input -1, target -1), a read of an input (its index,
// the stretch and errno), or a write of a target (its index and errno).
struct RangeMergeFailure {
  int32_t input;
  int32_t segment;
  int32_t target;
  int32_t error;
};

// Merges the inputs into the targets by key ranges on the CPU workers (which stay). Answers false,
// having written nothing, when its memory could not be had; else true, *failure telling how the
// transfers went. A failed merge leaves every target cut back to its place; on success every
// target's position is its place plus the records written. Polls for an interrupt (message 77).
bool vh_merge_stored_by_key_ranges(const RangeFileMerge* merge, RangeMergeFailure* failure);

// Merges the started direct merge's inputs into the outputs by key ranges when the road is open
// (see above) and books the records read and written as the merge over the blocks would have;
// the inputs are then done. Answers 1 when done, 0 when the caller must merge over the blocks
// (nothing has been written or booked then). A failed read or write raises its message (81, 75).
int vh_merge_files_by_key_ranges(DirectMerge* merge, FileOutputs* outputs,
                                 const RecordProcessingControl* control);

// The step of one key range (phase-1 step type 18 on a CPU worker).
void vh_step_merge_file_range(StepContext* context);
