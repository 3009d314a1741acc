// The occurrence map of a copybook record whose groups occur as a count field of the record says
// (OCCURS ... DEPENDING ON): the record's items in the order of their bytes, each counted group
// (and each group repeated a fixed number of times that holds one) with the descriptors of all
// its occurrences at the largest counts, and a fill value for every item: the space of its
// encoding for character items, the value 0 in the item's form for numbers, zero bytes for items
// no conversion makes a 0 of. Made once, in the general area; read by the record expansion
// (engine/records/vhoccicp.h).
#pragma once

#include <cstdint>

struct FieldConversion;
struct FieldDefinition;
struct OccurrenceMap;
struct TaskDefinition;

// The map of the record the field belongs to; none when no count varies that record. Counts in
// each occurrence of a group and items over part of another's bytes are internal errors: no task
// expands its records by a map.
OccurrenceMap* vh_occurrence_map(const TaskDefinition* task, const FieldDefinition* field);

// The field conversion of an input whose records have that record's layout (one layout, no
// choice), records cut to lengthLimit; none when no count varies the record.
FieldConversion* vh_occurrence_field_conversion(const TaskDefinition* task,
                                                const FieldDefinition* field, int32_t lengthLimit);
