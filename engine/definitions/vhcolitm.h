// Report layout items the report set-up makes without task text: a column over a field and the
// separator between columns.
#pragma once

#include <cstdint>

struct FieldDefinition;
struct LayoutItem;

// A report column: a checked value field (kind 3) whose value is the field, with the field's
// data type and length, an edit function whose sub-kind is the alignment, and the mode as its
// layout attribute; wrapped in a new layout item.
LayoutItem* vh_new_column_item(FieldDefinition* field, int32_t mode, int32_t alignment);

// The separator between two columns: a line item of kind 2 with count 1 in a new layout item.
LayoutItem* vh_new_column_separator_item();
