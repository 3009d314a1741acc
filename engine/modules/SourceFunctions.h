// Source names: every source of a task gets a printable name, its number in the task counted
// from 1, with the files of one wildcard pattern numbered n.1, n.2, ...
#pragma once

struct CountedText;
struct TaskDefinition;

// Gives every source without a name its name (after the wildcard expansion).
void vhsourcefunctions_assign_names(TaskDefinition* task);

// The decimal text of a source number, in the invocation's general area.
CountedText vhsourcefunctions_source_number_text(int number);
