// Scientific notation for the engine; see vhConvertToSn.h.
#include "common/ValueHandling/vhConvertToSn.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "common/Generic/Utilities/CNumberText.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/ValueHandling/vhConvertDoubleFloatToEn.h"

namespace {

// At most this many mantissa digits follow the first one.
constexpr int32_t kFurtherDigits = 16;

// Returns the number of bytes written, with no zero byte. An exponent of 0 writes nothing, so 5
// stays "5"; 12 gives "E12" and -3 gives "E-3". The digits come out lowest first and are copied
// back in reverse.
int32_t writeExponent(int32_t exponent, char* out) {
  if (exponent == 0) return 0;
  int32_t length = 0;
  out[length++] = 'E';
  if (exponent < 0) {
    out[length++] = '-';
    exponent = -exponent;
  }
  char digits[12];
  int32_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + exponent % 10);
    exponent /= 10;
  } while (exponent != 0);
  while (count > 0) out[length++] = digits[--count];
  return length;
}

}  // namespace

// Treats both digit runs as one number and keeps at most 17 digits of it. When integerCount is
// above 0 the first integer digit must not be '0' unless the whole value is zero, because it
// becomes the mantissa's first digit unchecked; writeScientificNotation passes a count of 0 for a
// lone zero.
int32_t composeScientificNotation(char sign, const char* integerDigits, int32_t integerCount,
                                  const char* fractionDigits, int32_t fractionCount,
                                  const char* decimalPoint, int32_t decimalPointLength,
                                  char* output) {
  // A zero value has no first significant digit to find, so it leaves here as "0" without its
  // sign. This also covers two empty runs.
  bool allZero = true;
  for (int32_t i = 0; i < integerCount && allZero; ++i) allZero = integerDigits[i] == '0';
  for (int32_t i = 0; i < fractionCount && allZero; ++i) allZero = fractionDigits[i] == '0';
  if (allZero) {
    output[0] = '0';
    return 1;
  }
  int32_t length = 0;
  if (sign == '-') output[length++] = '-';
  const int32_t signOffset = length;
  // The significant digits in one run: integer digits then fraction digits.
  int32_t exponent;
  int32_t skip = 0;
  if (integerCount > 0) {
    exponent = integerCount - 1;
  } else {
    while (skip < fractionCount && fractionDigits[skip] == '0') ++skip;
    // For the fraction digits 00123, skip is 2 and the exponent -3, giving 1.23E-3.
    exponent = -(skip + 1);
  }
  auto digitAt = [&](int32_t k) -> char {
    // k counts from the first significant digit.
    if (integerCount > 0) {
      return k < integerCount ? integerDigits[k] : fractionDigits[k - integerCount];
    }
    return fractionDigits[skip + k];
  };
  const int32_t available = integerCount > 0 ? integerCount + fractionCount : fractionCount - skip;
  int32_t written = available < 1 + kFurtherDigits ? available : 1 + kFurtherDigits;
  output[length++] = digitAt(0);
  std::memcpy(output + length, decimalPoint, static_cast<size_t>(decimalPointLength));
  length += decimalPointLength;
  for (int32_t k = 1; k < written; ++k) output[length++] = digitAt(k);
  int32_t further = written - 1;
  bool roundUp = available > written && digitAt(written) >= '5';
  if (roundUp) {
    int32_t carry = 0;
    if (further > 0) {
      roundUpDigitText(output, &length, signOffset, decimalPointLength, &carry, &further);
    } else {
      length -= decimalPointLength;
      roundUpDigitText(output, &length, signOffset, decimalPointLength, &carry, &further);
    }
    // A carry means that the digits kept were all '9'. roundUpDigitText has then trimmed the
    // fraction and left a single '0', which becomes '1' one power higher: the integer digits of
    // seventeen 9s and a 5 start with exponent 17 and end as 1E18.
    if (carry != 0) {
      if (length != signOffset + 1 || output[signOffset] != '0') {
        reportInternalError("ValueHandling/modules_vh/vhConvertToSn", 73);
      }
      output[signOffset] = '1';
      ++exponent;
    }
  } else {
    // 1500 arrives as 1.500 and leaves as 1.5E3; for 100 no further digit remains, so the length
    // falls back to the first digit and drops the point as well.
    while (further > 0 && output[length - 1] == '0') {
      --length;
      --further;
    }
    if (further == 0) length = signOffset + 1;
  }
  return length + writeExponent(exponent, output + length);
}

