// Option validation and completion: what a task left open is completed and its options are
// checked against each other and against the application type, once before the run. Warnings
// (severity 2) correct the task where their text says so; errors (severity 32) are collected so
// that every fault of a task is reported in one pass.
#pragma once

#include <cstdint>

struct InputEntry;
struct InputList;
struct KeyDefinition;
struct TaskDefinition;
struct TextPosition;

// Completes and validates the task; reports through messages and returns nothing.
void vhvcopt(TaskDefinition* task);

// The checks by application type (sort, merge, copy, join, aggregate).
void vhvcopt_type_checks(TaskDefinition* task);

// The number of faults that would end the task in its completion, found by the checks that read
// the task as it is written (its type's options, the records the calling program supplies, an
// aggregation's XML sources, enclosing characters without a separator), with no message and no
// change to the task: the task completed later is the one written. The checks that need the
// sources completed first (fields, conditions, join sides and targets, encodings, headers) are
// not among them: vhvcopt_completion_fails runs those on a copy of the task.
int vhvcopt_count_faults(TaskDefinition* task);

// 1 when the task's completion would end it (a fault of severity 32 or more, or a terminating
// error), found by completing a copy of the whole task in a child process with no message
// issued; the caller's task, its files and its messages are left as they were. 0 when the
// completion passes, and when no copy can be completed apart: a source read from an open
// descriptor, a pipe or a file already opened would give the copy bytes the run must read.
// The child is the calling thread alone: a lock another thread holds at that moment stays held
// in it. Database sources and targets are connected and checked anew by the child.
int vhvcopt_completion_fails(TaskDefinition* task);

// Adds the default work-space directories: TMPDIR when it is set, else the listed temporary
// directories that exist, each once by its canonical path and ending in "/".
void vhSetDefaultWorkspace(TaskDefinition* task);

// The application type and the alternate collating sequence of the task under validation; an
// internal error when no task is being validated.
int vh_validated_task_type();
void* vh_validated_task_collation();

// Drops the list's entries whose file part is missing, makes the default input (standard input)
// when the list is or becomes empty; 1 when entries were dropped.
int vhvcopt_input_list(InputList* list, TaskDefinition* task);
// Gives a source list without entries one file source reading the open descriptor (standard
// input by its own name); a list that has an entry already is internal error
// "SETINPUTASDESCRIPTOR" 1.
void vh_set_input_as_descriptor(InputList* list, int descriptor);
// The same for each side of a join; the sides' entries are then chained in side order and the
// chain becomes the task's input list.
void vhvcopt_join_inputs(TaskDefinition* task);
// An aggregation over an XML source reads that one file only: every source must be an XML
// source of the first XML source's name, else message 2555 (severity 32), once.
void vhvcopt_xml_sources(TaskDefinition* task);

// An input with enclosing characters but no field separator gets the comma (warning 940); one
// whose separator is NONE or was not given as a character string is refused with 1413.
void vh_default_comma_separator(InputEntry* input, const TextPosition* location);

struct FieldDefinition;
// Gives a value field the task's alternate collating sequence, unless its length is given, it
// names a collation of its own or its characters need converting.
void vh_apply_task_collation(FieldDefinition* field, void* sequence);

// The pieces of the grouping-sort conversion (vh_grouping_sort_conversion, vhaggopt.h).

// 1 when the sort task could run as an aggregate task of its keys: it summarises fields at a
// fixed place, its keys are ascending character fields at a fixed place compared by their bytes
// and apart from the summary fields, it exchanges no records with the
// calling program and the multi-level checks (without its keys) find nothing; with more than 32
// keys, performance warning 2793 and 0.
int vh_aggregation_eligible(TaskDefinition* task);

// The group-by fields of a summarising sort that names none, for the conversion's decision: one
// ascending key over the whole record, a character field from the first byte as long as every
// record of the sources, as the sort compares records without keys; none when their records
// vary in length (or the sources do not tell their length).
KeyDefinition* vh_derived_whole_record_key(TaskDefinition* task);

// The task's memory M and the most memory of the aggregation memory split, and the memory
// needed to hold every estimated group in a hash table: M plus the groups' entries less the
// entry area a table would have at 80 % of the aggregation memory; the largest int64 when the
// group count is unknown or the figure does not fit.
void vh_grouping_estimate(TaskDefinition* task, int64_t* taskMemory, int64_t* mostMemory,
                          int64_t* needed);

// Turns the sort into an aggregate task of one SUBCUBE group whose dimensions are its keys in
// key order (each with the default label); the keys are dropped.
void vh_convert_to_single_group(TaskDefinition* task);
