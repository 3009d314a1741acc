// Record information of a run: the record-processing set-up, the record procedures of every
// input and output and the key layout of the run.
#pragma once

struct TaskDefinition;
struct RunInputDescription;
struct RunOutputDescription;
struct RunRecordInfo;
struct KeyDescList;

// Runs the record-processing set-up (which sets the input's record build mode), stores the
// record procedures and fills the record information; returns the key layout of the run. The
// record-processing set-up is not built yet: raises message 1402.
KeyDescList* vhgreci(TaskDefinition* task, RunInputDescription* inputs,
                     RunOutputDescription* outputs, RunRecordInfo* recordInfo);
