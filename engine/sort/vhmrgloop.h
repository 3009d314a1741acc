// Merge loops: one merge step fills an output block with record addresses in key order from the
// current blocks of the strings of a pass, selecting with a tree of losers in which the entry of
// string i doubles as internal node i. The step ends when the output block is full (-1), when a
// string's block is used up and the string needs its next block (the string's index), or when
// every string is done (-2); the caller writes the block or refills the string and calls again.
//
// Equal keys: duplicates are removed (the first record of a key stays), or the task's tie-break
// routine decides; with the sequence check every string's records are checked to be ascending.
// An exhausted string leaves the tree: the last internal node goes, and the string it held takes
// the exhausted string's leaf, so later climbs never meet a finished string.
//
// Every loop orders records exactly as the in-memory sort's kernel of the same key class, so the
// strings it made merge in their own order. The offset-value loops keep at each node how many
// leading bytes (weights) of the first key part its loser shares with the record that last passed
// it and its weight at the first differing position, and decide most nodes from those codes
// without touching the records. Where every part is plain bytes, that loop keeps instead each
// string's leading number: the first part's first eight bytes as one number that orders as the
// part does, so that a node is decided by comparing two numbers, and only equal numbers compare
// the records.
#pragma once

#include <cstdint>

#include "engine/sort/vhkeycmp.h"
#include "engine/sort/vhpp1map.h"
#include "engine/sort/vhsrtcore.h"

struct RecordStorageArea;

constexpr int kMsgTieBreakInvalid = 65;   // user tie-break routine returned an invalid code
constexpr int kMsgOutOfSequence = 66;     // a record is out of sequence in input source %u

constexpr int32_t kMergeBlockFull = -1;
constexpr int32_t kMergeDone = -2;
constexpr int32_t kMergeFirstStep = -3;

struct MergeEntry {
  KeyAddress current;   // the string's current record
  int32_t index;        // of the current record in the string's block; -1 after a refill
  int32_t leafParent;   // internal node where the string's climb starts
  int32_t loser;        // as internal node: the string stored here, -1 empty
  int32_t code;         // as internal node: the loser's offset-value code against the record
                        // that last climbed through: how many leading first-part positions they
                        // share and the loser's weight at the first other one (offset-value loops)
  uint64_t leading;     // the leading number of the string's current record (the loop of plain
                        // bytes that holds nothing back)
};

struct MergeOutputBlock {
  KeyAddress* records;
  int32_t capacity;
  int32_t count;
  MergeOutputBlock* next;
};

struct MergeControl {
  RecordStorageArea** sets;     // one current block per string
  MergeOutputBlock* output;
  MergeEntry* entries;          // one per string
  int32_t stringCount;
  int32_t state;
  int32_t winner;
  int32_t sequenceCheck;        // merge: check that every input ascends
  int32_t equalKeys;            // duplicate removal or a tie-break routine
  int32_t emitNext;             // the next record goes out without the equal-key check
  TieBreakRoutine routine;
  void* routineContext;
  KeyAddress pendingFirst;      // a record that opens the next output block
  int32_t holdBack;             // keep the last placed record across a refill
  unsigned char** saveSlots;    // copies of held-back records, used in turn
  int32_t slotCount;
  int32_t slotIndex;
  int32_t slotBytes;            // bytes of one slot: the longest stored record
  int32_t keyClass;             // the key class of the list (vh_key_class); 2 only when every
                                // part, the hidden one included, is plain bytes
  int32_t live;                 // strings still in the tree - 1; -1 when none
  int32_t offsetValue;          // the tree keeps offset-value codes (set by the tree build)
  unsigned char* savedRecord;   // the record placed last, kept across a refill (offset-value)
  int32_t concatenate;          // the strings follow one another in key order: no comparisons
  int32_t passStrings;          // strings of the current pass
  int32_t recordPrefix;         // bytes in front of a record's data in the stored form
  int32_t fixedLength;          // 0 for variable records
  int32_t lastBlocks;           // 1: every string's current block is its last, so a block used
                                // up ends its string at once, without a refill (the merge of
                                // one key range of strings held in memory)
  unsigned char* gatherArea;    // with lastBlocks: when the merge has ended, its records are
  int64_t gatherBytes;          // copied here in order as far as they fit, and the block points
                                // at the copies, which the outputs then read in sequence
  int32_t gatherData;           // 1: fixed records' data alone is copied, one record after
                                // another as a file of them holds it, and the block stays as it is
  int32_t gathered;             // records the last gather copied
  struct MergePlacedWrite* placedWrite;  // with gatherData: the copies are written at their
                                // places in files, a gather area at a time (vhmrgplc.h)
  int32_t keyMinimum;           // shorter records are stored padded up to it (0: none)
  int32_t keyVariableWithin;    // the run's (SortRunState): records' variable key sections
  // The run whose records are text lines left in their files' mappings (vhpp1map.h), each as
  // long as up to its terminator; none for stored records. The gather lays such lines out as
  // stored variable records, behind their 2-byte lengths.
  const SortRunState* mappedLines;
  KeyCompareContext context;    // the merge's own copy
};

