// Conversions between the Unicode transformation formats (UTF-8 bytes, UTF-16 and UTF-32 units
// in host byte order) after the Unicode Standard's definitions, the UTF-8 validity checks, and
// the plain-function entry points of the value converters, the converting file output and the
// Unicode comparator.
#pragma once

#include <stdint.h>
#include <string.h>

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
// Whether no byte of the text has its high bit set (plain ASCII, legal UTF-8 as it is): read
// a word at a time, the last word overlapping the one before, without a loop up to 16 bytes.
// Reads only the text's own bytes.
[[gnu::always_inline]] inline bool is_ascii_text(const uint8_t* bytes, uint32_t length) {
  if (length >= 8) {
    uint64_t high = 0;
    uint64_t word;
    for (uint32_t i = 0; i + 8 < length; i += 8) {
      memcpy(&word, bytes + i, 8);
      high |= word;
    }
    memcpy(&word, bytes + length - 8, 8);
    return ((high | word) & 0x8080808080808080ull) == 0;
  }
  if (length >= 4) {
    uint32_t head;
    uint32_t tail;
    memcpy(&head, bytes, 4);
    memcpy(&tail, bytes + length - 4, 4);
    return ((head | tail) & 0x80808080u) == 0;
  }
  if (length == 0) return true;
  return ((bytes[0] | bytes[length / 2] | bytes[length - 1]) & 0x80) == 0;
}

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
