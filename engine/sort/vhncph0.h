// Running a task: phase 0 (defining the task from its text), preparation, the run dispatcher and
// the end routines of the applications, as the call interface calls them.
#pragma once

struct StateRecord;
struct TaskDefinition;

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
// vhcopy.h).
void vhmerge_end();
void vhjoin_end();
void vh_aggregate_end();

// The running join's number of sides.
int vhjoin_side_count();
