// The integer part of a double as decimal digits.
#pragma once

// Writes the integer part of a non-negative value as decimal digits (no sign, no NUL) and
// returns their count; 0 when the value is negative, not finite, or the digits do not fit.
int formatDoubleIntegerDigits(char* buffer, int capacity, double value);
