// Source specifications of inputs and their caller-buffer parts, the completion of input and
// output entries before a run, and the per-input read descriptors.
//
// A source specification belongs to an input of source kind 2 (a file or another named
// source); its buffer part (sub-kind 2) says whether the caller gave one buffer (state 1) or a
// reader (state 2).
#pragma once

#include <cstdint>

class SourceReader;
struct CallerSourceSpecification;
struct InputEntry;
struct OutputEntry;
struct SourceSpecification;
struct TaskDefinition;
struct TextPosition;

// Makes the entry's specification (source kind 2): format 6, no alignment or RDW size, zero
// counts, skip-blank not given. A null spec takes a new one from the permanent area.
SourceSpecification* vhdts_init(InputEntry* entry, SourceSpecification* spec);
// Copies the source entry's specification (a new block) into the target entry.
void vhdts_copy(InputEntry* target, const InputEntry* source);
// The record format of the entry's specification; internal errors "vhdts" 231 and 247 without.
void vhdts_set_format(InputEntry* entry, uint32_t format);
uint32_t vhdts_get_format(InputEntry* entry);

// The buffer part of an input of sub-kind 2 (made on first use), or none.
CallerSourceSpecification* vhibf(InputEntry* entry);
// Clears the buffer part: nothing given.
void vhibf_init(InputEntry* entry);
// A caller buffer: a negative length stops with 211, a positive length without an address with
// 1010, a reader given before with 1018 (severity 1024).
void vhibf_set_buffer(InputEntry* entry, const void* address, int32_t length);
// A caller reader: a buffer given before stops with 1018.
void vhibf_set_reader(InputEntry* entry, SourceReader* reader);
// After the format checks, an input given neither stops with 2276 naming its source number.
void vhibf_check(TaskDefinition* task, InputEntry* entry);

// The input's longest record: its own record length option, checked against the format's
// maximum (270 when the format allows less); without one a terminal's line limit (524 and 256
// when it cannot be read) or 256.
int32_t vh_input_max_record_length(InputEntry* entry, TaskDefinition* task);

// Completes an input (file or buffer) or an output (file, buffer or other target) before a run.
void vh_set_input_processing(InputEntry* entry, TaskDefinition* task);
void vh_output_set_processing(OutputEntry* entry, TaskDefinition* task);

// One read descriptor per input, in input order.
struct InputReadDescriptor {
  void* fileRecord;        // the input's engine file, or the caller's buffer or reader I/O
  void* recordProcedure;   // the input's record procedure, none before the record set-up
  double counters[4];
};
struct InputReadDescriptorList {
  int32_t count;
  InputReadDescriptor* descriptors;
  int32_t positions[2];
};
void vh_input_read_descriptors(InputEntry* first, InputReadDescriptorList* out);

// Mixed-record options: a record type of 0 means the task has no mixed-record processing and
// passes; otherwise, outside a subroutine invocation (run modes 4 and 5) and for record types
// other than 1 and 8, an option given gives 267 (severity 32) and the check fails (0); else the
// record input or output decides. vh_require_mixed_input stops with 77 when the check fails.
int vh_check_mixed_input(int32_t recordType, TaskDefinition* task, int optionGiven,
                         const TextPosition* location);
int vh_check_mixed_output(int32_t recordType, TaskDefinition* task, int optionGiven,
                          const TextPosition* location);
void vh_require_mixed_input(int32_t recordType, TaskDefinition* task);

// An indexed output whose file does not exist gives 306 (severity 32); 1 when fine.
int vh_check_output_must_exist(OutputEntry* entry);
// With the report flag, an indexed organisation (2) and a length option set: 708 (severity 2)
// and both length options cleared. 1 when they were cleared.
int vh_ignore_length_options(int32_t* maxLength, int32_t* minLength, int32_t organisation,
                             int report);
