// Byte images of task constants and the processing information of a constant value.
//
// A constant (ConditionOperand) keeps its value in its value words by its kind: a text has its
// bytes and its length; an integer its magnitude; a number text its length and its text; a
// binary value its engine type, its length and its bytes. Kinds whose image needs a
// conversion that is not built yet (bit strings, large integers, number texts with an
// exponent) report message 1402.
#pragma once

#include <cstdint>

struct ConditionOperand;
struct FieldProcessingInfo;

// The image of a constant: new bytes from the general area, their length, the engine type and
// the bit flag. A constant kind outside 1-7 is internal error "VHCTVINI" 1.
void vhctvini(const ConditionOperand* constant, void** outBytes, int32_t* outLength,
              int32_t* outType, int32_t* outBitFlag);

// The processing information of a constant: a constant value descriptor (kind 4) over its
// image, with the image's type and length.
FieldProcessingInfo* vh_make_constant_value(const ConditionOperand* constant);
