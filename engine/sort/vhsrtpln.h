// Memory and process plan of the sort.
#pragma once

#include <cstdint>

struct SortMemoryPlan;
struct ProcessPlan;
struct RunInputFiles;
struct RunOutputSet;
struct SortworkSet;
struct RunRecordInfo;
struct SortRunState;
struct RsaLayout;

// Fills the plan and the process plan. mode2: the record build mode is 2; parallelKeys: the key
// list leads with a multi-byte string-like part; fileInputs and fileOutputs: the kind parts of
// file inputs and outputs, else none. Records released by the caller (callerRecords, no file
// inputs) get one memory load and no sortwork. Otherwise the plan takes the memory facts, the
// task's limit (plan->memory on entry), the data-size cap and the record lengths of the
// record-processing control, decides with vhmkodof between memory and sortwork, sizes buffers,
// loads, key tables and worker memory and asks sortwork for its blocks. The run lays its loads
// out again with vh_plan_sort_run when phase 1 starts, for the record form its loads keep. Without
// the record-processing control: message 1402.
void vh_plan_sort_memory(SortMemoryPlan* plan, int32_t mode2, int32_t parallelKeys,
                         RunInputFiles* fileInputs, RunOutputSet* fileOutputs,
                         int32_t callerRecords, int32_t callerRecords2, ProcessPlan* processPlan,
                         SortworkSet* sortwork, RunRecordInfo* recordInfo);

// The memory facts: the memory the sort may use from the machine's and the process's figures.
void vh_compute_memory_facts(int withOwnUse, int32_t applicationFlag, SortMemoryPlan* plan);

// What vhmkodof weighs: the plan's facts and the reservation's figures for the merge and the
// outputs.
struct MkodofInputs {
  int32_t workers;               // W
  int32_t countKnown;            // the record count is known
  int32_t notMode2;              // the record build mode is not 2
  int64_t storedLength;          // Ls
  int64_t longestInput;          // Lin
  int64_t recordBuffer;          // H
  int64_t dataKiB;               // D
  double summaryShare;
  int64_t inputBuffer;           // G
  int32_t parallelKeys;
  int32_t fileOutputCount;
  int64_t baseline;
  int64_t compressedInputMemory;
  int64_t compressedSortworkMemory;
  RunOutputSet* fileOutputs;     // none without file outputs
  // From the record-processing control's memory reservation.
  int64_t mergeCarryLength;      // Lc
  int64_t mergeRecordLength;     // Lm
  int64_t outputRecordLength;    // Lo
  int64_t fixedAmounts[4];
  int64_t perOutputMemory;       // bytes an output takes per record of a merge buffer
  int32_t extraBuffer;           // 1: 256 KiB more
  int32_t cpuSteps;              // CPU steps go to workers
  int32_t compressedSortwork;
  const struct PlanCapacityFacts* capacity;
};

// Decides whether the data fits in memory (1) or goes to sortwork as sorted strings (2) and sets
// plan->memory to what that needs: for sortwork, the smallest memory from 8 MiB up by 1 MiB whose
// string, merge and output buffers fit, at most the cap (a share of the machine's memory, or
// the data size when known).
int32_t vhmkodof(const MkodofInputs* in, SortMemoryPlan* plan);

// The output plan's memory for compressed file outputs: each compressed output's stream with a
// buffer of bufferSize. 0 without any.
int64_t vh_plan_output_compression_memory(const RunOutputSet* outputs, int64_t bufferSize);

// The compressed inputs' memory: a read buffer and decompression per stream, as many streams at
// once as I/O workers and memory allow. 0 without compressed inputs; *count receives them.
int64_t vh_plan_compressed_input_memory(const RunInputFiles* inputs, int64_t memory,
                                        int32_t* count);

// The decompression memory of one compressed file input reading through buffers of bufferSize
// bytes, the largest among the inputs; *streams receives the number of compressed inputs. 0
// (and 0 streams) without any. The merge, the copy and the parallel phase 1 multiply it by the
// streams they read at once.
int64_t vh_plan_input_compression_memory(const RunInputFiles* inputs, int64_t bufferSize,
                                         int32_t* streams);

// The memory of compressed sortwork streams for K KiB of data in segments of S bytes: kind 1 one
// stream per segment, kind 3 one per two, other kinds none.
int64_t vh_plan_compressed_sortwork_memory(uint32_t kind, double kib, double segment);

// True when phase 1 summarises: the summary control exists, summarises in phase 1, and has no
// averages or carries them from phase 1 to the merge (SummaryControl::averagesCarried; never on
// an aggregation path).
int vh_summary_in_phase1_active();

// The input plan of a plan kind other than 1: one load of the phase-1 buffer capacity, and the
// in-memory layout of the record buffers.
struct InputPlanFacts {
  int32_t mode2;
  int64_t dataKiB;           // D
  int64_t longestInput;      // Lin
  int64_t storedLength;      // Ls
  int64_t planningLength;    // Lp
  int64_t longestStored;     // Lmax
  int64_t phase1Capacity;
  int64_t rsaCapacity;       // Cap
  int32_t passes;            // R
  int32_t sortworkMode;
  int32_t callerRecords;
  int32_t workers;           // W
  int32_t ioWorkers;
  int32_t variable;
  int32_t unitFlag;
  int64_t unit;              // U
  int32_t ultra;
  int32_t fileInputs;        // file inputs of the task
  int32_t parallelKeys;
  double summaryShare;
  int64_t blockSize;         // B
  int64_t alignment;         // A
  int64_t physicalMemory;
};
void vh_plan_serial_input(const InputPlanFacts* facts, SortMemoryPlan* plan);

