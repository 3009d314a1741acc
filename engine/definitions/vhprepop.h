// Pre-evaluation of constants before a run: an edited-numeric constant compared with a value of
// another type becomes an 8-byte floating-point constant once, and the arithmetic of two numeric
// constants is folded into one literal.
#pragma once

#include <cstdint>

struct FieldProcessingInfo;
struct ValueAttributes;

// This side of a comparison against the other: a new 8-byte floating-point constant (type 11)
// when this side is an edited-numeric constant, the other is not a constant, both are not
// datetimes, the other is not an edited numeric and both have the same collating-sequence
// number, and the conversion succeeds; else this side unchanged. A side of type null is an
// internal error.
FieldProcessingInfo* vhprepop(FieldProcessingInfo* side, const FieldProcessingInfo* other);

// Folds left op right (0 add, 1 subtract, 2 multiply, 3 divide) of two numeric constants into
// result: a 4-byte integer literal (type 13, or 14 for a negative value stored as its magnitude
// with sign -1) when the result's scale is 0 and it fits, else an edited-numeric text (type 16)
// in the permanent area. The scale is the larger of both for add and subtract, their sum for
// multiply and unknown for divide; a known scale rounds the result. Returns 0 when folded, 1
// (result untouched) when a constant is not a number or the result is not finite.
int vh_fold_constant_arithmetic(int op, const ValueAttributes* left,
                                const ValueAttributes* right, ValueAttributes* result);
