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

// Fills the plan and the process plan. mode2: the record build mode is 2; parallelKeys: the key
// list leads with a multi-byte string-like part; fileInputs and fileOutputs: the kind parts of
// file inputs and outputs, else none. Records released by the caller (callerRecords, no file
// inputs) get one memory load and no sortwork. Otherwise computes the memory facts, the task's
// limit (plan->memory on entry) and the data-size cap, and with the record lengths of the
// record-processing control decides between one memory load and sortwork (half the memory for
// the loads) and the sortwork blocks needed; the loads themselves are laid out by
// vh_plan_sort_run when phase 1 starts. Without the control: message 1402.
void vh_plan_sort_memory(SortMemoryPlan* plan, int32_t mode2, int32_t parallelKeys,
                         RunInputFiles* fileInputs, RunOutputSet* fileOutputs,
                         int32_t callerRecords, int32_t callerRecords2, ProcessPlan* processPlan,
                         SortworkSet* sortwork, RunRecordInfo* recordInfo);

// The memory facts: the memory the sort may use from the machine's and the process's figures.
void vh_compute_memory_facts(int withOwnUse, int32_t applicationFlag, SortMemoryPlan* plan);

// Plans a sort-core run from its record form, its inputs' size and the plan's memory (the
// caller's limit when set, else TLV_CONFIGURED_MEM_LIMIT in MiB, else the memory facts): buffer
// sizes, the memory load layout and whether sorted strings go to sortwork.
void vh_plan_sort_run(SortRunState* run);

// Sortwork blocks for kib KiB of data: 0 when the plan keeps the data in memory (sortwork mode 1),
// else kib x 1024 / the I/O block size.
double vhsw_estimate_blocks(const ProcessPlan* plan, double kib);

// Series approximations of log2(x) and 2^x that the planning formulas use.
double vh_plan_log2(double x);
double vh_plan_pow2(double x);

// The memory the merge of a run may use for read and output buffers once the loads still held
// in memory are counted.
int64_t vh_merge_memory(const SortRunState* run, int64_t inMemoryBytes);
