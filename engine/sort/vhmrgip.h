// The merge application's run: inputs already in key order are merged without a phase 1. Every
// input keeps its own read state and record block (vhfbfc.h); a tree of losers over the inputs'
// current records picks the next record, equal keys in input order (the earlier input first), so
// the result is the stable merge of the inputs.
//
// One merge step fills the output block and ends when the block is full (-1), when an input's
// block is used up (the input's number: the caller hands the block on, then the next step reads
// that input's next block) or when every input has ended (-2). With duplicate removal the first
// record of a key stays; with the sequence check every input must ascend (message 66, and the
// merge goes on). Nothing is allocated per record.
#pragma once

#include <cstdint>

#include "engine/records/vhcopyout.h"
#include "engine/sort/vhfbfc.h"

struct KeyAreaPlan;
struct KeyCompareContext;
struct KeyDescList;
struct KeyPart;
struct StateRecord;
struct RunStatistics;
struct RunInputFiles;

constexpr int32_t kDirectMergeFull = -1;
constexpr int32_t kDirectMergeDone = -2;
constexpr int32_t kDirectMergeFirst = -3;

struct MergeInputEntry;

struct DirectMerge {
  int32_t inputCount;
  FileBlockReadState* inputs;          // one per input
  MergeInputEntry* tables;             // the inputs' reader table (vhmrgrd.h), once built
  const char** current;            // each input's current record (internal form), null at its end
  int32_t* index;                  // of the current record in its input's block
  int32_t* tree;                   // losers of the tree; tree[0] the winner
  const KeyCompareContext* context;
  // Set when every compared part is plain bytes without a null indicator: the parts the merge
  // then compares inline, as the sort's merge loops do, instead of through the general routine.
  const KeyPart* byteParts;
  int32_t bytePartCount;
  // When the first part is plain bytes or bytes up to the record's end (padded) and records are
  // compared where they lie: per input the first part's leading bytes of its current record as a
  // number that orders as the part does, so that most comparisons of the tree read neither
  // record.
  uint64_t* leading;
  int32_t variable;
  int32_t recordLength;
  int32_t removeDuplicates;        // summary without fields: the first record of a key stays
  int32_t sequenceCheck;           // every input must ascend
  char** out;                      // the output block
  uint16_t* outSources;            // the source of each record of the block, where targets test
                                   // it (vh_direct_merge_keep_sources); none otherwise
  int32_t outCapacity;
  int32_t outCount;
  int32_t state;                   // -3 first step, -2 done, -1 block full, n input n needs a block
  char* lastOut;                   // the last record handed on, kept across blocks
  int32_t lastOutValid;
  char** previous;                 // per input its last record, kept across its refills
  int32_t* previousValid;
  // Keys computed or copied into a key area (vhkeyarea.h): each input's current record is staged
  // in one of its two slots as a stored record (sequence bytes, area, record), and the merge
  // compares the staged forms; the slot of the record before stays for the sequence check.
  const KeyAreaPlan* keyArea;
  unsigned char* staging;          // two slots per input, then the last record handed on
  int32_t slotSize;
  // The bytes of a variable key section the slots hold (they grow for a record that needs more),
  // and the most a record's section may take.
  int32_t variableLongest;
  int32_t variableMost;
  int32_t* slotOf;                 // per input the slot of its current record
  int32_t lastStagedValid;
  // Targets that read values of the key area (vh_direct_merge_hand_on_areas): each record of the
  // output block is its staged form's copy here, area and all, one after another.
  unsigned char* handed;
  int64_t handedBytes;
  int64_t handedUsed;
};

// The merge application's memory plan of one round: the read buffer of every input and the
// output block. percent is the share of the memory the round may take (100 at first, lower
// after a round whose buffers could not all be obtained).
struct MergeApplicationPlan {
  int64_t memory;           // the memory the run may take
  int32_t percent;
  int64_t inputBuffer;      // bytes of one input's read (whole I/O blocks)
  int32_t outputRecords;    // records of one output block
  int64_t need;             // bytes the plan takes
  const RunInputFiles* inputFiles;  // the file inputs, for the memory of compressed ones
  int64_t compressedInputMemory;    // decompression of the compressed inputs read at once
};

