// Conversions from the sign-carrying display decimals: leading separate (2), leading embedded
// (3), trailing separate (4), trailing embedded (5) and leading embedded form 2 (18).
//
// Every source is brought into the leading separate sign form (the hub: a sign character and
// ASCII digits), which is then converted into the target. A value is never written as negative
// zero.
#pragma once

#include <cstdint>

#include "engine/conversions/vhcvstat.h"

// The conversion from sourceCode (2, 3, 4, 5, 18) to targetCode (0-9, 10, 11, 16, 18, 22).
int vh_sign_decimal_convert(int32_t sourceCode, int32_t targetCode, const void* source,
                            int32_t sourceLength, void* target, int32_t targetLength,
                            ConversionStatus* status);

// The member of one pair.
template <int32_t Source, int32_t Target>
int vh_sign_decimal_to(const void* source, int32_t sourceLength, void* target,
                       int32_t targetLength, ConversionStatus* status) {
  return vh_sign_decimal_convert(Source, Target, source, sourceLength, target, targetLength,
                                 status);
}

// A leading separate sign text to a one-byte signed integer.
int vh_ls_to_int8(const void* source, int32_t sourceLength, void* target, int32_t targetLength,
                  ConversionStatus* status);

// The source of sourceCode (2, 3, 4, 5, 18) in the leading separate sign form of targetLength
// bytes (the hub form; also the converter to edited numeric).
int vh_sign_decimal_to_hub(int32_t sourceCode, const void* source, int32_t sourceLength,
                           void* target, int32_t targetLength, ConversionStatus* status);
