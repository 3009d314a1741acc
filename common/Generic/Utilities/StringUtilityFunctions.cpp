// Plain text functions shared by the engine core and the code base. The multibyte functions
// convert to wide text first and measure byte offsets by converting back, so they are exact for
// every stateless multibyte encoding. No state is kept.
#include "common/Generic/Utilities/StringUtilityFunctions.h"

#include <ctype.h>
#include <limits.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <wctype.h>

#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/CountedText.h"

namespace {

// Locale-aware searching, counting, upper-casing and cutting of NUL-terminated text, next to
// byte-wise number conversion and blank handling on explicit lengths. The locale functions go
// through to_wide_text, work on one array element per character and free the wide copy before
// returning. A text the locale cannot decode yields a fallback result such as -1, 0 or a plain
// copy, whereas a broken precondition ends in reportInternalError.
const char* const kSource = "StringUtilityFunctions";

// Bytes that the first count wide characters of text take in the locale; -1 when one of them
// cannot be expressed.
long multibyteLengthOf(const wchar_t* text, size_t count) {
  mbstate_t state;
  memset(&state, 0, sizeof state);
  const wchar_t* cursor = text;
  // With a null destination the call only counts bytes, and count bounds the wide characters read,
  // so a prefix needs no terminator of its own.
  size_t n = wcsnrtombs(nullptr, &cursor, count, 0, &state);
  return n == static_cast<size_t>(-1) ? -1 : static_cast<long>(n);
}

// The one wide character of a one-character text; stops at the given line otherwise.
wchar_t singleCharacter(const char* character, int line) {
  wchar_t* wide = to_wide_text(character);
  if (wide == nullptr || wcslen(wide) != 1) reportInternalError(kSource, line);
  wchar_t c = wide[0];
  free(wide);
  return c;
}

// Shared body of the two searches: the wide index of the matching character chosen by pick.
template <typename Pick>
long findAnyOf(const char* text, const char* set, size_t* byteLength, Pick pick) {
  *byteLength = 0;
  wchar_t* wideText = to_wide_text(text);
  wchar_t* wideSet = to_wide_text(set);
  long result = -1;
  if (wideText != nullptr && wideSet != nullptr) {
    long index = pick(wideText, wcslen(wideText), wideSet);
    if (index >= 0) {
      long offset = multibyteLengthOf(wideText, index);
      // The character's byte length is the difference of two prefix lengths: for é/b in UTF-8 and
      // the set /, index 1 gives offset 2 and through 3, hence length 1.
      long through = multibyteLengthOf(wideText, index + 1);
      if (offset >= 0 && through >= 0) {
        result = offset;
        *byteLength = through - offset;
      }
    }
  }
  free(wideText);
  free(wideSet);
  return result;
}

}  // namespace

wchar_t* to_wide_text(const char* text) {
  size_t length = mbstowcs(nullptr, text, 0);
  if (length == static_cast<size_t>(-1)) return nullptr;
  wchar_t* wide = static_cast<wchar_t*>(malloc((length + 1) * sizeof(wchar_t)));
  mbstowcs(wide, text, length + 1);
  return wide;
}

char* to_multibyte_text(const wchar_t* text) {
  size_t length = wcstombs(nullptr, text, 0);
  if (length == static_cast<size_t>(-1)) return nullptr;
  if (length == 0) reportInternalError(kSource, 311);
  char* result = static_cast<char*>(malloc(length + 1));
  wcstombs(result, text, length + 1);
  return result;
}

long find_last_of_any_mb(const char* text, const char* set, size_t* byteLength) {
  return findAnyOf(text, set, byteLength, [](const wchar_t* t, size_t n, const wchar_t* s) {
    // t[i] is never the terminator here, which wcschr would otherwise find in every set.
    for (size_t i = n; i-- > 0;)
      if (wcschr(s, t[i]) != nullptr) return static_cast<long>(i);
    return -1L;
  });
}

long find_first_of_any_mb(const char* text, const char* set, size_t* byteLength) {
  return findAnyOf(text, set, byteLength, [](const wchar_t* t, size_t n, const wchar_t* s) {
    size_t i = wcscspn(t, s);
    return i < n ? static_cast<long>(i) : -1L;
  });
}

long count_leading_char_mb(const char* character, const char* text) {
  wchar_t c = singleCharacter(character, 242);
  wchar_t* wide = to_wide_text(text);
  if (wide == nullptr) return 0;
  // The scan needs no length check, because c is never NUL and so the terminator ends it.
  long count = 0;
  while (wide[count] == c) ++count;
  free(wide);
  return count;
}