// The input plan of plan kind 1: the loads (two of half, or more of a third of the capacity),
// the read buffer, the tail the first load leaves for the last partial buffer, more loads for
// the workers when memory allows, and the parallel in-memory sort's key tables. *parallelSwitch
// and *reservations tell the process plan.
void vh_plan_parallel_input(const InputPlanFacts* facts, SortMemoryPlan* plan,
                            int32_t* parallelSwitch, int32_t* reservations);

// The workers' memory: with data of at least VARNHOLT_MIN_PP_FSIZE KiB and worker threads the
// invocation gets its memory monitor and private memory; otherwise the run goes serial.
void vh_plan_worker_memory(int64_t dataKiB);

// Decisions while phase 1 runs, over the chain of loads. The cursors are numbered 1 (fill) to 5
// (write).
struct RsaChain;
struct RecordStorageArea;

// Puts load, found after cursor k's load in the chain, immediately in front of it; cursor k and
// every higher cursor that pointed at cursor k's load point at the moved load. Nothing happens
// when cursor k points at load already.
void vh_move_load_to_cursor(RsaChain* chain, RecordStorageArea* load, int k);

// The write decision after a sort step of phase 1 has finished: nothing once all input is cut
// (remaining input 0); with sortwork mode 2 one more sorted load is chosen for writing; otherwise
// a load is chosen only when the free loads and those being written no longer cover the chain's
// reserve, after a load of the planned size has been added while the plan allows more. Choosing:
// the fourth cursor moves over the newest sorted load (moved in front of it when older sorted
// loads are waiting).
struct Phase1ReadControl;
void vh_decide_write(int64_t remainingInput, int32_t sortworkMode, const SortMemoryPlan* plan,
                     RsaChain* chain, Phase1ReadControl* readControl);

// A load just written (the fifth cursor's), before it goes back to the input: with record build
// mode 2 while input remains, a load between the phase-1 layout's minimum and preferred sizes is
// allocated again a tenth larger (at most the preferred size, in whole I/O blocks), empty.
void vh_grow_written_load(int32_t buildMode, int64_t remainingInput, const SortMemoryPlan* plan,
                          RsaChain* chain);

// The sort run of a sub-invocation: a sort control of its own (the six run blocks, zero-filled)
// becomes the invocation's, the task is set up without caller records and sorted from its
// inputs to its outputs in this call, and *statistics receives the run's statistics block.
// The task is freed by the set-up.
struct StateRecord;
struct RunStatistics;
void vh_sort_in_one_call(StateRecord* state, RunStatistics** statistics);

// Makes the invocation's memory monitor and the workers' table lock; 42, or 84 when either
// cannot be had.
int vh_create_worker_monitor();

// Plans a sort-core run from its record form, its inputs' size and the plan's memory (the
// caller's limit when set, else TLV_CONFIGURED_MEM_LIMIT in MiB, else the memory facts): buffer
// sizes, the memory load layout and whether sorted strings go to sortwork. A run whose loads
// phase 1 folds (vh_plan_folds_loads) takes its input in loads of at most 48 MiB, until one of
// them folds poorly.
void vh_plan_sort_run(SortRunState* run);

// The loads the plain plan (one for a run that does not fold) gives the rest of a run's input,
// once a load of a run whose loads phase 1 folds kept most of its records (vh_load_folds_poorly):
// laid out in the loads' memory less heldBytes (the loads made so far), for the records still to
// come (recordsTaken of the inputs' records are in loads already). The layout becomes the plan's
// phase-1 layout; returns 1 when one load of it holds the rest of the input, else 0.
int vh_plan_unfolded_loads(SortRunState* run, int64_t heldBytes, int64_t recordsTaken,
                           RsaLayout* layout);

// 1 when a load that phase 1 folded from recordsIn records to recordsOut kept more than a quarter
// of them: the strings that loads of the folded size write then cost more to write and merge
// than the plain loads cost to touch.
int vh_load_folds_poorly(int64_t recordsIn, int64_t recordsOut);

// 1 when phase 1 folds the run's loads by its summary (as it does whenever the run has more
// than one load; averages only where the records carry their counts and sums), so that a load
// keeps only its groups; 0 otherwise (duplicate removal included).
int vh_plan_folds_loads(const SortRunState* run);

// Sortwork blocks for kib KiB of data: 0 when the plan keeps the data in memory (sortwork mode 1),
// else kib x 1024 / the I/O block size.
double vhsw_estimate_blocks(const ProcessPlan* plan, double kib);

// Series approximations of log2(x) and 2^x that the planning formulas use.
double vh_plan_log2(double x);
double vh_plan_pow2(double x);

// The memory the merge of a run may use for read and output buffers once the loads still held
// in memory are counted.
int64_t vh_merge_memory(const SortRunState* run, int64_t inMemoryBytes);
