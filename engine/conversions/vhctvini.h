// Byte images of task constants and the processing information of a constant value.
//
// A constant (ConditionOperand) keeps its value in its value words by its kind: a text has its
// bytes and its length; an integer its magnitude; a number text its length and its text; a
// binary value its engine type, its length and its bytes; a bit string its '0'/'1' text and
// its bit length; a large integer its 16 packed bytes.
#pragma once

#include <cstdint>

struct ConditionOperand;
struct FieldProcessingInfo;
struct ValueSpec;

// The image of a constant: new bytes from the general area, their length, the engine type and
// the bit flag. A constant kind outside 1-7 is internal error "VHCTVINI" 1.
void vhctvini(const ConditionOperand* constant, void** outBytes, int32_t* outLength,
              int32_t* outType, int32_t* outBitFlag);

// The same for a constant value operand (value kind 1) or a signed constant (a unary node over
// one, value kind 2; a minus negates the image). A constant wrapped in an encoded value is not
// built yet (message 1402).
void vhctvini_constant_image(const ValueSpec* value, void** outBytes, int32_t* outLength,
                             int32_t* outType, int32_t* outBitFlag);

// The processing information of a constant: a constant value descriptor (kind 4) over its
// image, with the image's type and length.
FieldProcessingInfo* vh_make_constant_value(const ConditionOperand* constant);
