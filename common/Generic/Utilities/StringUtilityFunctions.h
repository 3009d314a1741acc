// Text functions that the engine core and the code base share as plain functions: searches and
// upper-casing of multibyte text done on wide characters (so a character is never split),
// cutting at a character boundary, integers in base 8, 10 and 16, the symbol-table hash,
// pattern replacement in a buffer and checks on counted texts.
// Multibyte text is NUL-terminated in the encoding of the current LC_CTYPE locale. Every
// allocated result comes from malloc and is freed by the caller with free.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <wchar.h>

struct CountedText;

// The whole text as wide characters; null when the text is not valid in the locale.
wchar_t* to_wide_text(const char* text);
// A wide text back as multibyte text; null when the locale cannot express it. A conversion with
// an empty result is a broken invariant (callers never pass an empty wide text).
char* to_multibyte_text(const wchar_t* text);
// Byte offset of the last character of text that occurs in set, with its length in bytes;
// -1 (length 0) when none matches or a conversion fails.
long find_last_of_any_mb(const char* text, const char* set, size_t* byteLength);
// The same for the first matching character.
long find_first_of_any_mb(const char* text, const char* set, size_t* byteLength);
// Number of characters at the start of text equal to the one character of character.
long count_leading_char_mb(const char* character, const char* text);
// Number of characters at the end of text equal to the one character of character.
long count_trailing_char_mb(const char* character, const char* text);
// The text upper-cased by the locale's wide toupper (a new allocation); an unchanged copy when
// the text is not valid in the locale; an empty text for an empty text.
char* upper_case_multibyte(const char* text);
// Bytes of the longest run of whole characters from the start that fits into maximum; the
// text must be longer than maximum bytes. Maximum itself when the text is not valid.
long whole_character_prefix_bytes(const char* text, long maximum);

// Parses unsigned digits of base 8, 10 or 16; INT_MAX with error 1 for a foreign byte or an
// overflow; 0 with error 0 for an empty text or another base.
int parse_integer_in_base(const char* text, int length, int base, int* error);
// Writes the digits of a non-negative value (upper-case hexadecimal, no NUL) and returns their
// number; 0 when size is not positive, the base is not 8, 10 or 16, or the digits do not fit.
int format_integer_in_base(long value, int base, char* buffer, int size);

// The P. J. Weinberger hash of the first min(maximumCount, length) bytes, modulo 211. Constant, so
// that keyword tables can be grouped by it when the program is compiled.
constexpr long hash_pjw(long maximumCount, const char* name, long length) {
  long n = maximumCount < length ? maximumCount : length;
  uint64_t h = 0;
  for (long i = 0; i < n; ++i) {
    h = (h << 4) + static_cast<uint64_t>(static_cast<int64_t>(static_cast<signed char>(name[i])));
    uint64_t g = h & 0xF0000000u;
    if (g != 0) h = h ^ (g >> 24) ^ g;
  }
  return static_cast<long>(h % 211);
}

// Replaces every occurrence of pattern in place, searching again from the start after each
// replacement; the replacement must not contain the pattern and the buffer must have room.
void replace_all_in_buffer(char* buffer, int* length, const char* pattern, int patternLength,
                           const char* replacement, int replacementLength);
// Number of blanks (0x20) at the start of the text.
int count_leading_blanks(const CountedText* text);
// Lowers the length past the blanks at the end of the text.
void trim_trailing_blanks(CountedText* text);
// 1 when a byte lies outside 32-126; 0 otherwise and for no text or a length of 0 or less.
int has_non_printable_ascii(const CountedText* text);
