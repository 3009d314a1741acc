// The numeric character table and canonical value texts; see vhnumchr.h.
#include "engine/conversions/vhnumchr.h"

#include <cstring>

#include "common/Generic/Utilities/LocaleConventions.h"
#include "common/ValueHandling/FieldEncodingDescriptor.h"
#include "engine/api/InvocationContext.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhlocale.h"
#include "engine/api/vhmem.h"
#include "engine/conversions/vhdigstr.h"
#include "engine/sort/vhchrtbl.h"

namespace {

// Reads numeric texts and reduces values to a canonical text, so that differently written values
// such as "007" and "7" give the same bytes. The canonical routines narrow a start and an end over
// the value and return a pointer into it when they can; otherwise the text is built in the
// caller's work area. Scientific values are split at the exponent letter and each half goes
// through the edited-numeric routine. The invocation's character table and locale conventions
// supply the padding flags, the decimal character and the separator.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The cast matters: a plain char may be signed, and a byte such as 0xE9 would then index before
// the table.
bool flagged(char c) { return vh_get_char_table()[static_cast<unsigned char>(c)] != 0; }

void buildTable(NumericCharTable* table) {
  // Clearing first is what leaves separatorRest null for a separator of one byte or none.
  std::memset(table, 0, sizeof *table);
  for (int c = '0'; c <= '9'; ++c) table->digitFlags[c] = 1;
  table->charTable = vh_get_char_table();
  const LocaleConventions* conventions = vhlocale_conventions();
  table->decimalCharacter = '.';
  table->groupingCharacter = '0';
  if (conventions != nullptr) {
    if (conventions->decimalPoint != nullptr && conventions->decimalPointLength > 0) {
      table->decimalCharacter = conventions->decimalPoint[0];
    }
    if (conventions->thousandsSeparator != nullptr && conventions->thousandsSeparatorLength > 0) {
      table->groupingCharacter = conventions->thousandsSeparator[0];
      if (conventions->thousandsSeparatorLength > 1) {
        table->separatorRest = conventions->thousandsSeparator + 1;
      }
    }
  }
}

// The text [prefix][rest]: a pointer into the value when the prefix stands just before rest
// there, else built in work.
void placeText(const char* value, const char* rest, int32_t restLength, const char* prefix,
               int32_t prefixLength, char* work, const char** text, int32_t* textLength) {
  *textLength = prefixLength + restLength;
  // The distance test comes first so that memcmp does not read before the value; with an empty
  // prefix the text is taken in place.
  if (rest - value >= prefixLength &&
      std::memcmp(rest - prefixLength, prefix, static_cast<size_t>(prefixLength)) == 0) {
    *text = rest - prefixLength;
    return;
  }
  std::memcpy(work, prefix, static_cast<size_t>(prefixLength));
  std::memmove(work + prefixLength, rest, static_cast<size_t>(restLength));
  *text = work;
}

// Whether the value's encoding is a padding character at position p, and its width.
int32_t paddingWidth(const void* attributes) {
  if (attributes == nullptr) return 1;
  int32_t code = static_cast<const FieldEncodingDescriptor*>(attributes)->code;
  return code == 14 ? 2 : code == 15 ? 4 : 1;
}

bool isPadding(const char* at, int32_t width, const void* attributes) {
  if (width == 1) {
    int32_t code = attributes != nullptr
                       ? static_cast<const FieldEncodingDescriptor*>(attributes)->code
                       : 0;
    if (code >= 2 && code <= 12) return at[0] == '\x40' || at[0] == '\x05';  // EBCDIC blank, tab
    return flagged(at[0]);
  }
  // A blank or tab code unit of a wide encoding, in either byte order.
  const auto* bytes = reinterpret_cast<const unsigned char*>(at);
  unsigned char low = 0;
  int zeros = 0;
  for (int32_t i = 0; i < width; ++i) {
    if (bytes[i] == 0) {
      ++zeros;
    } else {
      low = bytes[i];
    }
  }
  // With width 4, 00 00 00 20 and 20 00 00 00 pass, while 00 20 00 00 fails because its non-zero
  // byte is at neither end.
  return zeros == width - 1 && (low == ' ' || low == '\t') &&
         (bytes[0] == low || bytes[width - 1] == low);
}

}  // namespace

