// Conversions of the null value: its row of routines by target code and its numeric text.
#pragma once

#include <cstdint>

#include "engine/conversions/vhcvstat.h"

// One routine per target code 0-22: zero bytes for character, datetime and null targets, the
// edited numeric "0" converted for the numeric targets, a zero bit for bit targets (a bit-row
// entry, see vh_bit_conversion_routine), none for 12-14, 17 and 21.
const ConversionRoutine* vh_null_conversion_routines();

// The numeric text of the null value: an empty text (start null, length 0), scale 0; 42.
int vh_null_numeric_text(const void* source, int32_t sourceLength, char* work, int32_t* scale,
                         char** text, int32_t* textLength, ConversionStatus* status);
