// Memory and process plan of the sort.
#pragma once

#include <cstdint>

struct SortMemoryPlan;
struct ProcessPlan;
struct RunInputFiles;
struct RunOutputSet;
struct SortworkSet;
struct RunRecordInfo;

// Fills the plan and the process plan. mode2: the record build mode is 2; parallelKeys: the key
// list leads with a multi-byte string-like part; fileInputs and fileOutputs: the kind parts of
// file inputs and outputs, else none. The plan needs the record-processing control, which is not
// built yet: raises message 1402.
void vh_plan_sort_memory(SortMemoryPlan* plan, int32_t mode2, int32_t parallelKeys,
                         RunInputFiles* fileInputs, RunOutputSet* fileOutputs,
                         int32_t callerRecords, int32_t callerRecords2, ProcessPlan* processPlan,
                         SortworkSet* sortwork, RunRecordInfo* recordInfo);
