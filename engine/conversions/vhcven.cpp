// Edited numeric conversions; see vhcven.h.
//
// Edited numeric texts are read under the process's locale conventions: the first character of
// the decimal-point text is the decimal character, the first of the thousands-separator text the
// grouping character. Work texts live in stack buffers; only a source of more than 512 bytes
// parsed into the exact decimal form takes a heap buffer.
#include "engine/conversions/vhcven.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>

#include "common/Generic/Utilities/LocaleConventions.h"
#include "common/ValueHandling/vhConvertDoubleFloatToEn.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhlocale.h"
#include "engine/conversions/vhcvfix.h"
#include "engine/conversions/vhcvfl.h"
#include "engine/conversions/vhcvsd.h"
#include "engine/conversions/vhdtypes.h"
#include "engine/definitions/vhnumtxt.h"
#include "engine/definitions/vhvalchk.h"
#include "engine/sort/vhchrtbl.h"

namespace {

const LocaleConventions* conventions() { return vhlocale_conventions(); }

// Without a locale text the point is the default '.', hence length 1.
int32_t pointLength() {
  const LocaleConventions* c = conventions();
  return c != nullptr && c->decimalPoint != nullptr ? c->decimalPointLength : 1;
}

char pointCharacter() {
  const LocaleConventions* c = conventions();
  return c != nullptr && c->decimalPoint != nullptr && c->decimalPointLength > 0
             ? c->decimalPoint[0]
             : '.';
}

// A length of 0 means that digits are not grouped; callers test it before they touch the separator
// text.
int32_t groupingLength() {
  const LocaleConventions* c = conventions();
  return c != nullptr && c->thousandsSeparator != nullptr ? c->thousandsSeparatorLength : 0;
}

}  // namespace

namespace {

constexpr int32_t kWorkSize = 512;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The grouping character, or 0 when the locale does not group digits.
char groupingCharacter() {
  // c is read only when groupingLength() is positive, which implies that both the conventions and
  // the separator text exist.
  const LocaleConventions* c = conventions();
  return groupingLength() > 0 ? c->thousandsSeparator[0] : 0;
}

int invalidText(const void* source, int32_t sourceLength, void* target, int32_t targetLength,
                int32_t targetCode, ConversionStatus* status) {
  vhdterrh(source, sourceLength, target, targetLength, targetCode, status);
  return vh_conversion_result(kConversionInvalid, status);
}

// Stores the low-order bytes first and drops those above length. A negative value in two's
// complement therefore narrows correctly as long as it is in range. length must not exceed 8, or
// the shift would reach the width of the value.
void enStoreLittleEndian(uint64_t value, void* target, int32_t length) {
  auto* out = static_cast<unsigned char*>(target);
  for (int32_t i = 0; i < length; ++i) out[i] = static_cast<unsigned char>(value >> (8 * i));
}

// The result of reading an edited numeric text as an integer: its magnitude (rounded half away
// from zero on the first fraction digit), its sign and what went wrong.
struct IntegerText {
  // Holds the absolute value; the callers apply the sign and check the range of their own target.
  uint64_t magnitude;
  bool negative;
  bool invalid;
  bool overflow;  // a non-zero fraction digit, or more than 64 bits
};

// An empty or blank text reads as a valid 0. For example "-12.5" gives magnitude 13, negative and
// overflow, while "12.0" gives 12 with no flag set. In "1.05" the first fraction digit is 0, so
// the magnitude stays 1, and the 5 then sets overflow.
IntegerText readIntegerText(const char* text, int32_t length) {
  IntegerText result{0, false, false, false};
  const char point = pointCharacter();
  const char grouping = groupingCharacter();
  int32_t i = 0;
  while (i < length && (text[i] == ' ' || text[i] == '\t')) ++i;
  if (i < length && (text[i] == '+' || text[i] == '-')) result.negative = text[i++] == '-';
  for (; i < length; ++i) {
    char c = text[i];
    if (isDigit(c)) {
      uint64_t next = 0;
      // Reading goes on after an overflow, so an invalid character further on in the integer part
      // is still found and reported as invalid.
      if (__builtin_mul_overflow(result.magnitude, uint64_t{10}, &next) ||
          __builtin_add_overflow(next, static_cast<uint64_t>(c - '0'), &next)) {
        result.overflow = true;
      }
      result.magnitude = next;
    } else if (grouping != 0 && c == grouping) {
      // Grouping characters are skipped wherever they stand in the integer part, without a check
      // of the group sizes. After the point they are invalid.
      continue;
    } else if (c == point) {
      // The first fraction digit rounds; a non-zero fraction digit ends the reading.
      bool first = true;
      for (++i; i < length; ++i) {
        char f = text[i];
        if (!isDigit(f)) {
          result.invalid = true;
          return result;
        }
        if (first && f >= '5') ++result.magnitude;
        first = false;
        if (f != '0') {
          result.overflow = true;
          return result;
        }
      }
      return result;
    } else {
      result.invalid = true;
      return result;
    }
  }
  return result;
}

// The parsed exact decimal form of a text, in a buffer of the text's length + 3 bytes.
struct ParsedText {
  // Layout of the parsed form: a byte that is 0 for a negative value, the integer digit count in
  // two bytes with the high byte first, then the integer and the fraction digits as characters.
  // For example -12.5 is 0, 0, 2, "125" with length 6, so the fraction count is 6 - 3 - 2 = 1.
  unsigned char local[kWorkSize + 3];
  std::unique_ptr<unsigned char[]> large;
  // Points into the object itself for short texts, so an object must stay where it was
  // constructed; a move would leave xen on the old buffer.
  unsigned char* xen = local;
  int32_t length = 0;
  bool valid = false;