// Has vhConvertDoubleFloatToEn produce plain decimal text, cuts it into sign, integer digits and
// fraction digits, and lets composeScientificNotation place the point and exponent. NaN and the
// infinities are answered first because the converter writes "0" for them.
int32_t writeScientificNotation(int32_t fractionBudget, int32_t significantDigits, char* output,
                                const char* decimalPoint, int32_t decimalPointLength,
                                double value) {
  if (std::isnan(value)) {
    std::memcpy(output, "NaN", 3);
    return 3;
  }
  if (std::isinf(value)) {
    if (value < 0) {
      std::memcpy(output, "-INF", 4);
      return 4;
    }
    std::memcpy(output, "INF", 3);
    return 3;
  }
  char text[360];
  int32_t fraction = fractionBudget < 0 || fractionBudget > 332 ? 332 : fractionBudget;
  int32_t textLength = 0;
  vhConvertDoubleFloatToEn(&fraction, significantDigits, text, decimalPoint, decimalPointLength,
                           &textLength, value);
  char sign = text[0] == '-' ? '-' : '+';
  const char* integer = text + (sign == '-' ? 1 : 0);
  // The point text is present only with fraction digits: "-12.5" has length 5, less 1 for the sign
  // and 2 for the fraction and point, leaving 2 integer digits.
  int32_t integerCount = textLength - (sign == '-' ? 1 : 0) -
                         (fraction > 0 ? fraction + decimalPointLength : 0);
  const char* fractionDigits = text + textLength - fraction;
  // A lone leading zero is not significant; if it were counted, 0.00123 would start its mantissa
  // with '0' and take exponent 0.
  if (integerCount == 1 && integer[0] == '0') integerCount = 0;
  return composeScientificNotation(sign, integer, integerCount, fractionDigits, fraction,
                                   decimalPoint, decimalPointLength, output);
}

int fitScientificNotation(const char* text, int32_t textLength, char* field, int32_t width,
                          const char* decimalPoint, int32_t decimalPointLength) {
  if (textLength <= width) {
    std::memset(field, ' ', static_cast<size_t>(width - textLength));
    std::memcpy(field + width - textLength, text, static_cast<size_t>(textLength));
    return kNumberTextOk;
  }
  auto zeroField = [&]() {
    std::memset(field, ' ', static_cast<size_t>(width - 1));
    field[width - 1] = '0';
  };
  if (std::memchr(text, 'N', static_cast<size_t>(textLength)) != nullptr) {
    zeroField();
    return kNumberTextOverflow;
  }
  const char* e = static_cast<const char*>(std::memchr(text, 'E', static_cast<size_t>(textLength)));
  int32_t x = e != nullptr ? static_cast<int32_t>(text + textLength - e) : 0;
  int32_t s = text[0] == '-' ? 1 : 0;
  // The least that still shows the magnitude is the sign, one digit and the whole exponent:
  // "-2.5E2" needs 4 bytes.
  if (width < x + s + 1) {
    zeroField();
    return kNumberTextOverflow;
  }
  int32_t d = textLength;
  for (int32_t i = 0; i + decimalPointLength <= textLength; ++i) {
    if (std::memcmp(text + i, decimalPoint, static_cast<size_t>(decimalPointLength)) == 0) {
      d = i;
      break;
    }
  }
  // Fraction digits are cut, not rounded, and stay only if at least one fits after the point.
  // "1.2345678E4" in 6 bytes becomes "1.23E4"; in 4 bytes the point goes too, leaving a blank and
  // "1E4".
  int32_t kept = width > decimalPointLength + d + x ? width - x : d;
  std::memset(field, ' ', static_cast<size_t>(width - kept - x));
  std::memcpy(field + width - kept - x, text, static_cast<size_t>(kept));
  if (x > 0) std::memcpy(field + width - x, e, static_cast<size_t>(x));
  return kNumberTextOverflow;
}

