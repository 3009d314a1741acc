// Field checks by kind before a run.
//
// vhchkfl is the one entry point: it checks a field definition by its kind (aggregate, report
// control, layout field, value field, side-qualified reference) and answers with the field's
// attributes. Checks are lazy and memoised: each definition keeps its verdict (check state 0 not
// yet checked, 1 valid, 2 invalid), a fault is reported once at the definition it blames, and
// later references take the stored verdict.
#pragma once

#include <cstdint>

struct FieldDefinition;
struct FieldResolutionContext;
struct ReferenceSet;
struct ValueAttributes;

// Checks a field by kind; the verdict is in result->valid (1 valid). The caller prepares the
// result with vh_init_field_attributes.
void vhchkfl(FieldDefinition* field, FieldResolutionContext* context, ValueAttributes* result);
// The same for a field named with a join side (1 or 2; 0 none): checked under that side when
// the context has none in effect, so that a value field's own references are read in that side's
// records as its value is.
void vhchkfl_with_side(FieldDefinition* field, int32_t side, FieldResolutionContext* context,
                       ValueAttributes* result);

// Kind 0: an aggregate, its source field and its result format.
void vh_check_aggregate_field(FieldDefinition* field, FieldResolutionContext* context,
                              ValueAttributes* result);

// Kind 2: a record-layout field against the longest record length of the side checked.
void vhckrfl_check_field(FieldDefinition* field, FieldResolutionContext* context,
                         int32_t longestRecordLength, ValueAttributes* result);

// Settles the field's null-when-empty state from its type and the task's /NULLIF classes.
void vhckrfl_null_class(FieldDefinition* field, FieldResolutionContext* context);
// Makes sure a large-object field has its large-object holder.
void vhckrfl_attach_lob(FieldDefinition* field, FieldResolutionContext* context);
// Stores a new, empty holder in the field's position part.
void vhckrfl_set_lob_holder(FieldDefinition* field);
// 1 when the field may be used under the side in effect, else 3123 and 0.
int vhckrfl_check_side(FieldDefinition* field, FieldResolutionContext* context);
// Makes (first time) or checks (later) the companion value field of a delimited field.
void vhckrfl_check_companion(FieldDefinition* field, FieldResolutionContext* context);
// 1 unless the field is a binary float field of a mainframe source (2954, 0).
int vhckrfl_check_float_source(FieldDefinition* field, FieldResolutionContext* context);

// The value-field check of the report services: vhckclf, and 287 when the definition is
// circular.
void vh_check_value_field(FieldDefinition* field, FieldResolutionContext* context,
                          ValueAttributes* result);

// The side-qualified reference check: 863 without join sides, else the referenced field checked
// under its side.
void vh_check_side_reference(FieldDefinition* field, FieldResolutionContext* context,
                             ValueAttributes* result);