  ParsedText(const char* text, int32_t textLength) {
    if (textLength > kWorkSize) {
      large.reset(new unsigned char[static_cast<size_t>(textLength) + 3]);
      xen = large.get();
    }
    int32_t scale = 0;
    // A result of '*' marks a readable number. The accessors below have a meaning only when valid
    // is true.
    valid = vh_parse_number_text(text, textLength, xen, &scale, conventions(), &length, 1, 0) ==
            '*';
  }
  bool negative() const { return xen[0] == 0; }
  int32_t integerCount() const { return (xen[1] << 8) | xen[2]; }
  const char* digits() const { return reinterpret_cast<const char*>(xen + 3); }
  int32_t fractionCount() const { return length - 3 - integerCount(); }
};

// Adds one in the last of count digits; true when the carry left them all.
bool incrementDigits(char* digits, int32_t count) {
  // Works from the right: "199" becomes "200" and gives false, "99" becomes "00" and gives true.
  // With a count of 0 the result is true, so a caller sees a carry even when there are no digits
  // to hold it.
  for (int32_t i = count - 1; i >= 0; --i) {
    if (digits[i] == '9') {
      digits[i] = '0';
      continue;
    }
    ++digits[i];
    return false;
  }
  return true;
}

// Writes the digits of the first datetime component that holds a digit into digits (at most 14)
// and returns their count (0 when no component has a digit).
int32_t datetimeNumber(const void* source, int32_t sourceLength, char* digits) {
  // End offsets of the components in the 14-byte form: the first has 4 characters, the others 2. A
  // shorter source cuts the components at its end.
  static const int32_t kComponentEnd[6] = {4, 6, 8, 10, 12, 14};
  const auto* form = static_cast<const char*>(source);
  const int32_t length = sourceLength < 14 ? sourceLength : 14;
  int32_t start = 0;
  for (int32_t component = 0; component < 6; ++component) {
    int32_t end = kComponentEnd[component] < length ? kComponentEnd[component] : length;
    int32_t i = start;
    while (i < end && !isDigit(form[i])) ++i;
    if (i < end) {
      // Only the first run of digits in the component is taken. A source of four blanks and "05"
      // gives "05" from the second component.
      int32_t count = 0;
      while (i < end && isDigit(form[i])) digits[count++] = form[i++];
      return count;
    }
    start = end;
  }
  return 0;
}

// Fits a re-edited text into n characters: sign, integer part (with its grouping characters) and
// fraction. Returns 42, or 561 when significant digits had to go.
int vh_fit_edited_numeric(bool negative, const char* rest, int32_t restLength, char* out,
                          int32_t n) {
  const char point = pointCharacter();
  const char grouping = groupingCharacter();
  char text[kWorkSize + 2];
  int32_t length = restLength < kWorkSize ? restLength : kWorkSize;
  std::memcpy(text, rest, static_cast<size_t>(length));
  int32_t pointAt = -1;
  for (int32_t i = 0; i < length; ++i) {
    if (text[i] == point) {
      pointAt = i;
      break;
    }
  }
  // The sign is set aside from the start, so every length below is compared with the room left for
  // digits, point and grouping characters.
  const int32_t signRoom = negative ? 1 : 0;
  const int32_t room = n - signRoom;
  // Trailing fraction zeros first, the point with them when no digit is left after it.
  if (pointAt >= 0) {
    while (length > room && length > pointAt + 1 && text[length - 1] == '0') --length;
    // The point itself goes only when the text is still too long; otherwise the normalising step
    // at the end removes it.
    if (length == pointAt + 1 && length > room) length = pointAt;
  }
  int code = kConversionSuccess;
  char dropped = '0';
  if (length > room) {
    code = kConversionEditedOverflow;
    // The fraction is cut only if the point and at least one digit after it still fit. For example
    // "123.456" with room 5 keeps "123.4", and the dropped '5' rounds it to "123.5". With room 4
    // the whole fraction goes, its first digit '4' does not round, and "123" is left.
    if (pointAt >= 0 && pointAt + 2 <= room) {
      dropped = text[room];
      length = room;
    } else {
      if (pointAt >= 0) {
        dropped = pointAt + 1 < length ? text[pointAt + 1] : '0';
        length = pointAt;
      }
      if (length > room) {
        // High-order characters go, with the zeros and grouping characters that would lead.
        int32_t from = length - room;
        while (from < length && (text[from] == '0' || text[from] == grouping)) ++from;
        // For example "12,034" with room 3 loses "12," and then the leading zero, leaving "34".
        // Without a fraction, dropped is still '0' here, so losing high-order digits does not
        // round.
        std::memmove(text, text + from, static_cast<size_t>(length - from));
        length -= from;
      }
    }
  }
  if (code != kConversionSuccess && dropped > '4') {
    // Counted again because the cut above may have shortened or removed the fraction.
    int32_t fractionDigits = 0;
    for (int32_t i = 0; i < length; ++i) {
      if (text[i] == point) fractionDigits = length - i - 1;
    }
    int32_t carry = 0;
    roundUpDigitText(text, &length, 0, 1, &carry, &fractionDigits);
    // A carry out of the first digit needs a new leading 1, so the text moves one place to the
    // right.
    if (carry != 0) {
      std::memmove(text + 1, text, static_cast<size_t>(length));
      text[0] = '1';
      ++length;
      if (length > room) length = 0;  // no room for the new digit: the value shows as 0
    }
  }
  // Normalised: trailing fraction zeros and a bare point dropped, a zero shows as one '0'.
  int32_t pointNow = -1;
  // The point is looked up afresh because cutting, rounding and shifting may have moved or removed
  // it.
  for (int32_t i = 0; i < length; ++i) {
    if (text[i] == point) pointNow = i;
  }
  if (pointNow >= 0) {
    while (length > pointNow + 1 && text[length - 1] == '0') --length;
    if (length == pointNow + 1) length = pointNow;
  }
  bool zero = true;
  // Only the digits 1 to 9 count, so points and grouping characters do not make a value non-zero.
  // A zero returns below before the sign is written and thus never shows a '-'.
  for (int32_t i = 0; i < length && zero; ++i) zero = !(text[i] >= '1' && text[i] <= '9');
  std::memset(out, ' ', static_cast<size_t>(n));
  if (zero) {
    out[n - 1] = '0';
    return code;
  }
  std::memcpy(out + n - length, text, static_cast<size_t>(length));
  // The text is at most room characters long, so a position for the sign is left before it.
  if (negative) out[n - length - 1] = '-';
  return code;
}

}  // namespace