// A caller's copy can be freed without harming the table kept in the context, but the copy is
// shallow: charTable and separatorRest point to the same data as in the kept table.
NumericCharTable* vh_get_digit_table() {
  InvocationContext* context = vhctx();
  auto* kept = static_cast<NumericCharTable*>(context->numericCharTable);
  if (kept == nullptr) {
    kept = static_cast<NumericCharTable*>(vhgtmef(sizeof(NumericCharTable)));
    buildTable(kept);
    context->numericCharTable = kept;
  }
  auto* copy = static_cast<NumericCharTable*>(vhgtmef(sizeof(NumericCharTable)));
  std::memcpy(copy, kept, sizeof *copy);
  return copy;
}

void vh_scan_number_literal(const char* text, int32_t length, double* value, int32_t* status) {
  const char* end = text + length;
  const char* exponent = end;
  for (const char* p = length > 0 && text[0] == 'E' ? text : text + 1; p < end; ++p) {
    if (*p == 'E') {
      exponent = p;
      break;
    }
  }
  // The search stops at the exponent, so a '.' after 'E' is not taken as the decimal point;
  // without one, point is null. For "1.5E3", point is at index 1 and exponent at 3.
  const char* point = static_cast<const char*>(
      std::memchr(text, '.', static_cast<size_t>(exponent - text)));
  int32_t exact = 0;
  int32_t overflow = 0;
  vh_read_digit_string(text, point, exponent, end, 1.0, value, &exact, &overflow);
  *status = overflow != 0 ? 74 : 42;
}

// "-12.34" gives 2 and 2. Whatever stands between the two digit runs is skipped, and everything
// from the first fraction digit on is counted without a check.
void vh_count_number_digits(const char* text, int32_t length, int32_t* integerDigits,
                            int32_t* fractionDigits) {
  int32_t i = 0;
  while (i < length && text[i] == ' ') ++i;
  if (i < length && (text[i] == '+' || text[i] == '-')) ++i;
  int32_t start = i;
  while (i < length && isDigit(text[i])) ++i;
  *integerDigits = i - start;
  while (i < length && !isDigit(text[i])) ++i;
  *fractionDigits = length - i;
}

int vh_bits_from_text(const char* text, int32_t textLength, unsigned char* target,
                      int32_t bitLength) {
  // Every bit within the bit length takes its character, or 0 past the end of the text; the bits
  // of the last byte beyond the bit length keep their values.
  for (int32_t i = 0; i < bitLength; ++i) {
    // Bit 9 is in target[1] under mask 0x40, since bits are numbered from the most significant.
    const auto mask = static_cast<unsigned char>(0x80u >> (i % 8));
    if (i < textLength && text[i] == '1') {
      target[i / 8] |= mask;
    } else {
      target[i / 8] &= static_cast<unsigned char>(~mask);
    }
  }
  return 42;
}

int vh_canonical_character(const char* value, int32_t length, const void* attributes, char*,
                           const char** text, int32_t* textLength) {
  const int32_t width = paddingWidth(attributes);
  // A value of padding only finishes with start equal to end, so its text has length 0.
  int32_t start = 0;
  // An incomplete last unit is cut off: 7 bytes at width 2 are read as 6.
  int32_t end = length - length % width;
  while (start + width <= end && isPadding(value + start, width, attributes)) start += width;
  while (end - width >= start && isPadding(value + end - width, width, attributes)) end -= width;
  *text = value + start;
  *textLength = end - start;
  return 42;
}

// "-007" becomes "-7" in work, while "-7" is returned in place. When no character is left, as for
// "-00" or an empty value, the text is a constant "0" outside both value and work, and the sign is
// lost.
int vh_canonical_separate_sign(const char* value, int32_t length, char* work, const char** text,
                               int32_t* textLength) {
  int32_t i = 0;
  bool negative = false;
  if (length > 0 && (value[0] == ' ' || value[0] == '+' || value[0] == '-')) {
    negative = value[0] == '-';
    i = 1;
  }
  while (i < length && value[i] == '0') ++i;
  if (i == length) {
    *text = "0";
    *textLength = 1;
    return 42;
  }
  placeText(value, value + i, length - i, "-", negative ? 1 : 0, work, text, textLength);
  return 42;
}

