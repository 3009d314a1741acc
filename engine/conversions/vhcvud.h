// Conversions from unsigned decimal (code 1: ASCII digits, no sign), and the unsigned decimal to
// 64-bit value step that the signed decimal converters reuse.
#pragma once

#include <cstdint>

#include "engine/conversions/vhcvstat.h"

// The conversion from unsigned decimal to targetCode (1-9, 10, 11, 16, 18, 22).
int vh_ud_convert(int32_t targetCode, const void* source, int32_t sourceLength, void* target,
                  int32_t targetLength, ConversionStatus* status);

// The member of one target.
template <int32_t Target>
int vh_ud_to(const void* source, int32_t sourceLength, void* target, int32_t targetLength,
             ConversionStatus* status) {
  return vh_ud_convert(Target, source, sourceLength, target, targetLength, status);
}

// The digits as an unsigned 64-bit value: 42; 83 for a non-digit; 72 (*value all ones) when the
// value exceeds 18446744073709551615. Failures are raised when the status asks.
int vh_ud_to_uint64(const char* digits, int32_t count, uint64_t* value, ConversionStatus* status);

// Width routines: unsigned decimal digits to a 1-byte unsigned integer (72 above 255, the low
// byte stored), and a 4-byte unsigned integer narrowed to 2 bytes (72 above 65535, the low 16
// bits stored).
int vh_ud_to_uint8(const void* source, int32_t sourceLength, void* target, int32_t targetLength,
                   ConversionStatus* status);
int vh_uint32_to_uint16(const void* source, int32_t sourceLength, void* target,
                        int32_t targetLength, ConversionStatus* status);
