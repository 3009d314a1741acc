// The engine's normalised number text and protected conversions.
//
// Normalised form: byte 0 the sign (1 zero or positive, 0 negative), bytes 1-2 the number of
// integer digits (16-bit big-endian), then the integer digits without leading zeros and the
// fraction digits. A value without digits is the 3-byte header alone.
#pragma once

#include <cstdint>

#include "engine/conversions/vhcvstat.h"

struct LocaleConventions;

// Parses a number text (blanks first, one sign, digits with grouping characters, a decimal
// character, fraction digits) into out (room for 3 + length bytes). *outScale is the count of
// fraction digits written in the text; with stripTrailingZeros the trailing zero fraction digits
// are dropped from out. Returns '*' for a valid text; otherwise the zero value and 'S', raising
// message 83 when errorMode is non-zero.
int vh_parse_number_text(const char* text, int32_t length, unsigned char* out, int32_t* outScale,
                         const LocaleConventions* conventions, int32_t* outLength,
                         int stripTrailingZeros, int errorMode);

// Writes a normalised number as text (NUL-terminated) and returns its length.
int32_t vh_format_number_text(const unsigned char* normalised, int32_t length, char* out,
                              const LocaleConventions* conventions);


// Runs the routine so that messages 33, 137 and 139 end it quietly (0); every other error goes
// on to the outer frames. 1 when the routine returned.
int vh_protected_convert(ConversionRoutine routine, const void* source, int32_t sourceLength,
                         void* target, int32_t targetLength, ConversionStatus* status);
