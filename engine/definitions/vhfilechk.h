// Checks of file, buffer and other inputs and outputs before a run, and of records of mixed
// types, as the entry services call them.
//
// These checks are not built yet: each call ends the run with message 1402.
#pragma once

struct InputEntry;
struct OutputEntry;
struct TaskDefinition;

// Checks a file input before the run.
void vh_check_file_input(InputEntry* entry, TaskDefinition* task);
// Checks a file output, a caller-buffer output and any other target before the run.
void vh_check_file_output(OutputEntry* entry, TaskDefinition* task);
void vh_check_buffer_output(OutputEntry* entry, TaskDefinition* task);
void vh_check_target(OutputEntry* entry, TaskDefinition* task);
// Whether the task's inputs and outputs can carry records of mixed types; 1 when they can.
int vh_check_mixed_input_records(TaskDefinition* task);
int vh_check_mixed_output_records(TaskDefinition* task);
