// Type combination services the checks before a run ask of the data conversions: whether two
// types compare with each other, the format of a value combined from two values, and the
// occurrence of such a value. The two values of a choice follow the combined-type rules
// (vhcombf.h); operators decide by type class.
#pragma once

#include <cstdint>

struct ValueAttributes;

// 1 when values of the two types (with their formats: a datetime's is its date-format node) can
// be compared with each other: values of one type class, anything with null, and a datetime with
// a datetime whose mask shares a part with its own or with a number when its mask holds a single
// part (a date component such as x.YEAR).
int vh_types_comparable(int32_t leftType, const void* leftFormat, int32_t rightType,
                        const void* rightFormat);

// Combines the types of two values joined by an operator (0 +, 1 -, 2 *, 3 /; -1 none: the two
// branches of a choice) into the result's data type, format, length, layout attribute, digits
// and decimals; 42, or the message number that tells why they do not combine.
int vh_combine_formats(const ValueAttributes* a, const ValueAttributes* b, int op,
                       ValueAttributes* result);

// The encoding two texts are joined in when either needs conversion (first and second: their
// encoding descriptors, none for text as it stands): the combination of their encodings, the
// task's characters (the locale's charset) where that combination is text as it stands, into
// which the other side is converted.
void* vh_joined_text_encoding(const void* first, const void* second);

// The occurrence of a value combined from two values of no fixed length.
uint32_t vh_combine_occurrence(uint32_t a, uint32_t b);

// The extent kind of a function's result from two of its arguments' (kinds 0-4): 0 when either
// has none, else the larger. Other kinds are an internal error.
int32_t vh_combine_extent_kinds(int32_t a, int32_t b);
