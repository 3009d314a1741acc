// Doubles written as decimal text; see vhConvertDoubleFloatToEn.h.
//
// The integer part is exact (integer division below 2^63, printf's exact digits above); the
// fraction digits are the fraction's 17 correctly rounded significant digits (which tell every
// double apart), rounded half up first at the last significant digit and then at the last digit
// kept, so that a decimal half that the binary value barely misses still rounds up.
#include "common/ValueHandling/vhConvertDoubleFloatToEn.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/Generic/Utilities/InternalError.h"

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

void writeZero(char* output, int32_t* outputLength, int32_t* fractionDigits) {
  output[0] = '0';
  output[1] = '\0';
  *outputLength = 1;
  *fractionDigits = 0;
}

}  // namespace

void roundUpDigitText(char* text, int32_t* textLength, int32_t signOffset,
                      int32_t decimalPointLength, int32_t* carryOut, int32_t* fractionDigits) {
  *carryOut = 0;
  int32_t length = *textLength;
  int32_t c = *fractionDigits;
  if (c > 0) {
    bool stopped = false;
    for (int32_t i = length - 1; i >= length - c; --i) {
      if (!isDigit(text[i])) continue;
      if (text[i] == '9') {
        text[i] = '0';
        continue;
      }
      ++text[i];
      stopped = true;
      break;
    }
    int32_t integerEnd = length - c - decimalPointLength;
    while (length > integerEnd + decimalPointLength && text[length - 1] == '0') --length;
    c = length - integerEnd - decimalPointLength;
    if (c <= 0) {
      c = 0;
      length = integerEnd;
    }
    *fractionDigits = c;
    *textLength = length;
    if (stopped) return;
    length = integerEnd;
  }
  *carryOut = 1;
  for (int32_t i = length - 1; i >= signOffset; --i) {
    if (!isDigit(text[i])) continue;
    if (text[i] == '9') {
      text[i] = '0';
      continue;
    }
    ++text[i];
    *carryOut = 0;
    break;
  }
}

int vhConvertDoubleFloatToEn(int32_t* fractionDigits, int32_t significantDigits, char* output,
                             const char* decimalPoint, int32_t decimalPointLength,
                             int32_t* outputLength, double value) {
  int32_t limit = *fractionDigits > 321 ? 322 : *fractionDigits;
  if (limit < 0) limit = 0;
  if (std::isnan(value)) {
    writeZero(output, outputLength, fractionDigits);
    return kNumberTextInvalid;
  }
  if (std::isinf(value)) {
    writeZero(output, outputLength, fractionDigits);
    return kNumberTextOverflow;
  }
  if (value == 0) {
    writeZero(output, outputLength, fractionDigits);
    return kNumberTextOk;
  }
  double integerPart = 0;
  double fraction = std::fabs(std::modf(value, &integerPart));
  integerPart = std::fabs(integerPart);
  int32_t length = 0;
  if (value < 0) output[length++] = '-';
  const int32_t signOffset = length;
  // Integer digits, exact.
  if (integerPart < 9223372036854775808.0) {
    auto whole = static_cast<uint64_t>(integerPart);
    char digits[20];
    int32_t count = 0;
    do {
      digits[count++] = static_cast<char>('0' + whole % 10);
      whole /= 10;
    } while (whole != 0);
    while (count > 0) output[length++] = digits[--count];
  } else {
    int printed = std::snprintf(output + length, 320, "%.0f", integerPart);
    if (printed <= 0) {
      reportInternalError("ValueHandling/modules_vh/vhConvertDoubleFloatToEn", 194);
    }
    length += printed;
  }
  const int32_t integerEnd = length;
  const bool zeroInteger = integerEnd - signOffset == 1 && output[signOffset] == '0';
  int32_t written = 0;
  bool roundUp = false;
  if (fraction != 0) {
    // The fraction's first 17 significant digits, correctly rounded, after its leading zeros.
    // The "%.16e" form with a one-byte period, whatever locale the caller set.
    char exact[32];
    *std::to_chars(exact, exact + sizeof exact - 1, fraction, std::chars_format::scientific, 16).ptr = '\0';
    char digits[17];
    digits[0] = exact[0];
    std::memcpy(digits + 1, exact + 2, 16);
    const int exponent = std::atoi(exact + 19);
    if (exponent >= 0) {
      // The fraction rounds to a whole unit at 17 digits: it carries into the integer part.
      roundUp = true;
    } else {
      const int32_t zeros = -exponent - 1;
      int32_t budget = zeroInteger ? significantDigits
                                   : significantDigits - (integerEnd - signOffset);
      if (budget < 0) budget = 0;
      // Fraction positions up to the last significant digit, and those that are kept.
      const int32_t significantEnd = zeroInteger ? zeros + budget : budget;
      const int32_t kept = limit < significantEnd ? limit : significantEnd;
      // digitAt(k): fraction digit k (0 the first after the point) of the 17-digit image.
      auto digitAt = [&](int32_t k) -> char {
        int32_t d = k - zeros;
        return d >= 0 && d < 17 ? digits[d] : '0';
      };
      char work[360];
      const int32_t span = significantEnd < 359 ? significantEnd : 359;
      for (int32_t k = 0; k < span; ++k) work[k] = digitAt(k);
      // Half up at the last significant digit first, then at the digits kept: a decimal half
      // that the binary value barely misses still rounds up.
      bool carry = false;
      if (digitAt(span) >= '5') {
        int32_t k = span - 1;
        for (; k >= 0 && work[k] == '9'; --k) work[k] = '0';
        if (k >= 0) {
          ++work[k];
        } else {
          carry = true;
        }
      }
      if (carry) {
        roundUp = true;
      } else {
        roundUp = kept < span && work[kept] >= '5';
        written = kept;
        std::memcpy(output + integerEnd + decimalPointLength, work, static_cast<size_t>(kept));
      }
    }
  }
  if (written > 0) {
    std::memcpy(output + integerEnd, decimalPoint, static_cast<size_t>(decimalPointLength));
    length = integerEnd + decimalPointLength + written;
  }
  if (roundUp) {
    int32_t carry = 0;
    roundUpDigitText(output, &length, signOffset, decimalPointLength, &carry, &written);
    if (carry != 0) {
      std::memmove(output + signOffset + 1, output + signOffset,
                   static_cast<size_t>(length - signOffset));
      output[signOffset] = '1';
      ++length;
    }
  } else {
    while (written > 0 && output[length - 1] == '0') {
      --length;
      --written;
    }
    if (written == 0) length = integerEnd;
  }
  if (length == 2 && output[0] == '-' && output[1] == '0') {
    output[0] = '0';
    length = 1;
  }
  output[length] = '\0';
  *outputLength = length;
  *fractionDigits = written;
  return kNumberTextOk;
}
