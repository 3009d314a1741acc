// The reformat plan of a target whose /REFORMAT lists its items (for the target, or for each of
// its selection groups): each item becomes a step (a field copied from the record as read,
// padded with blanks where the record ends inside it), neighbouring copies merge, and the entry
// of the record's group lays the record out. Items the plan cannot build yet (computed values,
// bit and delimited fields, record numbers, layout references) stop the run with message 1402.
#pragma once

#include <cstdint>

struct OutputEntry;
struct OutputReformatPlan;
struct TaskDefinition;

// The plan of the target's reformat, or none when neither the target nor any of its selection
// groups has one: one entry, or one per group (by the group's number) when groups have lists of
// their own; a group without one takes the target's list, else the whole record (of at most
// longest bytes). *length receives the length of the longest record the plan builds.
OutputReformatPlan* vh_output_reformat_plan(TaskDefinition* task, OutputEntry* entry,
                                            int32_t longest, int32_t* length);
