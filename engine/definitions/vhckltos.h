// Edit-mask, constant-fit and type-combination checks used by the field and value checks.
#pragma once

#include <cstdint>

struct FieldEdit;
struct TextPosition;
struct ValueAttributes;
struct ConstantAttributes;

// Parses an edit mask still in text form as a date mask (for a value of the date-and-time class)
// or a numeric edit mask, and checks that a date mask only shows parts the value has; 1 when
// parsed and consistent, else 0 (the mask languages report their own faults).
int vhparse_edit_mask(FieldEdit* edit, const TextPosition* maskLocation,
                      ValueAttributes* attributes);

// 0 when the constant fits the field of that type, format, length and precision; 1 when not,
// after reporting why (37, 563, 558 or the conversion's message).
int vh_check_constant_fit(const ConstantAttributes* constant, const TextPosition* location,
                          int32_t dataType, const void* format, int32_t length, int32_t digits,
                          int32_t decimals);

// 42 when the constant converts to the type, format and length, otherwise the message number
// that says why not (37 too short, 563 unsupported constant).
int vhckltos(const ConstantAttributes* constant, int32_t dataType, const void* format, int32_t length);

// Reports (1026) and invalidates a constant that cannot be computed with in double precision.
void vh_check_constant_double(ValueAttributes* attributes, const TextPosition* location);

// Reports (967) a use of the record number where none is allowed; the value stays valid.
void vh_reject_record_number(ValueAttributes* attributes, const TextPosition* location);

// The attributes of a value combined from A and B by an operator (0 +, 1 -, 2 *, 3 /), or of
// the two branches of a choice (operator -1).
void vh_combine_value_types(const ValueAttributes* a, const ValueAttributes* b,
                            ValueAttributes* result, int op, const TextPosition* location);

// The constant part of such a combination: the larger constant of the two.
void vh_combine_constant_ranges(const ValueAttributes* a, const ValueAttributes* b,
                                ValueAttributes* result);

// The value of a numeric constant as a double; 0 when it cannot be one.
int vh_constant_to_double(const ConstantAttributes* constant, double* value);
