// Conversions between the Unicode transformation formats (UTF-8 bytes, UTF-16 and UTF-32 units
// in host byte order) after the Unicode Standard's definitions, the UTF-8 validity checks, and
// the plain-function entry points of the value converters, the converting file output and the
// Unicode comparator.
#pragma once

#include <stdint.h>

// Outcome of a core conversion.
enum UtfConversionResult : int {
  kUtfConversionOk = 0,          // every source unit was converted
  kUtfSourceExhausted = 1,       // the source ends inside a multi-unit sequence
  kUtfTargetExhausted = 2,       // the target is full; the last character was not written
  kUtfSourceIllegal = 3,         // an illegal sequence or value (strict mode)
};

enum UtfConversionMode : int { kUtfStrict = 0, kUtfLenient = 1 };

// Core conversions: both start positions are advanced past what was consumed and produced.
UtfConversionResult utf8_to_utf16(const uint8_t** sourceStart, const uint8_t* sourceEnd,
                                  uint16_t** targetStart, uint16_t* targetEnd,
                                  UtfConversionMode mode);
UtfConversionResult utf8_to_utf32(const uint8_t** sourceStart, const uint8_t* sourceEnd,
                                  uint32_t** targetStart, uint32_t* targetEnd,
                                  UtfConversionMode mode);
UtfConversionResult utf16_to_utf8(const uint16_t** sourceStart, const uint16_t* sourceEnd,
                                  uint8_t** targetStart, uint8_t* targetEnd,
                                  UtfConversionMode mode);
UtfConversionResult utf16_to_utf32(const uint16_t** sourceStart, const uint16_t* sourceEnd,
                                   uint32_t** targetStart, uint32_t* targetEnd,
                                   UtfConversionMode mode);
UtfConversionResult utf32_to_utf8(const uint32_t** sourceStart, const uint32_t* sourceEnd,
                                  uint8_t** targetStart, uint8_t* targetEnd,
                                  UtfConversionMode mode);
UtfConversionResult utf32_to_utf16(const uint32_t** sourceStart, const uint32_t* sourceEnd,
                                   uint16_t** targetStart, uint16_t* targetEnd,
                                   UtfConversionMode mode);

// Whether the bytes (1 to 4 of them) form one well-formed UTF-8 character.
bool is_legal_utf8_sequence(const uint8_t* bytes, int length);
// Whether the whole text is a sequence of complete, well-formed UTF-8 characters.
bool is_legal_utf8_text(const uint8_t* bytes, long length);

// Entry points, always strict: lengths in bytes; the in/out target length is the capacity on
// entry and the bytes written on return. Results: 0 done, 257 the source ends inside a
// character, 258 the target is full, 65281 an illegal sequence or value.
int convert_utf8_to_utf16(const void* source, uint32_t sourceLength, void* target,
                          uint32_t* targetLength);
int convert_utf8_to_utf32(const void* source, uint32_t sourceLength, void* target,
                          uint32_t* targetLength);
int convert_utf16_to_utf8(const void* source, uint32_t sourceLength, void* target,
                          uint32_t* targetLength);
int convert_utf16_to_utf32(const void* source, uint32_t sourceLength, void* target,
                           uint32_t* targetLength);
int convert_utf32_to_utf8(const void* source, uint32_t sourceLength, void* target,
                          uint32_t* targetLength);
int convert_utf32_to_utf16(const void* source, uint32_t sourceLength, void* target,
                           uint32_t* targetLength);
// Whether the bytes are well-formed UTF-8 text.
bool check_utf8_text(const void* bytes, const uint32_t* length);
