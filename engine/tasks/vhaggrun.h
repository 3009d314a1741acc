// The run of an aggregate task: its dimension set planned into aggregation paths and cut into
// passes (vhaggapp.h), then every path of every pass run as a sort of the task's inputs by the
// path's key order. The task's summary folds the records of the path's largest grouping set as
// the sort merges them; the coarser grouping sets of the path come out of a cascade of control
// breaks over those folded records (vhagglevel.h), each record written with the labels of the
// dimensions its grouping set drops. The first run writes the outputs with their own
// dispositions, every later run appends to them. The statistics of the runs are added into one
// block, which the statistics calls of the invocation read until varn_end.
//
// Every grouping set comes out in key order: each path is sorted, whether or not its groups
// would have fitted into memory.
#pragma once

#include <cstdint>

struct StateRecord;
struct RunStatistics;
struct TaskDefinition;
struct AggregationMemoryPlan;

// Runs the aggregate task of the state (the task stays with the state until the run ends, then
// goes). Failures raise.
void vh_aggregate_run(StateRecord* state);

// The accumulated statistics block of the current invocation's aggregate run; internal error
// "VHAGGRUN" 1 when no run left one.
RunStatistics* vh_aggregate_statistics();

// 1 when every pass may read the task's inputs again and append to its outputs: every source a
// regular file and no target on a server; else 0.
int vh_aggregation_inputs_rereadable(TaskDefinition* task);

// The memory split of the task (not yet sized into passes): M from its limit (the plan's 100 MiB without
// one), the most memory the plan could give without the limit, the buffers of its inputs and
// outputs.
AggregationMemoryPlan vh_aggregation_task_memory(TaskDefinition* task);

// Prepares every file target of the task to be appended to by the next run: disposition 2
// (append) and no engine file of the run before.
void vh_aggregation_reopen_outputs(TaskDefinition* task);
