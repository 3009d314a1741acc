// Phase-1 and merge steps: the CPU work of phase 1 and of the merge cut into typed steps. One
// runner per phase looks the step type up in the phase's table (routine, one-letter tag for the
// time trace), runs the routine and posts the finished step on the invocation's step completion
// queue (kept in the invocation's context, never in the thread, and cleared when a call fails),
// where the phase's control loop takes it. A step started with vh_start_phase1_step or
// vh_start_merge_step runs on a CPU worker when the run has them (vh_cpu_work_queue), else on the
// calling thread; vh_wait_step then posts it on the completion queue once its reply has come.
// Steps run on workers are not time-traced (the trace table belongs to the master). Each step
// carries a record pair of its own, which the record loading and summary steps make current
// while they run.
//
// Time tracing (VARNHOLT_TIMETRACE, VARNHOLT_TIMETRACE_PHASE1 or VARNHOLT_TIMETRACE_PHASE3 set to
// 33) records every step in a table of 4000 entries; the last entry is marked '*' and recording
// stops there.
#pragma once

#include <cstdint>

#include "engine/fields/RecordInstance.h"
#include "engine/sort/vhworker.h"

// Phase-1 step types.
constexpr int32_t kStepCutRecords = 0;
constexpr int32_t kStepBuildKeys = 1;
constexpr int32_t kStepCutAndBuild = 2;
constexpr int32_t kStepSort = 3;
constexpr int32_t kStepWriteOut = 4;
constexpr int32_t kStepLoadRecords = 5;
constexpr int32_t kStepWriteOutput = 6;
constexpr int32_t kStepAggregate = 12;
constexpr int32_t kStepAggregatePrepare = 13;
constexpr int32_t kStepAggregatePath = 14;
// A load's records into one output's buffer (vhOutputRecordSet.h).
constexpr int32_t kStepOutputSet = 15;
// A run of a block's records reformatted by one lane of an output of the high-speed filter
// (vhppcopy.h).
constexpr int32_t kStepReformatLane = 16;
// A stretch of a load's memory touched before its records come, so that the system clears its
// pages on a spare worker instead of in the key-building copy (vhpp1ctl.h).
constexpr int32_t kStepPrefault = 17;
// One key range of the merge application's key-range road, merged from the files into its
// place in the target (vhmrgfr.h).
constexpr int32_t kStepMergeFileRange = 18;
// The kernel's copy of one input of the copy's lines road into its place in the target, while the
// copying thread counts the input's lines (vhkcopy.h).
constexpr int32_t kStepLineCopy = 20;
// The leading key values of a stretch of a mapped run's records counted, or its records dealt
// by them into the loads by key range (vhpp1map.h).
constexpr int32_t kStepCountLeading = 21;
// The lines of a stretch of a mapped input counted, from a line's start to a terminator
// (vhpp1map.h).
constexpr int32_t kStepCountLines = 22;
// The lines of a stretch of a mapped input cut into their places in the loads, once every
// stretch's lines are counted (vhpp1map.h).
constexpr int32_t kStepCutLines = 23;
// The sorted loads of records dealt by key range written at their places in the targets while
// the loads after them sort (vhplcahead.h).
constexpr int32_t kStepPlaceAhead = 24;
// Merge step types.
constexpr int32_t kStepMerge = 7;
constexpr int32_t kStepPointerFill = 8;
constexpr int32_t kStepSummary = 9;
constexpr int32_t kStepMergeLoad = 10;
constexpr int32_t kStepFillOutput = 11;
// The records of one key range of a run's kept loads merged into its part of their output set
// (vhOutputRecordSet.h).
constexpr int32_t kStepKeptMerge = 19;

constexpr int64_t kCompletionPhase1Step = 7;
constexpr int64_t kCompletionMergeStep = 8;

constexpr int32_t kTraceEntries = 4000;

struct StepTraceEntry {
  char tag;
  int64_t startElapsed;
  int64_t endElapsed;
  int32_t thread;
  int32_t value;
  int64_t startCpu;
  int64_t endCpu;
};

struct StepTraceTable {
  int32_t on;
  int32_t next;
  StepTraceEntry entries[kTraceEntries];
  int64_t ticksPerSecond;
};

struct StepContext;
using StepRoutine = void (*)(StepContext* context);
using StepInitialiser = int (*)(StepContext* context);

struct StepContext {
  int32_t type;
  int64_t completionKind;
  void* workNode;
  void* stepData;
  // The step's current record, cleared at creation: made current on the thread that runs the
  // step while the routines of the record loading and summary steps (5, 9, 10) run.
  RecordInstance record;
  ValueEvaluationState evaluation;
  int32_t status;
  void* poolBlock;
  StepContext* queueLink;
  int32_t onWorker;         // 1 while the step is queued to or run by a CPU worker
  IoRequest done;           // completion flag of a step run on a worker
  WorkerRequest request;    // the request that carries the step to the worker
};

// Fill routine, initialiser and tag of a step type; answer the step mode switch (1 when steps go
// to workers).
int vhGetPh1CpuFunc(int32_t type, StepRoutine* routine, StepInitialiser* initialiser, char* tag);
int vhGetMergeCpuFunc(int32_t type, StepRoutine* routine, StepInitialiser* initialiser, char* tag);

// Runs one step and posts its completion.
void vh_run_phase1_step(int32_t type, void* workNode, StepTraceTable* trace);
void vh_run_merge_step(int32_t type, void* stepData);

// Starts a step on a CPU worker, or runs it inline when there is none (then it is already
// posted). The caller waits for it with vh_wait_step before it takes its completion.
StepContext* vh_start_phase1_step(int32_t type, void* workNode);
StepContext* vh_start_merge_step(int32_t type, void* stepData);