long count_trailing_char_mb(const char* character, const char* text) {
  wchar_t c = singleCharacter(character, 278);
  wchar_t* wide = to_wide_text(text);
  if (wide == nullptr) return 0;
  long length = wcslen(wide);
  // Going backwards there is no terminator to stop at, so a text made up only of c ends at the
  // length check.
  long count = 0;
  while (count < length && wide[length - 1 - count] == c) ++count;
  free(wide);
  return count;
}

char* upper_case_multibyte(const char* text) {
  wchar_t* wide = to_wide_text(text);
  if (wide == nullptr || wide[0] == L'\0') {
    // Not convertible, or empty (whose back-conversion would be empty): a plain copy.
    free(wide);
    return strdup(text);
  }
  for (wchar_t* p = wide; *p; ++p) *p = towupper(*p);
  // Upper-casing can change a character's byte count, so the result is measured and allocated
  // afresh; it is null when the locale cannot express an upper-cased character.
  char* result = to_multibyte_text(wide);
  free(wide);
  return result;
}

long whole_character_prefix_bytes(const char* text, long maximum) {
  if (static_cast<long>(strlen(text)) <= maximum) reportInternalError(kSource, 409);
  wchar_t* wide = to_wide_text(text);
  if (wide == nullptr) return maximum;
  long bytes = 0;
  char one[MB_LEN_MAX];
  mbstate_t state;
  memset(&state, 0, sizeof state);
  for (const wchar_t* p = wide; *p; ++p) {
    size_t n = wcrtomb(one, *p, &state);
    if (n == static_cast<size_t>(-1)) reportInternalError(kSource, 394);
    // A character that would cross the limit is left out whole: aéb in UTF-8 with maximum 2 counts
    // 1 for a, then 1 + 2 exceeds 2 and the result is 1.
    if (bytes + static_cast<long>(n) > maximum) break;
    bytes += n;
  }
  free(wide);
  return bytes;
}

int parse_integer_in_base(const char* text, int length, int base, int* error) {
  *error = 0;
  if (base != 8 && base != 10 && base != 16) return 0;
  int value = 0;
  bool overflow = false;
  for (int i = 0; i < length; ++i) {
    unsigned char c = text[i];
    int digit;
    if (base == 16 && isxdigit(c))
      digit = isdigit(c) ? c - '0' : tolower(c) - 'a' + 10;
    else if (c >= '0' && c <= (base == 8 ? '7' : '9'))
      digit = c - '0';
    else {
      *error = 1;
      return INT_MAX;
    }
    if (overflow) continue;
    // Tests before multiplying, so value never overflows: in base 10 with value 214748364, digit 7
    // passes and gives INT_MAX, while digit 8 lowers the bound to 214748363 and is refused.
    if (value > (INT_MAX - digit) / base) {
      overflow = true;
      continue;
    }
    value = value * base + digit;
  }
  if (overflow) {
    *error = 1;
    return INT_MAX;
  }
  return value;
}

int format_integer_in_base(long value, int base, char* buffer, int size) {
  static const char kDigits[] = "0123456789ABCDEF";
  if (size <= 0 || (base != 8 && base != 10 && base != 16)) return 0;
  char reversed[64];
  int count = 0;
  unsigned long v = static_cast<unsigned long>(value);
  // Digits come out lowest first, so 26 in base 16 gives A then 1 and is reversed to 1A on
  // copying; the body runs once even for 0, giving one digit.
  do {
    reversed[count++] = kDigits[v % base];
    v /= base;
  } while (v != 0);
  if (count > size) return 0;
  for (int i = 0; i < count; ++i) buffer[i] = reversed[count - 1 - i];
  return count;
}

void replace_all_in_buffer(char* buffer, int* length, const char* pattern, int patternLength,
                           const char* replacement, int replacementLength) {
  // An empty pattern would match on each pass and the loop would not end.
  if (patternLength <= 0) return;
  for (;;) {
    char* found = static_cast<char*>(memmem(buffer, *length, pattern, patternLength));
    if (found == nullptr) return;
    char* after = found + patternLength;
    long tail = buffer + *length - after;
    // The tail moves first, since a longer replacement would overwrite its beginning; memmove
    // allows the overlap.
    memmove(found + replacementLength, after, tail);
    memcpy(found, replacement, replacementLength);
    *length += replacementLength - patternLength;
  }
}

int count_leading_blanks(const CountedText* text) {
  int count = 0;
  while (count < text->length && text->data[count] == ' ') ++count;
  return count;
}

// Only the length changes; the blank bytes stay in data, and a text of blanks alone ends at length
// 0.
void trim_trailing_blanks(CountedText* text) {
  while (text->length > 0 && text->data[text->length - 1] == ' ') --text->length;
}

int has_non_printable_ascii(const CountedText* text) {
  if (text == nullptr || text->length <= 0) return 0;
  for (int32_t i = 0; i < text->length; ++i) {
    unsigned char c = text->data[i];
    if (c < 32 || c > 126) return 1;
  }
  return 0;
}
