// Numeric texts as a sign and a fixed number of digits.
#pragma once

#include <cstdint>

// Writes outLength bytes: '-' when the text's first non-blank is '-', else '+', then the text's
// digits (other characters ignored) right-aligned with '0' before them. A blank or empty text
// gives '+' and zeros. Returns outLength.
int32_t vh_normalise_numeric(const char* text, int32_t length, char* out, int32_t outLength);
