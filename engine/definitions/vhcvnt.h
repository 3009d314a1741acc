// Decimal text normalisers: a value of a decimal or binary code as its shortest decimal text (an
// optional '-' and the significant digits, "0" for zero) inside a work buffer.
#pragma once

#include <cstdint>

#include "engine/definitions/vhcvstat.h"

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
