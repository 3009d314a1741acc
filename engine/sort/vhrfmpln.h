// The reformat plan of a target whose /REFORMAT lists its items: each item becomes a step (a
// field copied from the record as read, padded with blanks where the record ends inside it),
// neighbouring copies merge, and the plan's one entry lays the record out. Items the plan cannot build yet (computed values, bit and
// delimited fields, record numbers, layout references) stop the run with message 1402.
#pragma once

#include <cstdint>

struct OutputEntry;
struct OutputReformatPlan;
struct TaskDefinition;

// The plan of the target's reformat list, or none when the target has no reformat; *length
// receives the length of the records it builds.
OutputReformatPlan* vh_output_reformat_plan(TaskDefinition* task, OutputEntry* entry,
                                            int32_t* length);
