// Conditional values: the value of an IF ... THEN ... ELSE choice of a value field.
#pragma once

struct ConditionalValue;
struct FieldProcessingInfo;
struct ProcessingContext;

// The information of a choice: a conditional descriptor (kind 2) that picks the value of one
// branch per record: the named condition's tree in slot 0, the two values (each brought to the
// choice's combined type) in slots 1 and 2. A nested choice becomes a tree of decisions.
FieldProcessingInfo* vh_new_conditional_value(ProcessingContext* context,
                                              ConditionalValue* choice);
