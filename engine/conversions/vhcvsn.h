// Conversions from scientific notation (code 22): the text is read once into a double, which the
// floating-point converters bring into the target.
#pragma once

#include <cstdint>

#include "engine/conversions/vhcvstat.h"

// The conversion from scientific notation to targetCode (0-11, 16, 18, 22).
int vh_scientific_convert(int32_t targetCode, const void* source, int32_t sourceLength,
                          void* target, int32_t targetLength, ConversionStatus* status);
// The numeric text of a scientific-notation value (numeric text routine of code 22).
int vh_scientific_numeric_text(const void* source, int32_t sourceLength, char* work,
                               int32_t* scale, char** text, int32_t* textLength,
                               ConversionStatus* status);
