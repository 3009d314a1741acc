// Value, text and descriptor services of the data conversions.
#pragma once

#include <cstdint>

// Formats a text of sign and digits whose last fractionDigits characters are the fraction: the
// fraction is moved right by the locale's decimal point, the point written in the gap (text has
// that room), and the result edited into target with integerDigits integer digits and grouping.
// Returns 42, or 561 when the value does not fit.
int vh_format_scaled_digits(char* text, int32_t length, char* target, int32_t targetLength,
                            int32_t integerDigits, int32_t fractionDigits);
