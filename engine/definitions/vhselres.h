// Resolution of the record selections (/INCLUDE and /OMIT groups) before a run: each group's
// condition name is resolved and its condition checked, and a list that ends by omitting records
// is closed by a group that keeps the rest.
#pragma once

#include <cstdint>

struct OutputSelection;
struct SelectionItem;
struct TaskDefinition;

// The groups of a target, first and last: every condition is resolved and checked (a circular
// one gives 358 CCND at severity 32; misused functions are reported by the checks of its
// operands). When the last group omits the records of a condition, a catch-all group (kind 1,
// no condition) is appended. 1 when every condition is valid, else 0.
int vh_resolve_selections(SelectionItem** selections, SelectionItem** last, TaskDefinition* task);

// The same for the groups given before any target, which select the task's input.
int vh_resolve_input_selections(OutputSelection** groups, OutputSelection** last,
                                TaskDefinition* task);