// Plans the buffers of inputs inputs within percent % of memory: every input gets the preferred
// read size (VARNHOLT_MBUFF_SIZE, default 4 MiB) when the budget allows, else a share scaled
// down to it (at least one I/O block plus the carry of the longest record). Compressed inputs
// among plan->inputFiles add their decompression memory (buffers of VARNHOLT_OBUFF_SIZE, default
// 2 MiB, or of max(256 KiB, one block) when the budget is short) for as many of them as are read
// at once. Message 341 when even that does not fit.
void vh_plan_merge_copy_buffers(int32_t percent, int32_t inputs, int64_t memory,
                                int64_t longestRecord, MergeApplicationPlan* plan);

// The plan of one input (the copy, and a merge of records released by the caller): a zeroed plan
// made for the whole memory; files are the inputs read one after the other, or none.
void vh_merge_app_plan(int64_t memory, int32_t longestRecord, MergeApplicationPlan* plan,
                       const RunInputFiles* files = nullptr);

// The merge application's plan: its inputs must be files (1) or records the caller releases
// (3), else the internal error "VHUMMMI"; the record information counts one string per input, and
// the first round of the buffer plan is made for memory (vhmcmem obtains the buffers and plans
// again when they came smaller).
struct RunInputDescription;
struct RunRecordInfo;
void vhummmi(const RunInputDescription* input, RunRecordInfo* recordInfo, int64_t memory,
             int32_t recordLength, MergeApplicationPlan* plan);

// Plans the inputs' reads within the plan's memory and obtains their buffers: when a buffer came
// smaller than planned, every buffer is freed, the share is lowered to what could be obtained
// (warning 390) and the plan made again.
void vhmcmem(DirectMerge* merge, FileInputList** inputs, int32_t count, MergeApplicationPlan* plan);

// Starts the merge application's inputs and the merge tree: every input (a list of one file
// entry with its record information) reads its first block, and the tree is built over the
// inputs' first records, with the keys and the run's switches. keyArea: the plan the context's
// parts were turned over by (vh_plan_key_area), or none when every part compares the record
// where it lies.
void vhusmin(DirectMerge* merge, FileInputList** inputs, int32_t count,
                           int32_t variable, int32_t recordLength, const KeyCompareContext* context,
                           int32_t removeDuplicates, int32_t sequenceCheck,
                           MergeApplicationPlan* plan, const KeyAreaPlan* keyArea = nullptr);

// One merge step (see above); answers the new state. The output block holds merge->outCount
// records, each where its internal form starts.
int32_t vhmrgss_direct_step(DirectMerge* merge);

// Makes the merge note beside each record of its output block the source it came from.
void vh_direct_merge_keep_sources(DirectMerge* merge);

// Makes the merge (over a key area) hand on each record with its area in front, as the sort
// hands on its stored records, for targets that read the values copied there or whose
// partitions break on the keys compared there: the output block then points at copies of the
// staged records, and a step ends early when their room is full.
void vh_direct_merge_hand_on_areas(DirectMerge* merge);

// Closes the inputs and frees the buffers; also after a failed run.
void vh_direct_merge_end(DirectMerge* merge);

// The direct merge into file outputs: steps until every input has ended, handing every output
// block to the outputs.
void vhmrgip(DirectMerge* merge, FileOutputs* outputs);

// 1 when VARNHOLT_HIGH_SPEED_MERGE is set to a number (the merge then takes the direct merge
// also between files); unset or not a number gives 0.
int vh_high_speed_merge_disabled();

// 9 when a is 1 and b is 9, else 1: the record form of a merge's records.
int vh_merge_record_form(int a, int b);


// The invocation's merge while it runs over its own blocks, or none.
DirectMerge* vh_current_direct_merge();

// The key description list of the invocation's running merge; without one the internal error
// "VHGETIKM".
KeyDescList* vhgetikm();