// Sets up a merge control for at most stringCount strings with the run's switches: duplicate
// removal (summary without fields), the tie-break routine and the sequence check.
MergeControl* vh_merge_control_setup(SortRunState* run, int32_t stringCount);

// Gives the merge its own key parts, retyped as the in-memory sort retypes a load's parts when
// every record merged is at least shortestRecord bytes long (a part wholly inside every record
// compares as fixed bytes), and chooses the loop again. -1 when the length is not known.
void vh_merge_fit_keys(MergeControl* control, int32_t shortestRecord);

// Builds the tree for a pass over count strings whose current blocks are sets[0..count).
// Returns 42.
int vh_init_merge_tree(MergeControl* control, RecordStorageArea** sets, int32_t count,
                       MergeOutputBlock* output);

// Runs one merge step with the loop that fits the key class; *state receives -1, -2 or the
// string that needs its next block. Returns 42.
int vhmrgss_run_merge_loop(MergeControl* control, int32_t* state);

// The loops, one merge step each with the protocol above: any key (the reference comparison),
// keys of plain bytes only (compared inline), located keys (16-bit locators at 4 x i, class 3),
// keys compared through collating tables (classes 4 and 5), their offset-value variants (classes
// 2-4), and strings that follow one another (no comparison at all).
int32_t vh_merge_loop_general(MergeControl* control);
int32_t vh_merge_loop_bytes(MergeControl* control);
int32_t vh_merge_loop_located(MergeControl* control);
int32_t vh_merge_loop_collating(MergeControl* control);
int32_t vh_merge_loop_ovc_bytes(MergeControl* control);   // by leading numbers (see above)
int32_t vh_merge_loop_ovc_located(MergeControl* control);
int32_t vh_merge_loop_ovc_collating(MergeControl* control);
int32_t vh_merge_loop_concatenate(MergeControl* control);

// Removes the exhausted winner w from the tree: the last internal node goes and the string it
// held takes w's leaf. Answers that string, which must then climb from its leaf parent.
int32_t vh_merge_drop_string(MergeControl* control, int32_t w);

// Copies the winner's current record (the one placed last) into the saved-record area and makes
// the copy its current record, so that its block can be refilled (offset-value loops).
void vh_merge_save_last(MergeControl* control, int32_t w);

// Bytes a stored record of the control's merge takes, prefix and key padding included.
inline int32_t vh_merge_stored_span(const MergeControl* control, const unsigned char* data) {
  // Mapped lines all reach past the key minimum and have no prefix.
  if (control->mappedLines != nullptr) return vh_mapped_line_length(control->mappedLines, data);
  const int32_t length = control->fixedLength != 0
                             ? control->fixedLength
                             : (static_cast<int32_t>(data[-2]) << 8) | data[-1];
  const int32_t span =
      control->recordPrefix + (length < control->keyMinimum ? control->keyMinimum : length);
  if (control->keyVariableWithin == 0) return span;
  int32_t section;
  __builtin_memcpy(&section, data + control->keyVariableWithin, sizeof section);
  return span + section;
}

// Copies the records of the ended merge's block, prefix and all, into the gather area in block
// order as far as they fit, and points the block's entries at the copies (mapped lines become
// stored variable records there). With gatherData only the records' data is copied, and the
// block keeps its entries; with a placed write as well, the area is filled and written at the
// next place in turn until every record is out, or a write fails (the placed write tells).
// Sets control->gathered to the records copied.
void vh_merge_gather(MergeControl* control);

// Copies the mapped lines records[*i] to records[count - 1] (text lines left in the run's
// mappings), each line's data and one terminator, into the area from into up to end as far as
// they fit, as the gather of a placed write copies them; answers where the copies end, *i past
// the last line copied.
unsigned char* vh_copy_mapped_lines(const SortRunState* run, const KeyAddress* records,
                                    int32_t count, int32_t* i, unsigned char* into,
                                    const unsigned char* end);

// Orders two stored records as the control's merge loop does, hidden parts included: negative
// when a goes first. Loads held in memory are cut into key ranges with it.
int vh_merge_compare(const MergeControl* control, KeyAddress a, KeyAddress b);

// The number of passes a merge of strings strings in passes of order strings needs.
int32_t vh_merge_passes(int32_t strings, int32_t order);
