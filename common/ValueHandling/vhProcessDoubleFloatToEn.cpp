// See vhProcessDoubleFloatToEn.h.
#include "common/ValueHandling/vhProcessDoubleFloatToEn.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>


namespace {

// 10^k for k from -324 to 308, each the correctly rounded double (entry -324 is the smallest
// positive double), built once.
const double* powersOfTen() {
  static const double* table = [] {
    static double values[633];
    for (int k = -324; k <= 308; ++k) {
      char text[16];
      std::snprintf(text, sizeof text, "1e%d", k);
      values[k + 324] = std::strtod(text, nullptr);
    }
    values[0] = 4.9406564584124654e-324;
    return values;
  }();
  return table;
}

double powerOfTen(int k) { return powersOfTen()[k + 324]; }

// m * 10^k for k up to 632 without overflowing the intermediate power.
double scaleByPowerOfTen(double m, int k) {
  if (k > 308) return m * powerOfTen(308) * powerOfTen(k - 308);
  return m * powerOfTen(k);
}

int32_t writeZeroText(char* output, int32_t& integerPartLength, int32_t& outputLength) {
  output[0] = '0';
  output[1] = '\0';
  integerPartLength = 1;
  outputLength = 1;
  return 1;
}

inline bool isBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

int writeDoubleFixedDecimals(int32_t fractionDigits, char* output, int32_t& integerPartLength,
                             const char* decimalPoint, int32_t decimalPointLength,
                             int32_t& outputLength, double value) {
  int status = kNumberTextOk;
  if (std::isnan(value)) {
    value = 0.0;
    status = kNumberTextInvalid;
  } else if (std::isinf(value)) {
    value = 0.0;
    status = kNumberTextOverflow;
  }
  if (value == 0.0) {
    writeZeroText(output, integerPartLength, outputLength);
    return status;
  }
  const bool negative = value < 0;
  const double m = std::fabs(value);
  int binaryExponent = 0;
  std::frexp(m, &binaryExponent);
  int i = static_cast<int>(binaryExponent * 0.30102999566398114);
  if (i > 308) i = 308;
  while (i > -324 && powerOfTen(i) > m) --i;
  int c = fractionDigits + i + 1;
  if (c < 0) {
    writeZeroText(output, integerPartLength, outputLength);
    return status;
  }
  uint64_t q = 0;
  int fractionPlaces = 0;  // decimal places that q carries (negative: implied trailing zeros)
  if (m < 0.4) {
    const int k = c < 16 ? c : 16;
    const double d = std::floor(scaleByPowerOfTen(m, k - i));
    if (d <= 4) {
      writeZeroText(output, integerPartLength, outputLength);
      return status;
    }
    q = (static_cast<uint64_t>(d) + 5) / 10;
    fractionPlaces = k - i - 1;
  } else {
    int s = fractionDigits + 1;
    if (c > 16) s = 16 - i;
    const double d = std::floor(s >= 0 ? scaleByPowerOfTen(m, s) : m * powerOfTen(s));
    if (d <= 4) {
      writeZeroText(output, integerPartLength, outputLength);
      return status;
    }
    q = (static_cast<uint64_t>(d) + 5) / 10;
    fractionPlaces = s - 1;
  }
  char digits[24];
  const int count = std::snprintf(digits, sizeof digits, "%llu",
                                  static_cast<unsigned long long>(q));
  int32_t length = 0;
  if (negative) output[length++] = '-';
  if (fractionPlaces <= 0) {
    std::memcpy(output + length, digits, static_cast<size_t>(count));
    length += count;
    for (int z = 0; z < -fractionPlaces; ++z) output[length++] = '0';
    integerPartLength = length;
  } else {
    const int integerCount = count - fractionPlaces;
    if (integerCount > 0) {
      std::memcpy(output + length, digits, static_cast<size_t>(integerCount));
      length += integerCount;
    } else {
      output[length++] = '0';
    }
    integerPartLength = length;
    // The fraction: fractionPlaces digits, leading zeros included, trailing zeros left out.
    char fraction[400];
    int f = 0;
    for (int z = 0; z < -integerCount; ++z) fraction[f++] = '0';
    for (int j = integerCount > 0 ? integerCount : 0; j < count; ++j) fraction[f++] = digits[j];
    while (f > 0 && fraction[f - 1] == '0') --f;
    if (f > 0) {
      std::memcpy(output + length, decimalPoint, static_cast<size_t>(decimalPointLength));
      length += decimalPointLength;
      std::memcpy(output + length, fraction, static_cast<size_t>(f));
      length += f;
    }
  }
  output[length] = '\0';
  outputLength = length;
  return status;
}

void truncateDecimalText(char* text, int32_t& textLength, int32_t integerPartLength,
                         int32_t keep, int32_t decimalPointLength) {
  const int32_t signLength = textLength > 0 && text[0] == '-' ? 1 : 0;
  const int32_t integerCount = integerPartLength - signLength;
  const int32_t fractionCount =
      textLength > integerPartLength ? textLength - integerPartLength - decimalPointLength : 0;
  if (keep <= 0) {
    if (-keep < integerCount) {
      for (int32_t k = integerPartLength + keep; k < integerPartLength; ++k) text[k] = '0';
      text[integerPartLength] = '\0';
      textLength = integerPartLength;
    } else {
      text[0] = '0';
      text[1] = '\0';
      textLength = 1;
    }
    return;
  }
  if (keep >= fractionCount) return;
  int32_t kept = keep;
  const char* fraction = text + integerPartLength + decimalPointLength;
  while (kept > 0 && fraction[kept - 1] == '0') --kept;
  textLength = kept > 0 ? integerPartLength + decimalPointLength + kept : integerPartLength;
  text[textLength] = '\0';
}

void normalizeEditedNumericText(char* field, uint32_t& length, bool leftJustified,
                                char decimalCharacter) {
  uint32_t start = 0;
  if (!leftJustified) {
    while (start < length && isBlank(field[start])) ++start;
  }
  const char* text = field + start;
  const uint32_t n = length - start;
  bool rewrite = n == 0;
  uint32_t i = 0;
  char sign = '+';
  if (n >= 1 && text[0] == '-') {
    if (n >= 2) {
      sign = '-';
    } else {
      rewrite = true;
    }
    i = 1;
  }
  // Integer part: everything before the first significant digit goes.
  while (i < n && text[i] != decimalCharacter && !(text[i] >= '1' && text[i] <= '9')) {
    rewrite = true;
    ++i;
  }
  const uint32_t integerStart = i;
  while (i < n && text[i] != decimalCharacter) ++i;
  const uint32_t integerCount = i - integerStart;
  uint32_t fractionStart = i;
  uint32_t fractionCount = 0;
  if (i < n) {
    fractionStart = i + 1;
    fractionCount = n - fractionStart;
    while (fractionCount > 0 && text[fractionStart + fractionCount - 1] == '0') {
      --fractionCount;
      rewrite = true;
    }
    if (fractionCount == 0) rewrite = true;
  }
  if (!rewrite) return;
  char rebuilt[512];
  uint32_t r = 0;
  const uint32_t room = sizeof rebuilt - 2;
  if (sign == '-' && (fractionCount > 0 || integerCount > 0)) rebuilt[r++] = '-';
  if (integerCount == 0) {
    rebuilt[r++] = '0';
  } else {
    for (uint32_t k = 0; k < integerCount && r < room; ++k) rebuilt[r++] = text[integerStart + k];
  }
  if (fractionCount > 0 && r < room) {
    rebuilt[r++] = decimalCharacter;
    for (uint32_t k = 0; k < fractionCount && r < room; ++k) {
      rebuilt[r++] = text[fractionStart + k];
    }
  }
  // The rewritten text is never longer than the one it replaces.
  if (leftJustified) {
    std::memcpy(field, rebuilt, r);
    length = r;
  } else {
    std::memset(field, ' ', length - r);
    std::memcpy(field + length - r, rebuilt, r);
  }
}

bool roundUpEditedNumericText(bool leftJustified, char* field, uint32_t width,
                              uint32_t& textLength, char decimalCharacter,
                              int32_t fractionDigits) {
  uint32_t start = 0;
  uint32_t before = textLength;
  if (!leftJustified) {
    while (start < width && isBlank(field[start])) ++start;
    before = width - start;
  }
  char* text = field + start;
  int32_t length = static_cast<int32_t>(before);
  const int32_t signOffset = length > 0 && text[0] == '-' ? 1 : 0;
  int32_t carry = 0;
  int32_t fraction = fractionDigits;
  roundUpDigitText(text, &length, signOffset, 1, &carry, &fraction);
  const uint32_t shrink = before - static_cast<uint32_t>(length);
  if (!leftJustified && shrink > 0) {
    std::memmove(text + shrink, text, static_cast<size_t>(length));
    std::memset(text, ' ', shrink);
    text += shrink;
    start += shrink;
  }
  if (carry == 0) {
    if (leftJustified) textLength = static_cast<uint32_t>(length);
    return false;
  }
  if (leftJustified && static_cast<uint32_t>(length) < width) {
    std::memmove(text + 1, text, static_cast<size_t>(length));
    if (text[1] == '-') {
      text[0] = '-';
      text[1] = '1';
    } else {
      text[0] = '1';
    }
    textLength = static_cast<uint32_t>(length) + 1;
    return false;
  }
  if (!leftJustified && start > 0) {
    if (text[0] == '-') {
      text[-1] = '-';
      text[0] = '1';
    } else {
      text[-1] = '1';
    }
    return false;
  }
  uint32_t fieldLength = leftJustified ? static_cast<uint32_t>(length) : width;
  normalizeEditedNumericText(field, fieldLength, leftJustified, decimalCharacter);
  if (leftJustified) textLength = fieldLength;
  return true;
}