// Trims from both ends. "-0012.50" is cut to "12.5", and since '-' does not stand right before it,
// "-12.5" is built in work; "0.50" gives "0.5" in place.
int vh_canonical_edited_numeric(const char* value, int32_t length, char* work, const char** text,
                                int32_t* textLength) {
  const LocaleConventions* conventions = vhlocale_conventions();
  const char point = conventions != nullptr && conventions->decimalPointLength > 0
                         ? conventions->decimalPoint[0]
                         : '.';
  const char* separator = conventions != nullptr ? conventions->thousandsSeparator : nullptr;
  const int32_t separatorLength = separator != nullptr ? conventions->thousandsSeparatorLength : 0;
  int32_t i = 0;
  while (i < length && value[i] == ' ') ++i;
  while (i < length && flagged(value[i])) ++i;
  bool negative = false;
  if (i < length && (value[i] == '+' || value[i] == '-')) negative = value[i++] == '-';
  // Zeros and separators are dropped in any mixture, so with ',' as separator "0,001" is reduced
  // to "1". A separator after the first significant digit stays in the text.
  while (i < length) {
    if (value[i] == '0') {
      ++i;
    } else if (separatorLength > 0 && i + separatorLength <= length &&
               std::memcmp(value + i, separator, static_cast<size_t>(separatorLength)) == 0) {
      i += separatorLength;
    } else {
      break;
    }
  }
  int32_t end = length;
  const char* pointAt = static_cast<const char*>(
      std::memchr(value + i, point, static_cast<size_t>(length - i)));
  // Trailing zeros are cut only after a decimal character: "100" keeps them, "1.00" ends as "1".
  if (pointAt != nullptr) {
    const int32_t pointIndex = static_cast<int32_t>(pointAt - value);
    while (end > pointIndex + 1 && value[end - 1] == '0') --end;
    if (end == pointIndex + 1) end = pointIndex;
  }
  // Nothing is left for "0.00", "-0" or blanks; the sign is dropped here.
  if (end == i) {
    *text = "0";
    *textLength = 1;
    return 42;
  }
  const int32_t restLength = end - i;
  char prefix[2];
  int32_t prefixLength = 0;
  if (negative) prefix[prefixLength++] = '-';
  // The length test keeps the text no longer than the value: ".5" stays ".5", while "+.5" has room
  // and becomes "0.5".
  if (value[i] == point && prefixLength + restLength + 1 <= length) prefix[prefixLength++] = '0';
  placeText(value, value + i, restLength, prefix, prefixLength, work, text, textLength);
  return 42;
}

int vh_canonical_scientific(const char* value, int32_t length, char* work, const char** text,
                            int32_t* textLength) {
  const auto size = static_cast<size_t>(length);
  const char* letter = static_cast<const char*>(std::memchr(value, 'E', size));
  if (letter == nullptr) letter = static_cast<const char*>(std::memchr(value, 'e', size));
  if (letter == nullptr) return vh_canonical_edited_numeric(value, length, work, text, textLength);
  const int32_t mantissaLength = static_cast<int32_t>(letter - value);
  const int32_t exponentLength = length - mantissaLength - 1;
  // Each part is made canonical in work space of its own, then joined at the start of work.
  char mantissaWork[520];
  char exponentWork[520];
  // The 2 spare bytes cover the '-' and '0' that placeText may put before a part.
  if (mantissaLength + 2 > static_cast<int32_t>(sizeof mantissaWork) ||
      exponentLength + 2 > static_cast<int32_t>(sizeof exponentWork)) {
    vhinterr("VHCANSN", 1);
  }
  const char* mantissa = nullptr;
  int32_t mantissaText = 0;
  const char* exponent = nullptr;
  int32_t exponentText = 0;
  vh_canonical_edited_numeric(value, mantissaLength, mantissaWork, &mantissa, &mantissaText);
  vh_canonical_edited_numeric(letter + 1, exponentLength, exponentWork, &exponent, &exponentText);
  // "1.50E+00" gives "1.5" alone, the same text as "1.5".
  if (exponentText == 1 && exponent[0] == '0') {
    // The mantissa alone; a text made in local space moves to the caller's work.
    if (mantissa == mantissaWork) {
      std::memcpy(work, mantissa, static_cast<size_t>(mantissaText));
      mantissa = work;
    }
    *text = mantissa;
    *textLength = mantissaText;
    return 42;
  }
  // "1.50E+03" becomes "1.5E3". Writing to work cannot disturb the parts made in the local
  // buffers.
  std::memmove(work, mantissa, static_cast<size_t>(mantissaText));
  work[mantissaText] = *letter;
  std::memcpy(work + mantissaText + 1, exponent, static_cast<size_t>(exponentText));
  *text = work;
  *textLength = mantissaText + 1 + exponentText;
  return 42;
}
