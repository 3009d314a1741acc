// Digit strings and edited-numeric texts; see vhdigitstr.h.
#include "engine/conversions/vhdigitstr.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/Generic/Utilities/LocaleConventions.h"

namespace {

// Turns a double into decimal text by way of a digit string, and shortens finished texts.
// vh_double_to_edited_numeric expands the value, collects its digits behind the three header
// bytes, has vh_round_digit_string shorten them and vh_format_digit_string write them, then
// appends zeros for a negative n. vh_cut_edited_numeric works on the text itself and truncates
// instead of rounding. The header's integer count must fit the length passed beside it, because
// the fraction is whatever remains.
int32_t integerCount(const unsigned char* digits) {
  return static_cast<int32_t>(digits[1] << 8 | digits[2]);
}

void setIntegerCount(unsigned char* digits, int32_t count) {
  digits[1] = static_cast<unsigned char>(count >> 8 & 0xFF);
  digits[2] = static_cast<unsigned char>(count & 0xFF);
}

// Digits of the exact decimal expansion of a double: 1074 fraction digits and 309 integer digits
// at most, with sign and point.
constexpr int32_t kExactText = 1400;

}  // namespace

int32_t vh_format_digit_string(const unsigned char* digits, int32_t length, char* out,
                               const LocaleConventions* conventions) {
  const char* separator = conventions != nullptr ? conventions->decimalPoint : ".";
  const int32_t separatorLength = conventions != nullptr ? conventions->decimalPointLength : 1;
  int32_t n = 0;
  if (length <= 3) {
    out[n++] = '0';
    out[n] = '\0';
    return n;
  }
  const int32_t integers = integerCount(digits);
  // A length of 7 with an integer count of 1 leaves three fraction digits.
  const int32_t fraction = length - 3 - integers;
  if (digits[0] == 0) out[n++] = '-';
  if (integers > 0) {
    std::memcpy(out + n, digits + 3, static_cast<size_t>(integers));
    n += integers;
  } else {
    out[n++] = '0';
  }
  if (fraction > 0) {
    std::memcpy(out + n, separator, static_cast<size_t>(separatorLength));
    n += separatorLength;
    std::memcpy(out + n, digits + 3 + integers, static_cast<size_t>(fraction));
    n += fraction;
  }
  out[n] = '\0';
  return n;
}

int32_t vh_round_digit_string(unsigned char* digits, int32_t length, int32_t k) {
  const int32_t count = length - 3;
  if (k <= 0) return length;
  if (k > count) k = count;
  const int32_t kept = count - k;
  // The first removed digit decides alone: from 5 on, the removed part is at least half a unit of
  // the last kept digit.
  const bool up = digits[3 + kept] >= '5';
  length -= k;
  if (!up) return length;
  // Rounding 9.96 by one digit turns both kept nines into zeros and runs out of digits; the 1 put
  // in front then makes it 10.0.
  int32_t i = 3 + kept - 1;
  while (i >= 3 && digits[i] == '9') digits[i--] = '0';
  if (i >= 3) {
    ++digits[i];
    return length;
  }
  // A carry out of the first digit: a "1" in front, one more integer digit.
  std::memmove(digits + 4, digits + 3, static_cast<size_t>(kept));
  digits[3] = '1';
  setIntegerCount(digits, integerCount(digits) + 1);
  return length + 1;
}