// Keeps the digits and grouping characters as written, removes leading zeros and aligns the rest
// to the right. For example "-0012.50" into 8 bytes gives "  -12.50". Only a text that does not
// fit goes to vh_fit_edited_numeric, which shortens and rounds it.
int vhcenen(const void* source, int32_t sourceLength, void* target, int32_t targetLength,
            ConversionStatus* status) {
  const auto* text = static_cast<const char*>(source);
  char* out = static_cast<char*>(target);
  const unsigned char* blank = vh_get_char_table();
  const char point = pointCharacter();
  int32_t i = 0;
  while (i < sourceLength && blank[static_cast<unsigned char>(text[i])] != 0) ++i;
  if (i == sourceLength) {
    // Conversion setting 2: a blank source gives blanks and a final '0'.
    std::memset(out, ' ', static_cast<size_t>(targetLength));
    out[targetLength - 1] = '0';
    return kConversionSuccess;
  }
  // A length of 0 means that no number starts at the first character that is not blank.
  if (vh_numeric_text_length(text + i, sourceLength - i, conventions()) == 0) {
    return invalidText(source, sourceLength, target, targetLength, kTypeEditedNumeric, status);
  }
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
  const int32_t separatorLength = groupingLength();
  const char* separator = separatorLength > 0 ? conventions()->thousandsSeparator : nullptr;
  // Removes zeros and separators in any mixture, so "0,012" leaves "12". The separator is compared
  // as a whole because it may be longer than one character.
  while (i < sourceLength) {
    if (text[i] == '0') {
      ++i;
    } else if (separatorLength > 0 && i + separatorLength <= sourceLength &&
               std::memcmp(text + i, separator, static_cast<size_t>(separatorLength)) == 0) {
      i += separatorLength;
    } else {
      break;
    }
  }
  const char* rest = text + i;
  int32_t restLength = sourceLength - i;
  // This also covers a rest that is empty after the leading zeros. The early return for zero is
  // what guarantees that rest[0] exists below.
  bool zero = true;
  for (int32_t k = 0; k < restLength && zero; ++k) zero = !(rest[k] >= '1' && rest[k] <= '9');
  const int32_t n = targetLength;
  if (zero) {
    std::memset(out, ' ', static_cast<size_t>(n));
    out[n - 1] = '0';
    return kConversionSuccess;
  }
  const bool startsWithPoint = rest[0] == point;
  // A negative value needs one position more than its digits, so an exact fit is accepted only for
  // a positive one.
  if (restLength < n || (!negative && restLength == n)) {
    std::memset(out, ' ', static_cast<size_t>(n));
    std::memcpy(out + n - restLength, rest, static_cast<size_t>(restLength));
    int32_t free = n - restLength;
    // A text that starts with the point gets a zero before it if there is room: ".5" into 4 bytes
    // gives " 0.5", or "-0.5" when negative. With a single free position the sign comes before the
    // zero, so a negative value in 3 bytes is "-.5".
    if (startsWithPoint && free >= 2) {
      out[free - 1] = '0';
      if (negative) out[free - 2] = '-';
    } else if (startsWithPoint && free == 1) {
      out[0] = negative ? '-' : '0';
    } else if (negative) {
      out[free - 1] = '-';
    }
    return kConversionSuccess;
  }
  int code = vh_fit_edited_numeric(negative, rest, restLength, out, n);
  return vh_conversion_result(code, status);
}

