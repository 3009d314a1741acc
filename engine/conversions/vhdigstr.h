// The digit-string reader: the mantissa and exponent of a number literal read into a double.
#pragma once

#include <cstdint>

// Reads the digits from first to mantissaEnd (with the decimal point at pointPosition, or none)
// and the exponent up to exponentEnd, times multiplier, into *value; *exact is 1 when fewer than
// 7 significant digits were read, *overflow 1 when the value exceeds the double range.
void vh_read_digit_string(const char* first, const char* pointPosition, const char* mantissaEnd,
                          const char* exponentEnd, double multiplier, double* value, int32_t* exact,
                          int32_t* overflow);
