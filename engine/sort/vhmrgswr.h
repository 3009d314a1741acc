// The final pass of a sort over strings on sortwork (and loads still in memory), merged by key
// ranges on the CPU workers straight into the output files (the key-range road of stored
// records, vhmrgfr.h).
//
// A string's pieces on sortwork lie as extents whose bytes follow one another, every stored
// record (its sequence number, then its data) whole in the piece; each piece is one input of the
// road, read by position from its extents' files, and each load still in memory one more, copied
// from its sorted table. Every record carries its input sequence as the key's hidden last part,
// so the ranges cut the merged order of the serial pass exactly and each range's records are
// written at their own place in every output: the outputs are the serial pass's byte for byte.
//
// The road is taken when the run allows the merge by key ranges (vh_range_merge_allowed: two CPU
// workers or more, no duplicate removal, tie-break routine or sequence check), its key parts are
// all plain bytes, its records are fixed without a key area or tag, the sortwork is not
// compressed and its writes are all booked, and the outputs are distinct regular files not opened
// for appending that take the records as they stand: the run's own descriptors, or the sink's
// placed targets (SortRunState::placedTargets); otherwise the caller merges serially.
#pragma once

#include <cstdint>

struct MergeControl;
struct SortRunState;
struct SortString;

// Merges the strings (the group's whole queue, one final pass) into the run's outputs by key
// ranges, the read buffers within `memory` bytes, and books the records written
// (run->recordsOut, and the sink's placedWritten). Answers false, having written nothing, when
// the pass does not qualify or its memory could not be had. A failed read of sortwork raises 81
// and 369, a failed write of an output 75. The strings' loads and extents stay: the caller gives
// them back.
bool vh_merge_sortwork_by_key_ranges(SortRunState* run, const MergeControl* control,
                                     SortString* const* strings, int32_t count, int64_t memory);