// Works from the parsed form, so grouping and point are already gone. For example "-12.5" into 5
// bytes places "0012", rounds it to "0013" and returns "-0013" with the decimal overflow code,
// because a fraction was lost.
int vh_convert_en_to_separate_sign(const void* source, int32_t sourceLength, void* target,
                                   int32_t targetLength, ConversionStatus* status) {
  ParsedText parsed(static_cast<const char*>(source), sourceLength);
  if (!parsed.valid) {
    return invalidText(source, sourceLength, target, targetLength, kTypeLeadingSeparate, status);
  }
  char* out = static_cast<char*>(target);
  const int32_t positions = targetLength - 1;
  const int32_t k = parsed.integerCount();
  const int32_t fraction = parsed.fractionCount();
  int code = kConversionSuccess;
  // One target byte is the sign, so k integer digits fit when k is below the target length.
  if (k < targetLength) {
    std::memset(out + 1, '0', static_cast<size_t>(positions - k));
    std::memcpy(out + 1 + positions - k, parsed.digits(), static_cast<size_t>(k));
    if (fraction > 0) {
      code = kConversionDecimalOverflow;
      // A carry out of all positions leaves zeros; the overflow code is already set by then.
      if (parsed.digits()[k] > '4') incrementDigits(out + 1, positions);
    }
  } else {
    // Too many integer digits: the low-order ones are kept and the fraction is not looked at, so
    // nothing is rounded.
    std::memcpy(out + 1, parsed.digits() + k - positions, static_cast<size_t>(positions));
    code = kConversionDecimalOverflow;
  }
  bool zero = true;
  for (int32_t i = 1; i < targetLength && zero; ++i) zero = out[i] == '0';
  // Decided after rounding and cutting, so a result whose digits are all zero has '+'.
  out[0] = parsed.negative() && !zero ? '-' : '+';
  return vh_conversion_result(code, status);
}

// Converts into a work text one byte longer than the target and then leaves out the sign. The
// digits of a negative value are still delivered: "-12" into 4 bytes gives "0012" with the
// negative-unsigned code.
int vh_convert_en_to_unsigned_decimal(const void* source, int32_t sourceLength, void* target,
                                      int32_t targetLength, ConversionStatus* status) {
  char local[kWorkSize + 1];
  std::unique_ptr<char[]> large;
  char* work = local;
  if (targetLength + 1 > static_cast<int32_t>(sizeof local)) {
    large.reset(new char[static_cast<size_t>(targetLength) + 1]);
    work = large.get();
  }
  // The private status keeps the first step from reporting through the caller's status; the final
  // code is reported once, at the end.
  ConversionStatus inner = vh_private_conversion_status();
  int code = vh_convert_en_to_separate_sign(source, sourceLength, work, targetLength + 1, &inner);
  std::memcpy(target, work + 1, static_cast<size_t>(targetLength));
  if (status != nullptr) status->position = inner.position;
  // The sign is reported only when nothing else went wrong, so lost digits take precedence.
  if (code == kConversionSuccess && work[0] == '-') code = kConversionNegativeUnsigned;
  return vh_conversion_result(code, status);
}

int vh_convert_en_to_signed_integer(const void* source, int32_t sourceLength, void* target,
                                    int32_t targetLength, ConversionStatus* status) {
  // The length is checked before it is used as a shift count below.
  if (targetLength < 1 || targetLength > 8) vhinterr("VHCENSI", 1);
  IntegerText read = readIntegerText(static_cast<const char*>(source), sourceLength);
  if (read.invalid) {
    return invalidText(source, sourceLength, target, targetLength, kTypeSignedInteger, status);
  }
  // The first magnitude that does not fit as a positive value. For 1 byte it is 128: 127 and -128
  // are accepted, 128 and -129 overflow.
  const uint64_t limit = uint64_t{1} << (8 * targetLength - 1);
  bool overflow = read.overflow ||
                  (read.negative ? read.magnitude > limit : read.magnitude >= limit);
  // Negating in unsigned arithmetic is defined for every magnitude, including 2 to the power 63,
  // which has no positive signed form.
  uint64_t value = read.negative ? ~read.magnitude + 1 : read.magnitude;
  // Stored before the code is returned, so the target receives the low-order bytes even on
  // overflow.
  enStoreLittleEndian(value, target, targetLength);
  return overflow ? vh_conversion_result(kConversionIntegerOverflow, status) : kConversionSuccess;
}

