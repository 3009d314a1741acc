// Running a task: phase 0 (defining the task from its text), preparation, the run dispatcher and
// the end routines of the applications, as the call interface calls them.
#pragma once

struct ErrorFrame;
struct GrammarDescriptor;
struct StateRecord;
struct TaskDefinition;
struct TaskTextReader;
struct TaskTextSource;

// Defines the task from what the reader holds: parse and completion of the options; the task
// type 0 becomes a sort; a severity other than 1 or 2 raises 77 at severity 1024, and warnings
// never hide more severe records saved before.
void vhncph0_define_from_reader(TaskDefinition* task, TaskTextReader* reader);

// Phase 0 from the terminal: run mode 1, the terminal files open (vhtcopn) for the whole phase,
// a fresh task in the slot, the text read the command way (the automatic insert file, the
// command-line arguments, then terminal lines up to /END or the end of input, with prompts while
// prompting is enabled), parsed and validated by vhncph0_parse_loop. A severity other than 1 or
// 2 frees the task and raises 77 at severity 1024; warnings never hide more severe records saved
// before.
void vhncph0_from_terminal(TaskDefinition** slot);

// The parse loop of a typed text: parse and complete the options; with severity 1 or 2 the type
// 0 becomes a sort and the options are validated (vhvcopt); with warnings or errors the user is
// asked whether to amend (vhaskew), and an amended text is parsed afresh into the cleared task
// (message 61, caught by vhncph0_reparse_handler) with the return records of before the parse.
void vhncph0_parse_loop(TaskDefinition* task, TaskTextReader* reader, TaskTextSource** sources);
// Sets the task grammar up and asks for the hint before the first prompt.
void vhncph0_grammar_init(GrammarDescriptor* grammar);
// The parse loop's frame handler: jump for a pending reparse (message 61, the pending list is
// discarded), next frame for anything else.
int vhncph0_reparse_handler(ErrorFrame* frame, int* result);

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
