// The merge application's key-range road: sorted files of fixed records whose bytes pass as they
// stand, merged on keys of plain bytes into one fixed-record file of the same length, are merged
// range by range on the CPU workers, each range read from the files by position and written at
// its own place in the target.
//
// The merged order is a total order: by key, equal keys by input, then by place in the input
// (the stable merge). A splitter record (its key, input and place) therefore cuts every input at
// the first record that does not order before it: in an input before the splitter's at its first
// record of a greater key, in the splitter's own at the splitter, in a later one at its first
// record of an equal or greater key. The ranges between consecutive splitters hold whole runs of
// the merged output, one after another, so range r is written from the sum of its first records'
// places in the inputs on, and the target is the serial merge's byte for byte. Splitters are
// drawn from evenly spaced samples of the inputs, sorted; the cuts are found by binary search
// over the files. There are several ranges per worker, so that a worker slowed by other work on
// its processor holds up only its own small range.
//
// A range's step keeps a read buffer per input and an output buffer (whole records each): the
// records go from the read buffers into the output buffer in merged order, picked by a tree of
// losers over the first eight key bytes of each input's current record as one number (the whole
// key only decides between equal numbers), and each full output buffer is written at its place.
// Nothing is allocated, locked or posted per record. The steps report a failed transfer to the
// master, which raises its message once the steps have ended.
//
// The road needs every input to be a regular file of whole records, none of them the target, an
// empty target, no duplicate removal, sequence check, key area or kept sources, and at least two
// CPU workers; otherwise the caller runs the merge over the inputs' blocks as before.
#pragma once

#include <cstdint>

struct DirectMerge;
struct FileOutputs;
struct RecordProcessingControl;
struct StepContext;

// Records a range aims at at least: its set-up (cuts, tree, first reads) is then nothing beside
// its merging.
constexpr int64_t kFileRangeLeastRecords = 16384;
// Ranges per CPU worker.
constexpr int32_t kFileRangesPerWorker = 4;
// Bytes of one input's read and of the output buffer of a range's step (whole records).
constexpr int64_t kFileRangeReadBytes = 128 * 1024;
constexpr int64_t kFileRangeWriteBytes = 256 * 1024;

// Merges the started direct merge's inputs into the outputs by key ranges when the road is open
// (see above) and books the records read and written as the merge over the blocks would have;
// the inputs are then done. Answers 1 when done, 0 when the caller must merge over the blocks
// (nothing has been written or booked then). A failed read or write raises its message (81, 75).
int vh_merge_files_by_key_ranges(DirectMerge* merge, FileOutputs* outputs,
                                 const RecordProcessingControl* control);

// The step of one key range (phase-1 step type 18 on a CPU worker).
void vh_step_merge_file_range(StepContext* context);