int32_t vh_double_to_edited_numeric(int32_t n, char* out, int32_t capacity,
                                    const char* separator, int32_t separatorLength,
                                    double value) {
  if (!std::isfinite(value) || capacity < 2) return 0;
  // The exact decimal expansion, then rounded as a digit string.
  char exact[kExactText];
  // 1074 decimals hold any finite double completely, so rounding sees the stored value: 2.675 is
  // stored slightly below that and gives 2.67 with two decimals. The sign is left out here and set
  // in the header.
  const int written = std::snprintf(exact, sizeof exact, "%.1074f", std::fabs(value));
  if (written <= 0 || written >= static_cast<int>(sizeof exact)) return 0;
  unsigned char digits[kExactText + 4];
  digits[0] = value < 0 ? 0 : 1;
  int32_t length = 3;
  int32_t integers = 0;
  bool inFraction = false;
  for (int i = 0; i < written; ++i) {
    if (exact[i] == '.') {
      inFraction = true;
      continue;
    }
    if (!inFraction && integers == 0 && exact[i] == '0') continue;  // no leading zeros
    digits[length++] = static_cast<unsigned char>(exact[i]);
    if (!inFraction) ++integers;
  }
  setIntegerCount(digits, integers);
  const int32_t fraction = length - 3 - integers;
  int32_t zeros = 0;
  if (n >= 0) {
    if (n < fraction) length = vh_round_digit_string(digits, length, fraction - n);
  } else {
    // To a multiple of ten to the power -n: the fraction and the last -n integer digits go.
    const int32_t k = fraction - n;
    // The value is then below a tenth of the rounding unit and becomes 0, as 7 does for n = -2.
    // With equal counts rounding can still carry: 70 for n = -2 gives 100.
    if (-n > integers) {
      length = 3;
      setIntegerCount(digits, 0);
    } else {
      length = vh_round_digit_string(digits, length, k);
      // The rounding routine does not lower the count when integer digits go, so it is set to the
      // digits that remain. 1234.5 with n = -2 keeps "12", and two zeros make it 1200.
      setIntegerCount(digits, length - 3);
      zeros = length > 3 ? -n : 0;
    }
  }
  LocaleConventions conventions{};
  conventions.decimalPoint = const_cast<char*>(separator);
  conventions.decimalPointLength = separatorLength;
  // An upper bound, tested before out is touched: the header bytes are counted along with room for
  // sign, leading zero, separator, appended zeros and NUL.
  const int32_t needed = length + 2 + separatorLength + zeros + 1;
  if (needed > capacity) return 0;
  // A negative value can round to nothing but zeros: -0.04 with one decimal is written as "0.0".
  bool allZero = true;
  for (int32_t i = 3; i < length; ++i) allZero = allZero && digits[i] == '0';
  if (allZero) digits[0] = 1;  // no "-0"
  int32_t total = vh_format_digit_string(digits, length, out, &conventions);
  if (zeros > 0 && !(total == 1 && out[0] == '0')) {
    std::memset(out + total, '0', static_cast<size_t>(zeros));
    total += zeros;
    out[total] = '\0';
  }
  return total;
}

int32_t vh_cut_edited_numeric(char* text, int32_t length, int32_t separatorAt, int32_t p,
                              int32_t separatorLength) {
  const int32_t sign = length > 0 && text[0] == '-' ? 1 : 0;
  const int32_t integerEnd = separatorAt >= 0 ? separatorAt : length;
  const int32_t integers = integerEnd - sign;
  if (p <= 0) {
    if (-p >= integers) {
      text[0] = '0';
      text[1] = '\0';
      return 1;
    }
    // "-1234.5" with p = -2 becomes "-1200"; the NUL overwrites the separator.
    std::memset(text + integerEnd + p, '0', static_cast<size_t>(-p));
    text[integerEnd] = '\0';
    return integerEnd;
  }
  if (separatorAt < 0) return length;
  const int32_t fractionStart = separatorAt + separatorLength;
  const int32_t fraction = length - fractionStart;
  // A text that is short enough already keeps its trailing zeros; they are removed only after a
  // cut.
  if (p >= fraction) return length;
  // "1.5003" cut to three decimals ends as "1.5", and "1.0004" as "1" without a separator.
  int32_t end = fractionStart + p;
  while (end > fractionStart && text[end - 1] == '0') --end;
  if (end == fractionStart) end = separatorAt;
  text[end] = '\0';
  return end;
}
