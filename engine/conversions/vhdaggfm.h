// Result attributes of aggregates: the digit capacity of numeric types, the default precision
// of an edited numeric, the digit counts of a numeric edit mask, and the type and length an
// aggregate accumulates in.
#pragma once

#include <cstdint>

struct FieldDefinition;
struct MaskHolder;

// The integer and fraction digits a field states (both -1 when it states none): those of a
// value field or of a positional or delimited layout field.
void vh_field_precision(const FieldDefinition* field, int32_t* digits, int32_t* decimals);

// The decimal digits a field of the type and length holds: the length for 1, 3, 5, 7 and 18;
// length - 1 for 2 and 4; 2 x length - 1 for 6; by length 1-8 for the binary integers 8 and 9.
// A length outside the type's range is internal error "VHDGTCNT" 1-5, another type case 6.
int32_t vhdgtcnt(int32_t dataType, int32_t length);

// The default integer and fraction digits of an edited numeric of the text length: from
// (15, 2), fraction digits and then integer digits are dropped until the text fits.
void vhdefprc(int32_t length, int32_t* integerDigits, int32_t* fractionDigits);

// The digit counts of a numeric edit mask: positions before its decimal point are integer
// digits, after it fraction digits; "9" positions also count as fixed digits; a floating sign
// or floating "S" takes one integer position for itself.
void vh_mask_digit_counts(const MaskHolder* mask, int32_t* integerDigits,
                          int32_t* fractionDigits, int32_t* fixedDigits);

// The accumulator of an aggregate: the type, length and (for an edited numeric) integer digits
// that the function (2 TOTAL, 3 RUNTOTAL, 4 MAXIMUM, 5 MINIMUM, 6 AVERAGE, 10 COUNT,
// 11 RUNCOUNT) accumulates a source in, given the requested type and length (0: none) or a
// target mask. Impossible combinations are internal errors "VHDAGGFM" 1-6.
void vhdaggfm(int32_t sourceType, int32_t sourceLength, const FieldDefinition* sourceField,
              int32_t function, int32_t requestedType, int32_t requestedLength,
              const MaskHolder* mask, int32_t* outType, int32_t* outLength,
              int32_t* outIntegerDigits);
