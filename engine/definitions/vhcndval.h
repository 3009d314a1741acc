// Conditional values: the value of an IF ... THEN ... ELSE choice of a value field.
#pragma once

struct ConditionalValue;
struct FieldProcessingInfo;
struct ProcessingContext;

// The information of a choice: a conditional descriptor (kind 2) that picks the value of one
// branch per record. The condition trees it needs are not built yet: message 1402.
FieldProcessingInfo* vh_new_conditional_value(ProcessingContext* context,
                                              ConditionalValue* choice);
