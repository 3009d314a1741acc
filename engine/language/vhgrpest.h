// The estimated number of distinct groups of a task, which the grouping-sort conversion weighs
// against the memory a hash aggregation would need.
#pragma once

struct TaskDefinition;

// The task's estimated number of distinct groups in *count: derived from its size estimates
// (the /DATASIZE of the task, else the sizes of its regular file sources) as the number of
// records they hold, which no grouping can exceed; -1 (unknown) when neither exists, for
// example for a source read from a pipe.
void vh_estimated_group_count(const TaskDefinition* task, double* count);
