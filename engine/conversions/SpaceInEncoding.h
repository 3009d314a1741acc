// Blank characters in a field's encoding: the fill pattern of a value (its space character) and
// the other blank characters a null test looks for, converted from ASCII into the encoding that
// a data type and its format record give.
#pragma once

#include <cstdint>

struct FieldEncodingDescriptor;

// The ASCII character in the encoding of the data type and format: its bytes (at most 4) and
// their count. Returns 0, with no bytes, for the ASCII-compatible encodings (the default,
// ASCII, the locale's charset) and for data types whose text carries no charset.
int32_t character_in_encoding(uint8_t asciiCharacter, int32_t dataType,
                              const FieldEncodingDescriptor* format, uint8_t out[4]);

// The space of the data type and format: *length 0 and no pattern for the ASCII-compatible
// encodings, else the space's bytes in the encoding.
void space_in_encoding(int32_t dataType, const FieldEncodingDescriptor* format, uint8_t pattern[4],
                       int32_t* length);

// Fills length bytes of target with whole copies of the pattern while they fit, then with the
// pattern's first bytes; without a pattern (null or length 0) with spaces.
void fill_with_pattern(const uint8_t* pattern, int32_t patternLength, unsigned char* target,
                       int32_t length);
