// Conversions from trailing embedded sign, form 2 (code 7: digits, the last byte carrying the
// sign and the last digit, a negative digit d written as "pqrstuvwxy"[d]).
//
// The base routine writes the leading separate sign form; every other member converts into that
// form in a stack buffer first and then from it into the target, under a private status, and
// reports the first failure.
#pragma once

#include <cstdint>

#include "engine/conversions/vhcvstat.h"

// Code 7 to leading separate sign (code 2). 83 with the zero of code 2 for a source that does
// not decode; 73 when non-zero digits do not fit; a negative zero is written with '+'.
int vh_code7_to_separate_sign(const void* source, int32_t sourceLength, void* target,
                              int32_t targetLength, ConversionStatus* status);

// Code 7 to targetCode (0, 1, 3-9, 10, 11, 18, 22) through the leading separate sign form.
int vh_code7_convert(int32_t targetCode, const void* source, int32_t sourceLength, void* target,
                     int32_t targetLength, ConversionStatus* status);

template <int32_t Target>
int vh_code7_to(const void* source, int32_t sourceLength, void* target, int32_t targetLength,
                ConversionStatus* status) {
  return vh_code7_convert(Target, source, sourceLength, target, targetLength, status);
}

// The numeric text of a code-7 value inside work (at least source length + 1 bytes): '-' for a
// negative value, the digits without leading zeros, "0" for zero; scale 0.
int vh_code7_numeric_text(const void* source, int32_t sourceLength, char* work, int32_t* scale,
                          char** text, int32_t* textLength, ConversionStatus* status);
