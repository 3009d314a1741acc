// Text forms of function values; see vhtextforms.h.
#include "engine/conversions/vhtextforms.h"

#include <cstring>

#include "common/Generic/Utilities/LocaleConventions.h"
#include "engine/api/vhlocale.h"
#include "engine/sort/vhchrtbl.h"

namespace {

constexpr int kStatusDone = 42;
constexpr int kStatusOverflow = 561;

bool isSpaceOrTab(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// True when the piece (of pieceLength > 0 bytes) starts at text[at] within end.
bool startsWith(const char* text, int32_t at, int32_t end, const char* piece, int32_t pieceLength) {
  // An empty piece never matches. The loops that step over grouping strings depend on this, as a
  // length of 0 would advance them by nothing and they would not end. It also keeps a null
  // grouping pointer away from memcmp.
  return pieceLength > 0 && end - at >= pieceLength &&
         std::memcmp(text + at, piece, static_cast<size_t>(pieceLength)) == 0;
}

// The locale's decimal string, "." when it has none.
void decimalOf(const LocaleConventions* c, const char** text, int32_t* length) {
  if (c != nullptr && c->decimalPointLength > 0) {
    *text = c->decimalPoint;
    *length = c->decimalPointLength;
  } else {
    *text = ".";
    *length = 1;
  }
}

// Without a separator the length is 0, which startsWith treats as no match, so callers need no
// separate test.
void groupingOf(const LocaleConventions* c, const char** text, int32_t* length) {
  *text = c != nullptr ? c->thousandsSeparator : nullptr;
  *length = c != nullptr && c->thousandsSeparator != nullptr ? c->thousandsSeparatorLength : 0;
}

// A parsed edited numeric: its sign and the byte ranges of its integer and fraction digits (the
// integer range may hold grouping strings).
struct EditedParts {
  bool negative;
  int32_t integerStart;
  int32_t integerEnd;
  int32_t fractionStart;  // -1 without a decimal string
  int32_t fractionEnd;
};

EditedParts splitEdited(const char* text, int32_t length, const char* decimal,
                        int32_t decimalLength) {
  EditedParts parts{false, 0, 0, -1, -1};
  int32_t i = 0;
  while (i < length && isSpaceOrTab(text[i])) ++i;
  int32_t end = length;
  while (end > i && isSpaceOrTab(text[end - 1])) --end;
  if (i < end && (text[i] == '+' || text[i] == '-')) {
    parts.negative = text[i] == '-';
    ++i;
  }
  parts.integerStart = i;
  parts.integerEnd = end;
  for (int32_t j = i; j < end; ++j) {
    if (startsWith(text, j, end, decimal, decimalLength)) {
      parts.integerEnd = j;
      parts.fractionStart = j + decimalLength;
      parts.fractionEnd = end;
      break;
    }
  }
  return parts;
}

}  // namespace

// No digit is required, so an empty text, blanks alone or a lone sign give true. Leading blanks
// are skipped, but a trailing blank gives false.
bool vh_is_plain_number_text(const char* text, int32_t length,
                             const LocaleConventions* conventions) {
  const char* decimal = nullptr;
  int32_t decimalLength = 0;
  const char* grouping = nullptr;
  int32_t groupingLength = 0;
  decimalOf(conventions, &decimal, &decimalLength);
  groupingOf(conventions, &grouping, &groupingLength);
  int32_t i = 0;
  while (i < length && isSpaceOrTab(text[i])) ++i;
  if (i < length && (text[i] == '+' || text[i] == '-')) ++i;
  bool inFraction = false;
  while (i < length) {
    if (isDigit(text[i])) {
      ++i;
    } else if (!inFraction && startsWith(text, i, length, decimal, decimalLength)) {
      inFraction = true;
      i += decimalLength;
    } else if (!inFraction && startsWith(text, i, length, grouping, groupingLength)) {
      i += groupingLength;
    } else {
      return false;
    }
  }
  return true;
}

// Builds the result in work and points *out there, so it lasts only as long as work does. The
// result is never longer than the text, except that an empty text still yields "0"; work therefore
// needs length bytes and at least one. "-0,012.500" becomes "-12.5" with ',' grouping and a '.'
// decimal string.
void vh_edited_numeric_shortest_text(const char* text, int32_t length, char* work,
                                     const char** out, int32_t* outLength) {
  const LocaleConventions* conventions = vhlocale_conventions();
  const char* decimal = nullptr;
  int32_t decimalLength = 0;
  const char* grouping = nullptr;
  int32_t groupingLength = 0;
  decimalOf(conventions, &decimal, &decimalLength);
  groupingOf(conventions, &grouping, &groupingLength);
  EditedParts parts = splitEdited(text, length, decimal, decimalLength);
  // Leading zeros and grouping strings before the first significant digit.
  int32_t start = parts.integerStart;
  while (start < parts.integerEnd) {
    if (text[start] == '0') {
      ++start;
    } else if (startsWith(text, start, parts.integerEnd, grouping, groupingLength)) {
      // Only grouping before the first significant digit is removed. Later strings stay in the
      // copied range, so "1,234" keeps its comma.
      start += groupingLength;
    } else {
      break;
    }
  }
  int32_t fractionEnd = parts.fractionEnd;
  if (parts.fractionStart >= 0) {
    while (fractionEnd > parts.fractionStart && text[fractionEnd - 1] == '0') --fractionEnd;
  }
  const int32_t integerLength = parts.integerEnd - start;
  const int32_t fractionLength = parts.fractionStart >= 0 ? fractionEnd - parts.fractionStart : 0;
  // A zero value loses its sign as well: "-0.00" becomes "0".
  if (integerLength == 0 && fractionLength == 0) {
    work[0] = '0';
    *out = work;
    *outLength = 1;
    return;
  }
  int32_t resultLength = (parts.negative ? 1 : 0) + integerLength +
                         (fractionLength > 0 ? decimalLength + fractionLength : 0);
  // The "0" before the decimal string is written only if the text is longer than the result
  // without it. "0.50" gives "0.5", while ".5" stays ".5". This is what keeps the result within
  // the length of the text.
  const bool leadingZero = integerLength == 0 && length > resultLength;
  int32_t n = 0;
  if (parts.negative) work[n++] = '-';
  if (leadingZero) work[n++] = '0';
  std::memcpy(work + n, text + start, static_cast<size_t>(integerLength));
  n += integerLength;
  if (fractionLength > 0) {
    std::memcpy(work + n, decimal, static_cast<size_t>(decimalLength));
    n += decimalLength;
    std::memcpy(work + n, text + parts.fractionStart, static_cast<size_t>(fractionLength));
    n += fractionLength;
  }
  *out = work;
  *outLength = n;
}

void vh_scientific_shortest_text(const char* text, int32_t length, char* work, const char** out,
                                 int32_t* outLength) {
  const void* letter = std::memchr(text, 'E', static_cast<size_t>(length));
  if (letter == nullptr) letter = std::memchr(text, 'e', static_cast<size_t>(length));
  if (letter == nullptr) {
    vh_edited_numeric_shortest_text(text, length, work, out, outLength);
    return;
  }
  const auto at = static_cast<int32_t>(static_cast<const char*>(letter) - text);
  const char* mantissa = nullptr;
  int32_t mantissaLength = 0;
  // The mantissa lands at the start of work, and one byte behind it is left for the letter. For
  // "1.500E+03" the mantissa is "1.5", the exponent is reduced to "3" at work + 4, and the result
  // is "1.5E3".
  vh_edited_numeric_shortest_text(text, at, work, &mantissa, &mantissaLength);
  // The exponent is reduced behind the mantissa and its letter, then moved next to them.
  char* exponentWork = work + mantissaLength + 1;
  const char* exponent = nullptr;
  int32_t exponentLength = 0;
  vh_edited_numeric_shortest_text(text + at + 1, length - at - 1, exponentWork, &exponent,
                                  &exponentLength);
  int32_t n = mantissaLength;
  // A zero exponent is dropped with its letter, so "2.50E+00" gives "2.5". An empty exponent also
  // reduces to "0" and goes the same way.
  if (!(exponentLength == 1 && exponent[0] == '0')) {
    work[n++] = text[at];
    std::memmove(work + n, exponent, static_cast<size_t>(exponentLength));
    n += exponentLength;
  }
  *out = work;
  *outLength = n;
}

// Right-aligns the value in the target, padded with blanks on the left. Grouping strings are
// dropped, because only digits are collected, and fraction digits that do not fit are rounded
// away.
int vh_fit_edited_numeric(const char* text, int32_t length, int32_t fractionDigits, char* target,
                          int32_t targetLength) {
  const LocaleConventions* conventions = vhlocale_conventions();
  const char* decimal = nullptr;
  int32_t decimalLength = 0;
  decimalOf(conventions, &decimal, &decimalLength);
  const EditedParts parts = splitEdited(text, length, decimal, decimalLength);
  // The digits, integer then fraction, into the start of the target; the value is rebuilt from
  // them right-aligned afterwards (memmove, so the two may overlap).
  if (targetLength <= 0) return kStatusOverflow;
  // The loops below collect at most 200 integer and 199 fraction digits, which leaves one byte
  // free for the '1' that a carry may insert in front.
  char digits[400];
  int32_t integerCount = 0;
  for (int32_t i = parts.integerStart; i < parts.integerEnd && integerCount < 200; ++i) {
    if (isDigit(text[i])) digits[integerCount++] = text[i];
  }
  int32_t fractionCount = 0;
  if (parts.fractionStart >= 0) {
    for (int32_t i = parts.fractionStart; i < parts.fractionEnd && fractionCount < 199; ++i) {
      if (isDigit(text[i])) digits[integerCount + fractionCount++] = text[i];
    }
  }
  // This limit truncates; rounding happens only when the target is too narrow. A negative
  // fractionDigits means no limit.
  if (fractionDigits >= 0 && fractionCount > fractionDigits) fractionCount = fractionDigits;
  while (fractionCount > 0 && digits[integerCount + fractionCount - 1] == '0') --fractionCount;
  // Leading zeros of the integer part carry no value.
  int32_t first = 0;
  while (first < integerCount - 1 && digits[first] == '0') ++first;
  const int32_t sign = parts.negative ? 1 : 0;
  int32_t integerDigits = integerCount - first;
  // Without integer digits a "0" is composed, so its place is reserved here.
  const int32_t integerWidth = integerDigits > 0 ? integerDigits : 1;
  // What remains for the fraction. "12.345" in 5 bytes leaves 5 - 0 - 2 - 1 = 2, so 2 digits are
  // kept, the dropped '5' rounds up and the result is "12.35".
  int32_t room = targetLength - sign - integerWidth - decimalLength;
  int32_t keep = fractionCount <= room ? fractionCount : (room > 0 ? room : 0);
  if (keep < fractionCount) {
    // Half up on the first dropped digit, carrying leftwards through the kept ones.
    bool carry = digits[integerCount + keep] >= '5';
    for (int32_t i = integerCount + keep - 1; carry && i >= first; --i) {
      if (digits[i] == '9') {
        digits[i] = '0';
      } else {
        ++digits[i];
        carry = false;
      }
    }
    if (carry) {
      // Every digit carried: a new leading "1".
      if (first > 0) {
        digits[--first] = '1';
      } else {
        // No leading zero can be reused, so the kept digits move up by one. "9.96" in 3 bytes
        // keeps "99", which carries to "00" and becomes "100" with two integer digits; the
        // fraction zero is then trimmed, leaving " 10".
        std::memmove(digits + 1, digits, static_cast<size_t>(integerCount + keep));
        digits[0] = '1';
        ++integerCount;
      }
      ++integerDigits;
    }
    fractionCount = keep;
    while (fractionCount > 0 && digits[integerCount + fractionCount - 1] == '0') --fractionCount;
  }
  // Compose: sign, integer digits ("0" when none), decimal string and fraction.
  char composed[400 + 8];
  int32_t n = 0;
  bool zero = true;
  // Tested on the digits left after cutting and rounding, so that no negative zero appears:
  // "-0.004" with 2 fraction digits gives "0".
  for (int32_t i = first; i < integerCount + fractionCount; ++i) zero = zero && digits[i] == '0';
  if (sign != 0 && !zero) composed[n++] = '-';
  if (integerDigits > 0) {
    std::memcpy(composed + n, digits + first, static_cast<size_t>(integerDigits));
    n += integerDigits;
  } else {
    composed[n++] = '0';
  }
  if (fractionCount > 0) {
    std::memcpy(composed + n, decimal, static_cast<size_t>(decimalLength));
    n += decimalLength;
    std::memcpy(composed + n, digits + integerCount, static_cast<size_t>(fractionCount));
    n += fractionCount;
  }
  int status = kStatusDone;
  const char* from = composed;
  // The target is filled on overflow too: "12345" in 3 bytes leaves "345" and returns the overflow
  // status. A carry can also cause it, as when "99.9" in 2 bytes rounds to "100" and leaves "00".
  if (n > targetLength) {
    // Only the low-order integer digits fit.
    from = composed + (n - targetLength);
    n = targetLength;
    status = kStatusOverflow;
  }
  std::memset(target, ' ', static_cast<size_t>(targetLength - n));
  std::memcpy(target + (targetLength - n), from, static_cast<size_t>(n));
  return status;
}

// Nothing is copied: *out points into text and is valid only as long as text is. A text of blanks
// alone gives length 0.
void vh_datetime_display_text(const char* text, int32_t length, const char** out,
                              int32_t* outLength) {
  // A nonzero entry marks a byte to trim. The index is cast to unsigned char because a plain char
  // may be negative.
  const unsigned char* blank = vh_get_char_table();
  int32_t start = 0;
  while (start < length && blank[static_cast<unsigned char>(text[start])] != 0) ++start;
  int32_t end = length;
  while (end > start && blank[static_cast<unsigned char>(text[end - 1])] != 0) --end;
  *out = text + start;
  *outLength = end - start;
}
