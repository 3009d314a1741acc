// Value operands and conditions the engine builds for itself: references to fields, a constant
// condition, a binary operation over two fields, and the scaling of a digit string.
#pragma once

#include <cstdint>

struct ConditionNode;
struct FieldDefinition;
struct TextPosition;
struct ValueSpec;

// A value operand referring to the field by name (reference kind 2), at the position when given.
ValueSpec* vhgvnfds(FieldDefinition* field, const TextPosition* position);

// A value operand referring to the field directly (reference kind 0) with the value flags.
ValueSpec* vh_make_field_value(FieldDefinition* field, const TextPosition* position,
                               int32_t flags);

// A condition on the constant integer: a single-value condition, which holds when the value is
// not 0.
ConditionNode* vh_make_int_condition(int32_t value);

// The binary operation (0 +, 1 -, 2 *, 3 /) of two fields, each referred to directly.
ValueSpec* vh_make_field_pair_value(int32_t operation, FieldDefinition* first,
                                    const TextPosition* firstPosition, FieldDefinition* second,
                                    const TextPosition* secondPosition);

// Multiplies a digit string by a positive integer: leading zeros dropped, the product's digits
// (without leading zeros, "0" for zero) into out, their count into *outLength. Returns 1, or 0
// when 32 or more digits remain or a byte is not a digit. out holds at least 64 bytes.
int vh_decimal_scale_up(const char* digits, int32_t length, int64_t factor, char* out,
                        int32_t* outLength);
