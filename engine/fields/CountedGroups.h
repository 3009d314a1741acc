// Groups of a copybook record that occur as many times as a count field of the same record says
// (OCCURS ... DEPENDING ON). The layout places every field as for the largest count; in a record
// a member's occurrence exists only up to the record's count, and a field after such a group
// lies one occurrence earlier for each occurrence the record lacks.
#pragma once

#include <cstdint>

struct FieldDefinition;
struct TaskDefinition;

// True for a group (or an elementary item) whose occurrences a count field of its record counts.
bool vh_counted_group(const FieldDefinition* field);

// The counted group whose count places the field: the one it is a member of, else the one of its
// record it lies after; none when no count places it. *member tells which. A field placed by
// more than one count (nested counted groups, several counted groups before it, or one over a
// counted group's bytes) stops the run with "not built: fields placed by more than one
// occurrence count".
const FieldDefinition* vh_counted_group_placing(const TaskDefinition* task,
                                                const FieldDefinition* field, bool* member);

// The count field a counted group's DEPENDING ON names: the field of the group's record with that
// name, inside groups of its qualifiers' names in order outwards; none when there is no such
// field, more than one, or it repeats.
const FieldDefinition* vh_counted_group_count(const TaskDefinition* task,
                                              const FieldDefinition* group);

// The bytes one occurrence of a counted group takes.
int32_t vh_counted_group_step(const FieldDefinition* group);
