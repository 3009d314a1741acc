// Sources and targets addressed by the caller's numbers, and the small helpers of the calls that
// complete a task: numbers count from 1 over the entries not hidden from the call interface, in
// list order; for a join over the sources of the selected join side.
#pragma once

#include <cstdint>

struct TaskDefinition;
struct InputEntry;
struct OutputEntry;
struct FieldDefinition;
struct PositionPart;
struct CountedText;

// The visible source with that number, or none. With expand set, sources whose names are still
// patterns are refused first (the caller cannot address what they would expand to).
InputEntry* vhinput_by_number(TaskDefinition* task, int number, int expand = 0);
// The visible target with that number, or none.
OutputEntry* vhoutput_by_number(TaskDefinition* task, int number);

// The 1-based position of a source (target) in the task's whole list; an entry not in the list is
// an internal error.
int vhgetins(const TaskDefinition* task, const InputEntry* entry);
int vhgetops(const TaskDefinition* task, const OutputEntry* entry);

// The database specification of a database source, none for any other source.
void* vhsrc_database_spec(const InputEntry* entry);

// Replaces the file name of the visible source with that number (a private copy of the name);
// a source that is missing or not a plain file ends the call with message 2273.
void vh_set_source_file_name(TaskDefinition* task, int number, const char* name,
                             int32_t nameLength);
// The same for targets, with message 2272.
void vh_set_target_file_name(TaskDefinition* task, int number, const char* name,
                             int32_t nameLength);

// Appends a new layout field holding the position part to the field list (head and tail) and
// returns it.
FieldDefinition* vh_add_layout_field(FieldDefinition** head, FieldDefinition** tail,
                                     PositionPart* position);

// Gives the target the source's length and a NUL-terminated copy of its text (permanent area).
void vhtext_copy_permanent(const CountedText* source, CountedText* target);
