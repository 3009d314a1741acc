// The hexadecimal floating-point form of foreign platforms: sign bit, 7-bit exponent of 16
// biased by 64, a 24-bit (4 bytes) or 56-bit (8 bytes) fraction, big-endian.
#pragma once

#include <cstdint>

struct ConversionStatus;

// Writes value in the hexadecimal floating-point form of targetLength (4 or 8) bytes, the
// fraction truncated. 42; 74 when the value is too large (all fraction bits set, largest
// exponent), 82 when too small (zero written), raised when the status asks.
int vhdouble_to_hexfloat(double value, void* target, int32_t targetLength,
                         ConversionStatus* status);
