// The factories of function values (see FunctionValue.h); the caller owns the result. Each clones
// its argument and sets the element mode.
#pragma once

#include <cstdint>

class FunctionValue;
class ValueDescriptor;

// opening and closing are length bytes each, kept by pointer: they must outlive the value.
FunctionValue* newEncloseValueFunction(const ValueDescriptor& argument, const char* opening,
                                       const char* closing, uint32_t length, int perElement,
                                       const char* outputSeparator);
FunctionValue* newReduceValueFunction(const ValueDescriptor& argument, int perElement,
                                      const char* outputSeparator);
// The argument must be of character type (an internal error otherwise).
FunctionValue* newCompressCharacterValueFunction(const ValueDescriptor& argument, const char* pad,
                                                 uint32_t padLength, uint32_t width,
                                                 int perElement);
