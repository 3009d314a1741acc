// Edited numeric conversions; see vhcven.h. Built so far: the text lengths and the conversion to
// floating point; the other members end the run with message 1402.
#include "engine/definitions/vhcven.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>

#include "common/Generic/Utilities/LocaleConventions.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhlocale.h"
#include "engine/definitions/vhdtypes.h"

namespace {

// Reads decimal text into a float or double and works out how much room values need as edited
// text. The decimal point and the grouping separator come from the locale conventions, with '.'
// and no grouping where none are set. vhcenfl rewrites its input into a plain text with '.' before
// parsing, so the locale affects which character is accepted but not how the number is read.
const LocaleConventions* conventions() { return vhlocale_conventions(); }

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

int32_t groupingLength() {
  const LocaleConventions* c = conventions();
  return c != nullptr && c->thousandsSeparator != nullptr ? c->thousandsSeparatorLength : 0;
}

}  // namespace

int vhcenen(const void*, int32_t, void*, int32_t, ConversionStatus*) { vh_raise_not_built(); }
int vh_convert_en_to_separate_sign(const void*, int32_t, void*, int32_t, ConversionStatus*) {
  vh_raise_not_built();
}
int vh_convert_en_to_unsigned_decimal(const void*, int32_t, void*, int32_t, ConversionStatus*) {
  vh_raise_not_built();
}
int vh_convert_en_to_signed_integer(const void*, int32_t, void*, int32_t, ConversionStatus*) {
  vh_raise_not_built();
}
int vh_convert_en_to_unsigned_integer(const void*, int32_t, void*, int32_t, ConversionStatus*) {
  vh_raise_not_built();
}
int vh_convert_en_to_scientific(const void*, int32_t, void*, int32_t, ConversionStatus*) {
  vh_raise_not_built();
}
int vh_convert_en_via_separate_sign(int32_t, const void*, int32_t, void*, int32_t,
                                    ConversionStatus*) {
  vh_raise_not_built();
}
int vh_convert_datetime_to_number(int32_t, const void*, int32_t, void*, int32_t,
                                  ConversionStatus*) {
  vh_raise_not_built();
}
int vh_datetime_digits(const void*, int32_t, char*, int32_t*, char**, int32_t*,
                       ConversionStatus*) {
  vh_raise_not_built();
}

// Takes leading blanks or tabs, one optional sign, digits and at most one decimal point. Any other
// character, including a trailing blank or a grouping separator, makes the text invalid. A text
// without digits gives zero.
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
        // Leading zeros are not stored, so "007" is gathered as "7" and "000" leaves the work text
        // empty, which keeps the value at 0.
        if (c == '0' && !significant) continue;
        significant = true;
        // Stored integer digits begin with a nonzero one, so 900 of them are already far beyond a
        // double. Dropping the rest cannot change the overflow result, and room is left for the
        // point.
        if (used < 900) work[used++] = c;
      } else if (c == '0') {
        ++pendingZeros;  // trailing fraction zeros are ignored
      } else {
        // Zeros held back are written only once a later nonzero digit shows that they count. For
        // "0.0010" two zeros are flushed before the 1, the last is dropped, and fraction ends at
        // 3.
        for (; pendingZeros > 0; --pendingZeros) {
          if (used < 1000) work[used++] = '0';
          ++fraction;
        }
        if (used < 1000) work[used++] = c;
        ++fraction;
      }
    } else if (c == point && !inFraction) {
      inFraction = true;
      // The added zero gives the reader an integer part, and it also marks the value as below one:
      // work[0] is '0' only when no nonzero integer digit was seen.
      if (used == 0) work[used++] = '0';
      work[used++] = '.';
    } else {
      vhdterrh(source, sourceLength, target, targetLength,
               targetLength == 4 ? kTypeFloat : kTypeDouble, status);
      return vh_conversion_result(kConversionInvalid, status);
    }
  }
  // The position reports the fraction digits that count, so "12.3400" gives 2.
  if (status != nullptr) status->position = fraction;
  double value = 0;
  bool outOfRange = false;
  if (used > 0) {
    // from_chars leaves value unchanged when the result is out of range, so the branch below must
    // choose one itself.
    outOfRange = std::from_chars(work, work + used, value).ec == std::errc::result_out_of_range;
  }
  int code = kConversionSuccess;
  if (outOfRange) {
    // Integer digits make it too large, a fraction alone too small.
    value = work[0] != '0' ? HUGE_VAL : 0;
    code = work[0] != '0' ? kConversionFloatOverflow : kConversionUnderflow;
  } else if (std::isinf(value)) {
    // The sign has not been applied yet, so value is a magnitude here and can be compared directly
    // with the smallest normal double; anything smaller but nonzero becomes 0.
    code = kConversionFloatOverflow;
  } else if (value != 0 && value < DBL_MIN) {
    value = 0;
    code = kConversionUnderflow;
  }
  // Zero keeps its positive sign, so "-0" is stored as plain 0.
  if (negative && value != 0) value = -value;
  if (targetLength == 8) {
    std::memcpy(target, &value, 8);
    return vh_conversion_result(code, status);
  }
  double magnitude = std::fabs(value);
  // The bound is the largest finite float. An overflow into four bytes stores that limit with the
  // sign of the text, whereas the eight-byte target above receives infinity.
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

// Gives the number of characters for a value of the given code and length. For codes 8 and 9 the
// tables are indexed by byte count and hold the digits of the largest magnitude plus one place: a
// signed single byte needs 4, as in "-128", and an unsigned one 3 + 1 = 4.
int32_t vhenlen(int32_t code, int32_t length) {
  static const int32_t kSigned[8] = {4, 6, 8, 11, 13, 16, 18, 20};
  static const int32_t kUnsigned[8] = {4, 6, 9, 11, 14, 16, 18, 21};
  switch (code) {
    case 1: case 2: case 4: case 16: return length;
    case 3: case 5: case 7: case 18: return length + 1;
    case 6: return 2 * length;
    case 8:
    case 9:
      if (length < 1 || length > 8) vhinterr("VHENLEN", 1);
      return code == 8 ? kSigned[length - 1] : kUnsigned[length - 1];
    case 10:
      if (length != 4) vhinterr("VHFLENLN", 1);
      return pointLength() + 45;
    case 11: case 22: return 326 + pointLength() + 1;
    case 15: return 4;
    case 17: vhinterr("VHAFENLN", 1);
    case 20: return 0;
    default: vhinterr("VHENLEN", 2);
  }
}

// The final 1 leaves a place for a sign. Seven integer and two fraction digits with one-byte
// separators need 7 + 2 + 1 + 2 + 1 = 13, as in "-1,234,567.89". With no integer digits the
// division truncates to 0, so no separator is counted.
int32_t vh_edited_length(int32_t integerDigits, int32_t fractionDigits) {
  int32_t length = integerDigits + ((integerDigits - 1) / 3) * groupingLength() + 1;
  if (fractionDigits > 0) length += fractionDigits + pointLength();
  return length;
}
