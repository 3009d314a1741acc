// Record-number tests of reformats: whether a reformat writes a value computed from the record
// number (a derived field of RECORDNUMBER, or a field derived from one). Such a reformat must see
// its records in their final order and count, so the callers that split or regroup records
// (grid work, parallel writers) ask before they do.
#pragma once

#include <cstdint>

struct FieldDefinition;
struct LayoutItem;
struct TaskDefinition;

// 1 when the field is a value field whose checked value carries the record-number mark, or a
// side field whose parent is one; 0 for every other field and for none.
int32_t vhrnbyrf_field(const FieldDefinition* field);

// The first non-zero vhrnbyrf_field over the fields the items write (an item whose value is not
// a field it holds itself, such as a literal or a name still to resolve, counts 0); 0 when none.
int32_t vhrnbyrf(const LayoutItem* items);

// vhrnbyrf over items as the task text wrote them, before the checks have resolved a name or
// marked a field: an item naming a value field of the task (a name of one part) counts when the
// field's derivation is RECORDNUMBER, or arithmetic, a choice or a function call over such a
// value (any of its arguments), or a value field that is one, followed through the names it
// uses; items holding their fields count as in vhrnbyrf. Qualified names name layout fields
// only, which hold no derivation. Reads the definitions only. 1 when an item counts, else 0.
int32_t vhrnbyrf_written(const LayoutItem* items, const TaskDefinition* task);
