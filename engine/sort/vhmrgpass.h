// Merge passes and the serial string merge driver: after phase 1 the strings of a sort are
// merged pass by pass. A pass merges as many strings as its memory gives read buffers for; an
// intermediate pass writes a new sortwork string at the end of the queue, the final pass writes
// the outputs. Strings on sortwork are read back block by block, each block's records given to
// the merge loop as a table of record addresses; strings still in memory are merged from their
// loads without a read buffer. A final pass over strings held wholly in memory is cut into key
// ranges merged on the CPU workers when the run has them (vhmrgrng.h).
#pragma once

#include <cstdint>

#include "engine/sort/vhsrtcore.h"

struct MergeControl;
struct MergeOutputBlock;
struct StepContext;

// Message 390: planned memory not available, replanning and continuing execution.
constexpr int kMsgReplanned = 390;

// How a pass is laid out: strings it merges, read buffer bytes each, final or not.
struct MergePassPlan {
  int32_t strings;
  int32_t order;           // strings one pass can merge with the pass's memory
  int32_t passes;          // passes the queue needs at that order, the final one included
  int64_t readBufferSize;
  int32_t readAhead;       // read buffers beyond one per string, for the forecast's reads ahead
  int64_t outputBufferSize;
  int32_t finalPass;
  int32_t writeInMemory;   // in-memory loads to write to sortwork before the pass
};

// One bound of a string's key range: its first (-2) or last (+2) record; -1 and +1 mark bounds
// of equal keys that must stay in one group.
struct BoundEvent {
  unsigned char* key;
  int32_t string;
  int32_t mark;
};

// Orders the bounds by key, equal keys keeping their order; with touch set, an end followed by
// a start of the same key becomes +1, -1.
void vh_sort_bound_events(BoundEvent* events, int32_t count, int touch,
                          const KeyCompareContext* context);

// One group of the key-range analysis: strings merged together (merge 1), or one string whose
// pieces follow one another in key order and are copied (merge 0). Groups chain in key order.
struct StringGroup {
  int32_t count;
  SortString** strings;
  int32_t merge;
  StringGroup* next;
};

// Cuts the run's strings into groups by key range: strings whose ranges overlap nothing are
// concatenated into one string of several pieces, each run of overlapping strings becomes a
// group whose strings are chained where one starts after another ended. With a summary or
// duplicate removal, strings whose bounds hold equal keys stay in one group. Falls back to one
// group of all strings without key ranges or memory for the analysis. *largest: the most
// strings of a group.
void vh_group_strings_by_key_range(SortRunState* run, int summary, int summaryWithoutFields,
                                   StringGroup** first, int32_t* largest);

// Concatenates count single-string ranges (their start events at events[0], [2], ...) into the
// first of them, which it answers.
SortString* vh_concatenate_strings(const BoundEvent* events, int32_t count, SortString** strings);

// The strings of one overlapping range (count events) into chain; a string that starts after
// another ended is appended to it (*concatenations counts them). Answers the strings chained.
int32_t vh_chain_group_strings(BoundEvent* events, int32_t count, SortString** strings,
                               SortString** chain, int32_t* concatenations);

// The strings the next pass of a merge of `strings` strings at merge order `order` takes, and
// in *passes the passes the merge needs (1000000 when the order is below 2). One pass takes all;
// with two passes the first takes just enough that the final pass is full (so that as few
// records as possible are written twice); with more, a full order.
int32_t vh_merge_order(int32_t strings, int32_t order, int32_t* passes);

// Reorders the strings of a group for its passes: those with no piece in memory first, then
// those partly in memory, then those wholly in memory, each kind in its old order.
void vh_order_strings(SortString** strings, int32_t count);

// Plans the next pass over the queue at the given percentage of the merge memory.
void vhsmpln(SortRunState* run, int32_t queued, int32_t sortworkStrings, int64_t inMemoryBytes,
             int32_t percentage, MergePassPlan* plan);

// Writes the first count in-memory strings of the run to sortwork and frees their loads.
void vhwrsas(SortRunState* run, int32_t count);

// Runs the passes of one group until its final pass has written the outputs; a group of one
// string that needs no merge is copied.
void vhksmrg(SortRunState* run, StringGroup* group);

// One output's share of the parallel-output merge: the output's own buffer, the block whose
// records it formats next, and the outcome of its writes (an error leaves err set and the rest
// of the block unwritten; the driver raises it).
struct OutputWorkItem {
  int32_t output;    // the output's number
  SortRunState* run;
  int fd;
  unsigned char* buffer;
  int64_t capacity;
  int64_t used;
  const MergeOutputBlock* block;
  int32_t last;      // write what the buffer holds after the block
  int32_t err;       // errno of a failed write, 0 while none failed
  StepContext* step; // the item's step in flight, or none
};

// One output block of the parallel-output merge: what the merge step answered for it, how many
// of its outputs still format and write it, and the outputs' items (shared by the blocks: an
// output takes the blocks one after the other).
struct BlockWorkItem {
  MergeOutputBlock* block;
  int32_t state;         // the merge step's answer; -3 before its first step
  int32_t outputCount;
  int32_t outputsLeft;
  int32_t lastBlock;     // 1 once the merge has ended with this block
  OutputWorkItem* outputs;
  int32_t stage;         // the block's stage in the output pipeline (4: its per-block record step)
};

// The fill-output step of the parallel-output merge: the block's records into the output's
// buffer, every full buffer written to the output. Runs on a CPU worker.
void vh_merge_step_fill_output(StepContext* context);

// Whether the final pass may use the parallel-output merge: VARNHOLT_PARALLEL_OUTPUT above 0
// (1 when unset or not a number), CPU steps on at least two workers, no pipeline role, file
// outputs, and no record held back across refills (duplicate removal, a tie-break routine or the
// sequence check keep copies that a later step reuses).
bool vh_parallel_output_allowed(const SortRunState* run, const MergeControl* control);
