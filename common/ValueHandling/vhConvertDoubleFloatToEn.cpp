// Doubles written as decimal text; see vhConvertDoubleFloatToEn.h.
//
// The integer part is exact (integer division below 2^63, printf's exact digits above); the
// fraction digits come one multiplication at a time, and a small bias of 10^-R makes a decimal
// half that the binary value barely misses round up.
#include "common/ValueHandling/vhConvertDoubleFloatToEn.h"

#include <cmath>
#include <cstdio>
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
  double fraction = std::modf(value, &integerPart);
  int32_t length = 0;
  if (integerPart < 0 || fraction < 0) output[length++] = '-';
  const int32_t signOffset = length;
  integerPart = std::fabs(integerPart);
  fraction = std::fabs(fraction);
  // Integer digits.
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
    if (printed <= 0) reportInternalError("ValueHandling/modules_vh/vhConvertDoubleFloatToEn", 194);
    length += printed;
  }
  const int32_t integerDigits = length - signOffset;
  const bool zeroInteger = integerDigits == 1 && output[signOffset] == '0';
  int32_t budget = zeroInteger ? significantDigits : significantDigits - integerDigits;
  if (budget < 0) budget = 0;
  // Fraction digits, after room for the point.
  const int32_t integerEnd = length;
  int32_t written = 0;
  bool started = !zeroInteger;
  int32_t j = limit;
  char* fractionStart = output + integerEnd + decimalPointLength;
  while (j > 0 && budget > 0 && fraction > std::pow(10.0, -(j + 1))) {
    fraction *= 10;
    double digit = std::floor(fraction);
    fraction -= digit;
    fractionStart[written++] = static_cast<char>('0' + static_cast<int>(digit));
    --j;
    if (digit != 0) started = true;
    if (started) --budget;
  }
  if (written > 0) {
    std::memcpy(output + integerEnd, decimalPoint, static_cast<size_t>(decimalPointLength));
    length = integerEnd + decimalPointLength + written;
  } else {
    length = integerEnd;
  }
  if (budget > 0) fraction += std::pow(10.0, -budget);
  if (fraction >= 0.5) {
    int32_t carry = 0;
    roundUpDigitText(output, &length, signOffset, decimalPointLength, &carry, &written);
    if (carry != 0) {
      std::memmove(output + signOffset + 1, output + signOffset,
                   static_cast<size_t>(length - signOffset));
      output[signOffset] = '1';
      ++length;
    }
  } else if (written > 0) {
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