int vh_convert_en_to_unsigned_integer(const void* source, int32_t sourceLength, void* target,
                                      int32_t targetLength, ConversionStatus* status) {
  if (targetLength < 1 || targetLength > 8) vhinterr("VHCENUI", 1);
  IntegerText read = readIntegerText(static_cast<const char*>(source), sourceLength);
  if (read.invalid) {
    return invalidText(source, sourceLength, target, targetLength, kTypeUnsignedInteger, status);
  }
  // The range test is left out for 8 bytes: a shift by 64 is undefined, and readIntegerText has
  // already flagged anything longer.
  bool overflow = read.overflow ||
                  (targetLength < 8 && (read.magnitude >> (8 * targetLength)) != 0);
  enStoreLittleEndian(read.magnitude, target, targetLength);
  if (overflow) return vh_conversion_result(kConversionIntegerOverflow, status);
  // A negative zero is accepted as 0. For another negative value the magnitude stays in the
  // target, for example 5 for "-5", and overflow is reported before the sign.
  if (read.negative && read.magnitude != 0) {
    return vh_conversion_result(kConversionNegativeUnsigned, status);
  }
  return kConversionSuccess;
}

// Goes through an 8-byte double, so the result has no more precision than a double carries.
int vh_convert_en_to_scientific(const void* source, int32_t sourceLength, void* target,
                                int32_t targetLength, ConversionStatus* status) {
  double value = 0;
  ConversionStatus inner = vh_private_conversion_status();
  int first = vhcenfl(source, sourceLength, &value, 8, &inner);
  int second = vhcfsn(&value, 8, target, targetLength, &inner);
  return vh_conversion_compose(first, second, inner, status);
}

// Serves the targets that vh_sign_decimal_convert can reach from the leading separate sign form.
// The work text has room for every source character and a sign, up to 512 bytes in all. Both steps
// run, and their two codes are composed into one result.
int vh_convert_en_via_separate_sign(int32_t targetCode, const void* source, int32_t sourceLength,
                                    void* target, int32_t targetLength, ConversionStatus* status) {
  char work[kWorkSize];
  const int32_t length = sourceLength + 1 < kWorkSize ? sourceLength + 1 : kWorkSize;
  ConversionStatus inner = vh_private_conversion_status();
  int first = vh_convert_en_to_separate_sign(source, sourceLength, work, length, &inner);
  int second = vh_sign_decimal_convert(kTypeLeadingSeparate, targetCode, work, length, target,
                                       targetLength, &inner);
  return vh_conversion_compose(first, second, inner, status);
}

// Treats the digits of one datetime component as an edited numeric text and hands them to the
// regular converter for that length. A form without digits converts as "0", not as an error.
int vh_convert_datetime_to_number(int32_t targetCode, const void* source, int32_t sourceLength,
                                  void* target, int32_t targetLength, ConversionStatus* status) {
  char digits[14];
  int32_t count = datetimeNumber(source, sourceLength, digits);
  if (count == 0) {
    digits[0] = '0';
    count = 1;
  }
  // The routine is looked up with the number of digits found, not with the source length, and must
  // be called with that same count.
  ConversionRoutine routine = vhcvfix(kTypeEditedNumeric, count, targetCode, targetLength);
  if (routine == nullptr) vhinterr("VHCDTNUM", 1);
  return routine(digits, count, target, targetLength, status);
}

// The text points into work, past the leading zeros. The last digit is kept, so "05" gives "5" and
// "0000" gives "0".
int vh_datetime_digits(const void* source, int32_t sourceLength, char* work, int32_t* scale,
                       char** text, int32_t* textLength, ConversionStatus*) {
  int32_t count = datetimeNumber(source, sourceLength, work);
  int32_t start = 0;
  while (start < count - 1 && work[start] == '0') ++start;
  if (count == 0) {
    work[0] = '0';
    count = 1;
  }
  *scale = 0;
  *text = work + start;
  *textLength = count - start;
  return kConversionSuccess;
}

