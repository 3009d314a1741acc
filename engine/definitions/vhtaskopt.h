// Completion of a task's options after its text has been parsed.
#pragma once

struct TaskDefinition;

// The data sizes: a join drops a data size given for the whole task before the left side's first
// source (warning 2103); any other task takes the first source's data size as its own when it
// has none, and otherwise drops the source's with warning 226.
void vhtask_complete_options(TaskDefinition* task);
