// Source and target types, record lengths and data-type names.
//
// Types are bits so that the types of a list can be ORed: 1 plain file, 2 other named source or
// target (procedure, buffer, writer), 4 records supplied or fetched by the caller, 8 database or
// SAP source or target. A null entry has type 0.
#pragma once

#include <cstdint>

struct InputEntry;
struct ListTypesKept;
struct InputList;
struct OutputEntry;
struct OutputList;
struct TaskDefinition;

int vhgtityp(const InputEntry* entry);
// The OR of the types from the list's head to its tail; 0 for an empty list.
int vhgtityp_all(const InputList* inputs);
int vhgtotyp(const OutputEntry* entry);
// The OR of the types of all targets, from the head to the tail.
int vhgtotyp_all(const OutputList* outputs);

// vhgtityp_all and vhgtotyp_all going on from the entry looked at last when *kept is of the same
// list with the same head, and keeping where they stopped: a parse that appends many entries to
// one list looks at each once. Entries are only ever appended after the kept one.
int vh_source_types_kept(const InputList* inputs, ListTypesKept* kept);
int vh_target_types_kept(const OutputList* outputs, ListTypesKept* kept);

// The largest record length of the sources from the given one on; 65535 when none is known.
int32_t vhgtmxrl(const InputEntry* firstInput);

// The name of an engine data type for messages; formatRecord may be null.
void vh_data_type_name(int32_t code, const void* formatRecord, const char** outName,
                       int32_t* outLength);

// The number of targets (0 for a null task).
int vh_count_outputs(const TaskDefinition* task);

// 1 when the entry has no file part or its engine file is already set.
int vh_source_has_no_file(const InputEntry* entry);

// A block of the invocation's large-block area.
void* vh_allocate_large(int64_t length);
void* vh_allocate_large_int(int32_t length);
