// Numbers written with a decimal point or an exponent, as the task language reads them.
#pragma once

// Converts a number text with an optional exponent into *value (*used: the characters taken).
// Returns 1, or 0 when the value is out of range or the exponent is bad.
int vh_parse_scientific(const char* text, int length, double* value, int* used, int flag);
