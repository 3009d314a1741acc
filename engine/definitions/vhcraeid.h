// Values of arithmetic and concatenation nodes: the binary-operation descriptor (kind 24) that
// combines two values of a record side.
#pragma once

#include <cstdint>

struct FieldProcessingInfo;
struct ProcessingContext;

// The value of left <operator> right (0 add, 1 subtract, 2 multiply, 3 divide). A numeric left
// value gives an arithmetic value: both sides converted to 8-byte floating point and a
// binary-operation descriptor of class 0 (slot 1 the left value, slot 2 the class, slot 3 the
// right value, slot 4 the operator, slot 5 an 8-byte result buffer, slot 6 the result length,
// slot 7 a zeroed 16-byte state record) under information of type 11, length 8. A character
// left value gives a concatenation (operator 0 only): a descriptor of class 1 over both values,
// a result buffer of their summed length and slot 8 set, under character information. Values
// in an encoding that needs conversion are joined in the combination of both encodings (the
// task's characters where a side has none of its own), each converted into it and taken at its
// length in the record; the result carries that encoding. Each descriptor carries its
// two-operand routine: the double operation (74 when the result is not finite) or a
// concatenation. Another class of the left value, or another operator, is internal error
// "vhcraeid" 1 or 2; a side of a joined encoding that is no text, "vhcraeid" 3.
FieldProcessingInfo* vhcraeid(ProcessingContext* context, int32_t op, FieldProcessingInfo* left,
                              FieldProcessingInfo* right, int32_t conversionOption);