// Offer a phase-1 step (vh_step_handoff) or a merge step (vh_merge_step_handoff) to a CPU
// worker: queue its request and answer 1 when its type may go to a worker and the run has one
// (vh_cpu_work_queue); else 0, and the caller runs it inline.
int vh_step_handoff(StepContext* context);
int vh_merge_step_handoff(StepContext* context);

// Waits for a started step (serving the master's request queue) and posts its completion;
// nothing more for a step that ran inline.
void vh_wait_step(StepContext* context);

// The oldest finished step of the invocation, or none.
StepContext* vh_take_step_completion();

// Aggregation step bodies, each on an aggregation slot (vhppagg.h) with the slot's record pair
// current: a load's records (12), the preparation of the last step (13), the path's own
// hierarchy (14).
void vh_step_aggregate(StepContext* context);
void vh_step_aggregate_prepare(StepContext* context);
void vh_step_aggregate_path(StepContext* context);

// Output step of the high-speed filter (vhppcopy.h): one output's record procedure turns a run
// of a block's records into the output's record set.
void vh_step_write_output(StepContext* context);
// Reformat step of the high-speed filter: one lane of an output builds its run of a block's
// records with its own copies, holding back every message (vhppcopy.h).
void vh_step_reformat_lane(StepContext* context);

// Gives the finished step's type and work node (its status must be 42) and frees the context.
void vhPh1CpuCheck(StepContext* completed, int32_t* type, void** workNode);

// The invocation's time-trace table when tracing is switched on, made on first use; else none.
StepTraceTable* vh_time_trace_table();

// Records the start and the end of a traced event.
void vh_trace_begin(StepTraceTable* table, char tag);
void vh_trace_end(StepTraceTable* table);

// The data of a record loading step (phase-1 type 5, its work node; merge type 10, its step
// data): the records handed over pass the source's selection (vhslctr) and those kept go into
// the load's tables, data address and length, in their order; kept counts them.
struct RecordSource;
struct LoadRecordsRequest {
  RecordSource* source;
  const unsigned char* const* records;  // count records of the source
  const int32_t* lengths;               // their lengths, or none when the source tells them
  int32_t count;
  int32_t* results;                     // count words: -1 dropped, 0 kept
  const unsigned char** data;           // the load: room for count records
  int32_t* dataLengths;
  int32_t kept;                         // out
  uint16_t sourceNumber;                // the number of the source the records come from
};

// The data of a pointer fill step (merge type 8): one merge input's record pointer table filled
// from its read buffer. take() hands out up to wanted records of the buffer (their addresses into
// table) and answers how many it gave; bufferUsed() the bytes of the buffer used so far.
struct PointerFillInput {
  int32_t status;              // 42 while the input delivers records; 80 once it has ended
  unsigned char** pointerArea;
  int32_t capacity;            // entries of the pointer area
  int64_t recordsLeft;         // records the input still holds, -1 when not known
  int32_t stringsLeft;         // sortwork strings still to read into the buffer
  int32_t readStatus;          // the status of the input's last read (80: end of file reached)
  int32_t ended;               // 1 once the input has given its last record
  int32_t (*take)(void* reader, unsigned char** table, int32_t wanted);
  int64_t (*bufferUsed)(void* reader);
  void* reader;
  // Out: the table and its entries, the bytes of pointers filled and the fill ratio (records
  // per byte of buffer used when every record asked for came, else 0).
  unsigned char** table;
  int32_t filled;
  int64_t pointerBytes;
  double fillRatio;
};

// The data of a summary step (merge type 9): a batch of merge output records summarised
// (vhsum_summarize_batch), after a flush of the open summary record when asked; remaining
// receives the pointer entries the batch keeps.
struct SummaryControl;
struct KeyCompareContext;
struct MergeSummaryRequest {
  SummaryControl* control;
  const KeyCompareContext* keys;
  unsigned char** pointers;
  int32_t count;
  unsigned char** output;      // room for count + 1 entries
  int32_t flushFirst;
  int32_t remaining;           // out
};

// The phase-1 work node: 216 bytes, cleared when made except its limit, which is -1. Its kind
// tells what it carries (0 a record source, 1 a load read into by input reads, 2 a write buffer,
// 3 an output record set, 4 a load filled from record sources).
struct Phase1WorkNode {
  Phase1WorkNode* queueLink;
  int32_t kind;
  int32_t sequence;
  void* object;               // the load, buffer or partition worked on
  int64_t counters[12];
  int32_t limit;
  int32_t flags;
  void* owner;                // the record source or load it belongs to
  const void* keyLayout;
  const void* recordInfo;
  void* links[8];
};
static_assert(sizeof(Phase1WorkNode) == 216, "a phase-1 work node is 216 bytes");

// A new work node from the general area; vh_free_work_node gives it back.
Phase1WorkNode* vh_new_work_node();
void vh_free_work_node(Phase1WorkNode* node);

// The merge step's data: the merge control and the state the step answered.
struct MergeControl;
struct MergeStepRequest {
  MergeControl* control;
  int32_t state;
};

// Small services of phase 1.
// Adds value to the object's optional 64-bit counter, made from the general area and zeroed on
// first use.
void vh_add_to_counter(int64_t** counter, int64_t value);
// A list head from the permanent area: a 32-bit word set to -1 and a null tail.
struct StepListHead {
  int32_t marker;
  void* tail;
};
void vh_new_list_head(StepListHead** head);
// A tree node from the permanent area with four null links.
struct StepTreeNode {
  void* links[4];
};
void vh_new_tree_node(StepTreeNode** node);
