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
// file inputs and outputs, else none. Computes the memory facts and the data-size cap; the
// record lengths come from the record-processing control, which is not built yet: raises
// message 1402 after the memory facts.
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

// Series approximations of log2(x) and 2^x that the planning formulas use.
double vh_plan_log2(double x);
double vh_plan_pow2(double x);

// The memory the merge of a run may use for read and output buffers once the loads still held
// in memory are counted.
int64_t vh_merge_memory(const SortRunState* run, int64_t inMemoryBytes);