// Gathers the digits into a text with '.' as its point and lets from_chars round it, keeping the
// sign apart until the end. After the leading blanks and the sign only digits and one point are
// accepted; grouping characters and trailing blanks give the invalid code. An empty text gives 0.
int vhcenfl(const void* source, int32_t sourceLength, void* target, int32_t targetLength,
            ConversionStatus* status) {
  if (targetLength != 4 && targetLength != 8) vhinterr("VHCENFL", 1);
  const auto* text = static_cast<const char*>(source);
  const char point = pointCharacter();
  int32_t i = 0;
  while (i < sourceLength && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < sourceLength && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // The digits are gathered into a plain "int.frac" text that the exact reader takes.
  char work[1024];
  int32_t used = 0;
  int32_t fraction = 0;
  int32_t pendingZeros = 0;
  bool inFraction = false;
  bool significant = false;
  for (; i < sourceLength; ++i) {
    char c = text[i];
    if (c >= '0' && c <= '9') {
      if (!inFraction) {
        // Leading zeros are not stored, so work stays empty until a significant digit or the point
        // arrives.
        if (c == '0' && !significant) continue;
        significant = true;
        // Dropping digits beyond 900 does not change the outcome: a number with that many integer
        // digits is far above the range of a double.
        if (used < 900) work[used++] = c;
      } else if (c == '0') {
        ++pendingZeros;  // trailing fraction zeros are ignored
      } else {
        // Zeros are written only once a later non-zero digit proves them significant. For "1.050"
        // one zero is held back, then "05" is written and counted as two fraction digits; the last
        // zero is never written.
        for (; pendingZeros > 0; --pendingZeros) {
          if (used < 1000) work[used++] = '0';
          ++fraction;
        }
        if (used < 1000) work[used++] = c;
        ++fraction;
      }
    } else if (c == point && !inFraction) {
      inFraction = true;
      // The leading '0' makes ".5" readable as "0.5". It also marks a text without significant
      // integer digits, which the range check below reads from work[0].
      if (used == 0) work[used++] = '0';
      work[used++] = '.';
    } else {
      vhdterrh(source, sourceLength, target, targetLength,
               targetLength == 4 ? kTypeFloat : kTypeDouble, status);
      return vh_conversion_result(kConversionInvalid, status);
    }
  }
  // Reports the number of fraction digits without trailing zeros, whether or not the value turns
  // out to be in range.
  if (status != nullptr) status->position = fraction;
  double value = 0;
  bool outOfRange = false;
  if (used > 0) {
    // from_chars expects '.' in any locale and leaves value unchanged when the number is out of
    // range, so the replacement value has to be set below.
    outOfRange = std::from_chars(work, work + used, value).ec == std::errc::result_out_of_range;
  }
  int code = kConversionSuccess;
  if (outOfRange) {
    // Integer digits make it too large, a fraction alone too small.
    value = work[0] != '0' ? HUGE_VAL : 0;
    code = work[0] != '0' ? kConversionFloatOverflow : kConversionUnderflow;
  } else if (std::isinf(value)) {
    code = kConversionFloatOverflow;
  } else if (value != 0 && value < DBL_MIN) {
    // value has no sign yet, so one comparison catches both signs. Numbers below the smallest
    // normal double become zero.
    value = 0;
    code = kConversionUnderflow;
  }
  // The test for zero prevents a negative zero.
  if (negative && value != 0) value = -value;
  if (targetLength == 8) {
    std::memcpy(target, &value, 8);
    // An 8-byte overflow is delivered as infinity with its sign, while the 4-byte path below
    // stores the largest finite float instead.
    return vh_conversion_result(code, status);
  }
  double magnitude = std::fabs(value);
  // A value that is fine as a double may still be too large for a float, so the range is checked
  // again before the cast.
  if (code == kConversionFloatOverflow || magnitude > 3.4028234663852886e38) {
    float largest = negative ? -3.4028235e38f : 3.4028235e38f;
    std::memcpy(target, &largest, 4);
    return vh_conversion_result(kConversionFloatOverflow, status);
  }
  if (code == kConversionUnderflow || (magnitude > 0 && magnitude < 1.1754943508222875e-38)) {
    return vh_conversion_result(kConversionUnderflow, status);
  }
  auto single = static_cast<float>(value);
  std::memcpy(target, &single, 4);
  return vh_conversion_result(code, status);
}

void vhflenln() { vhinterr("VHFLENLN", 1); }

// Gives the room that the edited text of a value of this type and length may need. The
// floating-point lengths depend on the locale through the point text.
int32_t vhenlen(int32_t code, int32_t length) {
  // Digits of the lowest value plus the sign, without grouping: 4 bytes reach -2147483648, which
  // takes 11 characters.
  static const int32_t kSigned[8] = {4, 6, 8, 11, 13, 16, 18, 20};
  // Digits of the highest value plus one position for a sign: 4 bytes reach 4294967295, 10 digits
  // and so 11.
  static const int32_t kUnsigned[8] = {4, 6, 9, 11, 14, 16, 18, 21};
  switch (code) {
    case 1: case 2: case 4: case 16: return length;
    case 3: case 5: case 7: case 18: return length + 1;
    case 6: return 2 * length;
    case 8:
    case 9:
      // The tables hold lengths 1 to 8, so this check must come before the lookup.
      if (length < 1 || length > 8) vhinterr("VHENLEN", 1);
      return code == 8 ? kSigned[length - 1] : kUnsigned[length - 1];
    case 10:
      if (length != 4) vhflenln();
      return pointLength() + 45;
    case 11: case 22: return 326 + pointLength() + 1;
    case 15: return 4;
    case 17: vhinterr("VHAFENLN", 1);
    case 20: return 0;
    default: vhinterr("VHENLEN", 2);
  }
}

int32_t vh_edited_length(int32_t integerDigits, int32_t fractionDigits) {
  // One separator for each full group of three after the first digit, plus one position for the
  // sign. With single-character separators, 7 integer and 2 fraction digits take 7 + 2 + 1 + 2 + 1
  // = 13, as in "-1,234,567.89". For 0 integer digits the division truncates to 0, leaving only
  // the sign position.
  int32_t length = integerDigits + ((integerDigits - 1) / 3) * groupingLength() + 1;
  if (fractionDigits > 0) length += fractionDigits + pointLength();
  return length;
}

// Splits the text into integer and fraction digits, rounds them to fractionDigits and lays them
// out from right to left in a local field, which is then copied or shortened into the target. For
// example "1234.567" with 6 integer and 2 fraction digits and grouping gives "1,234.57".
int vhconsen(const char* text, int32_t textLength, char* target, int32_t targetLength,
             int32_t integerDigits, int32_t fractionDigits, int grouping) {
  if (integerDigits < 0 || fractionDigits < 0) vhinterr("VHCONSEN", 1);
  const LocaleConventions* c = conventions();
  const char* point = c != nullptr && c->decimalPoint != nullptr ? c->decimalPoint : ".";
  const int32_t pointLen = pointLength();
  const char* separator = groupingLength() > 0 ? c->thousandsSeparator : "";
  const int32_t separatorLength = grouping != 0 ? groupingLength() : 0;
  const int32_t k = integerDigits;
  const int32_t f = fractionDigits;
  // Integer and fraction digits of the text.
  int32_t i = 0;
  while (i < textLength && text[i] == ' ') ++i;
  bool negative = false;
  if (i < textLength && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  while (i < textLength && text[i] == '0') ++i;
  const int32_t integerStart = i;
  while (i < textLength && isDigit(text[i])) ++i;
  int32_t integerCount = i - integerStart;
  // Steps over the point by its length without comparing it, so the text must already be a plain
  // number in this locale. The next line limits the start for a text without a fraction.
  i += pointLen;
  const int32_t fractionStart = i < textLength ? i : textLength;
  int32_t fractionEnd = textLength;
  while (fractionEnd > fractionStart && text[fractionEnd - 1] == '0') --fractionEnd;
  char digits[kWorkSize + 2];
  int code = kConversionSuccess;
  const char* integer = text + integerStart;
  // Only the low-order k digits are kept: "12345" with k = 3 becomes "345" with the edited
  // overflow code.
  if (integerCount > k) {
    code = kConversionEditedOverflow;
    integer += integerCount - k;
    integerCount = k;
  }
  // Checked before the copy, because the digits buffer holds the spare position and the digits but
  // no more.
  if (integerCount + f + 1 > kWorkSize) vhinterr("VHCONSEN", 2);
  // digits: one spare position, the integer digits, the fraction digits (f of them).
  char* intDigits = digits + 1;
  std::memcpy(intDigits, integer, static_cast<size_t>(integerCount));
  char* fraction = intDigits + integerCount;
  const int32_t fractionCount = fractionEnd - fractionStart;
  for (int32_t d = 0; d < f; ++d) fraction[d] = d < fractionCount ? text[fractionStart + d] : '0';
  // Integer and fraction digits lie side by side, so a carry runs from one into the other. With k
  // = 2 and f = 1, "9.96" holds "99", which becomes "00"; the spare position takes the 1, and the
  // result is "10.0". Without a free integer position the zeros stay and overflow is reported.
  if (fractionCount > f && text[fractionStart + f] > '4') {
    if (incrementDigits(intDigits, integerCount + f)) {
      if (integerCount < k) {
        --intDigits;
        intDigits[0] = '1';
        ++integerCount;
      } else {
        code = kConversionEditedOverflow;
      }
    }
  }
  // Taken after rounding: "-0.004" with two fraction digits shows as zero and gets no sign.
  bool significant = false;
  for (int32_t d = 0; d < integerCount + f; ++d) significant = significant || intDigits[d] != '0';
  // The field: integer part with grouping, point and fraction, right-aligned after blanks.
  const int32_t needed = vh_edited_length(k, 0) + f + (f > 0 ? pointLen : 0);
  char field[2 * kWorkSize + 16];
  if (needed > static_cast<int32_t>(sizeof field)) vhinterr("VHCONSEN", 2);
  std::memset(field, ' ', static_cast<size_t>(needed));
  int32_t at = needed;
  if (f > 0) {
    at -= f;
    std::memcpy(field + at, intDigits + integerCount, static_cast<size_t>(f));
    at -= pointLen;
    std::memcpy(field + at, point, static_cast<size_t>(pointLen));
  }
  // An empty integer part shows as "0" unless no integer digits were asked for; with k = 0 the
  // field starts at the point.
  if (integerCount == 0 && k > 0) {
    field[--at] = '0';
  }
  for (int32_t d = 0; d < integerCount; ++d) {
    // Counting from the right, a separator goes in before every third digit, and never in front of
    // the first one.
    if (d > 0 && d % 3 == 0 && separatorLength > 0) {
      at -= separatorLength;
      std::memcpy(field + at, separator, static_cast<size_t>(separatorLength));
    }
    field[--at] = intDigits[integerCount - 1 - d];
  }
  // Digits cut at the front can leave zeros that would now lead: "1023" with k = 3 keeps "023" and
  // shows "23".
  if (code == kConversionEditedOverflow) {
    // Leading zeros of the integer part become blanks.
    for (int32_t p = at; p < needed && (field[p] == '0' || field[p] == separator[0]); ++p) {
      field[p] = ' ';
    }
  }
  int32_t first = at;
  while (first < needed && field[first] == ' ') ++first;
  if (first > 0) field[first - 1] = negative && significant ? '-' : ' ';
  // The field is laid out for the widest value (every integer digit and a sign); a value that
  // needs fewer positions still fits a shorter target as it is written, zero included.
  const int32_t start = first > 0 && field[first - 1] == '-' ? first - 1 : first;
  const int32_t written = needed - start;
  if (targetLength >= written) {
    std::memset(target, ' ', static_cast<size_t>(targetLength - written));
    std::memcpy(target + targetLength - written, field + start, static_cast<size_t>(written));
    return vh_conversion_result(code, nullptr);
  }
  // The field is too long for the target, so vhcenen drops fraction digits first and high-order
  // digits last. An overflow found earlier takes precedence over its code.
  ConversionStatus inner = vh_private_conversion_status();
  int fitted = vhcenen(field, needed, target, targetLength, &inner);
  return vh_conversion_result(code != kConversionSuccess ? code : fitted, nullptr);
}

// Writes the exact decimal form (the layout held by ParsedText) from right to left. The result is
// 1 if digits or characters were lost, else 0. For example 0, 0, 2, "125" with both counts -1
// gives " -12.5" in 6 bytes.
int vhextoen(const void* value, int32_t valueLength, char* target, int32_t targetLength,
             int32_t integerDigits, int32_t fractionDigits, const LocaleConventions* locale,
             char delimiter) {
  if (value == nullptr) vhinterr("VHEXTOEN", 1);
  if (valueLength < 3) vhinterr("VHEXTOEN", 2);
  if (target == nullptr) vhinterr("VHEXTOEN", 3);
  const auto* x = static_cast<const unsigned char*>(value);
  const int32_t ownInteger = (x[1] << 8) | x[2];
  const int32_t ownFraction = valueLength - 3 - ownInteger;
  int32_t k = integerDigits;
  int32_t f = fractionDigits;
  // A count of -1 takes the value's own digits, with at least one integer digit so that a pure
  // fraction shows a zero before the point.
  if (k == -1) k = ownInteger > 1 ? ownInteger : 1;
  if (f == -1) f = ownFraction;
  if (k < 0) vhinterr("VHEXTOEN", 4);
  if (f < 0) vhinterr("VHEXTOEN", 5);
  const char* point = locale != nullptr && locale->decimalPoint != nullptr ? locale->decimalPoint
                                                                           : ".";
  const int32_t pointLen = locale != nullptr && locale->decimalPoint != nullptr
                               ? locale->decimalPointLength
                               : 1;
  const char* digitsIn = reinterpret_cast<const char*>(x + 3);
  // Digits: a spare position, the integer digits, f fraction digits, rounded half up.
  char local[kWorkSize + 2];
  std::unique_ptr<char[]> large;
  char* work = local;
  // The heap buffer is needed only for long values; the size covers the spare position that a
  // carry may use.
  if (ownInteger + f + 2 > kWorkSize) {
    large.reset(new char[static_cast<size_t>(ownInteger + f + 2)]);
    work = large.get();
  }
  char* digits = work + 1;
  std::memcpy(digits, digitsIn, static_cast<size_t>(ownInteger));
  for (int32_t d = 0; d < f; ++d) {
    digits[ownInteger + d] = d < ownFraction ? digitsIn[ownInteger + d] : '0';
  }
  int32_t integerCount = ownInteger;
  int result = 0;
  if (ownFraction > f && digitsIn[ownInteger + f] > '4') {
    if (incrementDigits(digits, integerCount + f)) {
      --digits;
      digits[0] = '1';
      ++integerCount;
    }
  }
  // Tested after rounding, since the carry may have added a digit: 9.5 with k = 1 and f = 0
  // becomes "10", keeps "0" and returns 1.
  if (integerCount > k) {
    result = 1;
    digits += integerCount - k;
    integerCount = k;
  }
  bool significant = false;
  for (int32_t d = 0; d < integerCount + f; ++d) significant = significant || digits[d] != '0';
  // Written from the right.
  int32_t at = targetLength;
  // Because the text grows to the left, a target that is too short loses its high-order
  // characters. Each lost one sets the result to 1.
  auto put = [&](char ch) {
    if (at > 0) {
      target[--at] = ch;
      return true;
    }
    result = 1;
    return false;
  };
  for (int32_t d = f - 1; d >= 0; --d) put(digits[integerCount + d]);
  if (f > 0) {
    for (int32_t p = pointLen - 1; p >= 0; --p) put(point[p]);
    // A point or sign equal to the delimiter is written twice.
    if (delimiter == point[0]) put(point[0]);
  }
  for (int32_t d = integerCount - 1; d >= 0; --d) put(digits[d]);
  // The zero before the point is optional, so it is tried only when there is room; leaving it out
  // does not count as a loss.
  if (integerCount == 0 && k > 0 && at > 0) put('0');
  if (x[0] == 0 && significant) {
    // With no room left the sign replaces the first character, so a negative value is not shown as
    // positive, and the result reports the loss.
    if (at == 0) {
      target[0] = '-';
      result = 1;
    } else {
      put('-');
      if (delimiter == '-') put('-');
    }
  }
  // Nothing has been written when both digit counts are 0, so a single zero stands for the value.
  if (at == targetLength && targetLength > 0) put('0');
  std::memset(target, ' ', static_cast<size_t>(at));
  return result;
}
