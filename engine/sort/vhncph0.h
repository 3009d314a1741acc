// Running a task: phase 0 (defining the task from its text), preparation, the run dispatcher and
// the end routines of the applications, as the call interface calls them.
#pragma once

struct StateRecord;
struct TaskDefinition;
struct TaskTextReader;

// Defines the task from what the reader holds: parse and completion of the options; the task
// type 0 becomes a sort; a severity other than 1 or 2 raises 77 at severity 1024, and warnings
// never hide more severe records saved before.
void vhncph0_define_from_reader(TaskDefinition* task, TaskTextReader* reader);

// Defines the task the command way: the command-line arguments, then the lines of standard
// input up to /END or its end (the invocation's reader asks for them as it needs them).
void vhncph0_from_terminal(TaskDefinition* task);

// Binds the caller's source buffer to the task's caller-buffer sources: 213 when the task has
// none, 214 without a buffer, 2251 for a second such source. Targets likewise with 215, 216 and
// 2252. All at severity 1024.
void vhncph0_attach_sources(TaskDefinition* task, void* buffer, int length);
void vhncph0_attach_targets(TaskDefinition* task, void* buffer, int* length);

// Defines the task from a text held in memory (the invocation's reader, then the task parse);
// a severity other than 1 or 2 raises 77 at severity 1024.
void vhncph0_define_from_text(TaskDefinition* task, const char* text, int length);

// varn_setup's definition: the text with the caller's source and target buffers bound to the
// task's caller-buffer sources and targets, then the preparation.
void vhncph0_define_and_prepare(const char* text, int length, void* sourceBuffer,
                                int sourceLength, void* targetBuffer, int* targetLength,
                                void* inputRoutine, TaskDefinition* task);

// Completes and validates the task's options once; errors raise 77 at severity 1024.
void vhncph0_prepare(TaskDefinition* task);

// Prepares unless the invocation state is already 3, then sets state 3.
void vh_prepare_run(StateRecord* state);

// Runs the task; the next invocation state (4, 5, 6 or 7).
int vhcoopex(StateRecord* state);

// End routines of the applications, run by varn_end (the sort's is in vhsort.h, the copy's in
// vhcca.h).
void vhjoin_end();
void vh_aggregate_end();

// The running join's number of sides (vhcja).
int vhjoin_side_count();
