// The integer part of a double as decimal digits.
#pragma once
// Defined with the edited-numeric formatting options (common/ValueHandling), its owner.

// Writes the integer part of a non-negative value as decimal digits (no sign, no NUL) and
// returns their count; 0 when the value is negative, not finite, or the digits do not fit.
int formatDoubleIntegerDigits(char* buffer, int capacity, double value);
