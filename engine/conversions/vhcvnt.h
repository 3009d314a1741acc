// Decimal text normalisers: a value of a decimal or binary code as its shortest decimal text (an
// optional '-' and the significant digits, "0" for zero) inside a work buffer.
#pragma once

#include <cstdint>

#include "engine/conversions/vhcvstat.h"

// The normaliser of code (1-5, 18): the source into the hub form in the work buffer, then the
// leading blanks, sign and zeros skipped.
int vh_decimal_numeric_text(int32_t code, const void* source, int32_t sourceLength, char* work,
                            int32_t* scale, char** text, int32_t* textLength,
                            ConversionStatus* status);

template <int32_t Code>
int vh_decimal_numeric_text_of(const void* source, int32_t sourceLength, char* work,
                               int32_t* scale, char** text, int32_t* textLength,
                               ConversionStatus* status) {
  return vh_decimal_numeric_text(Code, source, sourceLength, work, scale, text, textLength,
                                 status);
}

// Steps 2-7 of every normaliser on a work buffer of length bytes holding a sign-and-digits text:
// leading blanks, the sign and leading zeros skipped, "0" for zero, '-' put back before the
// digits of a negative value. Scale 0; returns 42.
int vh_normalise_numeric_text(char* work, int32_t length, int32_t* scale, char** text,
                              int32_t* textLength);
