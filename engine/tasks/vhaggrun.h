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

struct AggregationPathState;
struct AggregationMemoryPlan;
struct AggregationPass;
struct RunStatistics;
struct StateRecord;
struct TaskDefinition;

// Runs the aggregate task of the state (the task stays with the state until the run ends, then
// goes). Failures raise.
void vh_aggregate_run(StateRecord* state);

// Plans the task of the state into passes and runs them in order; the accumulated statistics
// of every run go to statisticsOut.
void vh_aggregation_run_passes(StateRecord* state, RunStatistics** statisticsOut);

// Runs the paths of one pass (firstPass: the outputs are written with their own dispositions,
// otherwise appended to), adding each run's statistics into total. From sources that can be read
// again each path is a run of its own; otherwise every path of the pass folds from one read.
void vh_aggregation_run_pass(StateRecord* state, TaskDefinition* task,
                             const AggregationPass* pass, int32_t kind, int rereadable,
                             bool firstPass, RunStatistics** total);

// Adds a run's statistics into the total (the first run's become it): the inputs are counted
// once (every run reads the same records), the targets' records and bytes of every run, the
// largest work space.
void vh_statistics_accumulate(const RunStatistics* run, RunStatistics** total);

// Adds the bytes the run's hash tables (count of them) spilled to the run's work space, which a
// run in input order, reporting no sortwork, gets here (0 without a spill).
void vh_aggregation_pass_statistics(RunStatistics* statistics,
                                    AggregationPathState* const* tables, int32_t count);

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

// The task's memory M (its limit, or the plan's 100 MiB without one) and the most memory the
// plan could give without the limit, into the plan.
void vh_plan_task_memory(const TaskDefinition* task, AggregationMemoryPlan* plan);

// Prepares every file target of the task to be appended to by the next run: disposition 2
// (append) and no engine file of the run before.
void vh_aggregation_reopen_outputs(TaskDefinition* task);