bool readSpecialDoubleWord(const char* text, double* value) {
  while (*text == ' ' || *text == '\t') ++text;
  char word[6];
  int32_t n = 0;
  for (; text[n] != '\0'; ++n) {
    // The longest accepted words have four characters, so a fifth settles the answer and keeps the
    // copy within word.
    if (n >= 4) return false;
    char c = text[n];
    word[n] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
  word[n] = '\0';
  if (std::strcmp(word, "INF") == 0 || std::strcmp(word, "+INF") == 0) {
    *value = std::numeric_limits<double>::infinity();
    return true;
  }
  if (std::strcmp(word, "-INF") == 0) {
    *value = -std::numeric_limits<double>::infinity();
    return true;
  }
  if (std::strcmp(word, "NAN") == 0) {
    *value = std::numeric_limits<double>::quiet_NaN();
    return true;
  }
  return false;
}

int vh_scan_float_text(const char* text, int32_t length, const char* decimalPoint,
                       int32_t decimalPointLength, const char* thousandsSeparator,
                       int32_t thousandsSeparatorLength, double* value) {
  // A field of ordinary length is copied on the stack; only very long texts take the heap.
  char local[512];
  std::string large;
  char* copy = local;
  if (length + 1 > static_cast<int32_t>(sizeof local)) {
    large.resize(static_cast<size_t>(length) + 1);
    copy = large.data();
  }
  const bool dropSeparator = thousandsSeparator != nullptr && thousandsSeparatorLength > 0;
  // The given decimal point becomes the period that the "C" locale reads, so the result never
  // depends on the locale a calling thread has set; a period that is not the point stays
  // unreadable ('\x7f' stops the reading as the period would under that locale).
  const bool pointGiven = decimalPoint != nullptr && decimalPointLength > 0;
  const bool periodIsPoint = !pointGiven || (decimalPointLength == 1 && decimalPoint[0] == '.');
  int32_t n = 0;
  for (int32_t i = 0; i < length; ++i) {
    // Separators are tested before the point, so a point starting with the same byte would be
    // dropped too. With '.' as separator and ',' as point, "1.234,5" becomes 1234.5.
    if (dropSeparator && text[i] == thousandsSeparator[0]) continue;
    if (pointGiven && !periodIsPoint && text[i] == decimalPoint[0] && decimalPointLength <= length - i &&
        std::memcmp(text + i, decimalPoint, static_cast<size_t>(decimalPointLength)) == 0) {
      copy[n++] = '.';
      i += decimalPointLength - 1;
      continue;
    }
    copy[n++] = !periodIsPoint && text[i] == '.' ? '\x7f' : text[i];
  }
  copy[n] = '\0';
  const int savedErrno = errno;
  // A range error is reported through errno, which a successful read does not reset, so it is
  // cleared first and the caller's value put back afterwards.
  errno = 0;
  char* end = nullptr;
  double read = c_locale_strtod(copy, &end);
  // n counts the bytes kept, so a stray character, a trailing blank or an embedded zero byte makes
  // this false, while an empty text ends at its start and reads as 0.
  const bool whole = end == copy + n;
  const int readErrno = errno;
  errno = savedErrno;
  if (whole && std::isfinite(read) && readErrno == 0) {
    *value = read;
    return kNumberTextOk;
  }
  double special = 0;
  if (readSpecialDoubleWord(copy, &special)) {
    *value = special;
    return kNumberTextOk;
  }
  if (!whole) {
    *value = 0;
    return kNumberTextInvalid;
  }
  *value = read;
  // Underflow can also set ERANGE but leaves a finite value, so "1E-400" returns status 0 while
  // "1E400" gives an infinity and 258.
  if (readErrno == ERANGE) return std::isinf(read) ? kNumberTextOverflow : kNumberTextOk;
  return kNumberTextOk;
}

// The decimal point is passed on and takes effect: with ',' as the point, "1,5" reads as 1.5.
int readScientificNotation(const char* text, int32_t length, const char* decimalPoint,
                           int32_t decimalPointLength, const char* thousandsSeparator,
                           int32_t thousandsSeparatorLength, double& value) {
  return vh_scan_float_text(text, length, decimalPoint, decimalPointLength, thousandsSeparator,
                            thousandsSeparatorLength, &value);
}
