// Displayable decimals: the locale default encoding and the digit-string helpers.
#include "common/ValueHandling/DisplayableDecimalArchitecture.h"

#include "common/Generic/Utilities/InternalError.h"
#include "common/ValueHandling/LocaleCharBasedEncodingInfo.h"

// Installs the locale encoding and trims digit strings for decimal conversion. The helpers never
// write to the digits: they move the caller's pointer, shorten its length or change the sign. A
// status is written only when a non-zero digit is lost, so an earlier status otherwise survives.
void DisplayableDecimalArchitecture::setDefaultEncoding() {
  replaceEncodingInfo(new LocaleCharBasedEncodingInfo());
}

void DisplayableDecimalArchitecture::truncateFraction(std::uint32_t keep, const char*& digits,
                                                      std::uint32_t& length, bool& roundUp,
                                                      unsigned& status, bool keepTrailingZeros) {
  if (length < keep) reportInternalError("DisplayableDecimalArchitecture", 63);
  roundUp = false;
  // The first non-zero dropped digit proves the loss, but rounding looks at digits[keep] alone.
  // Cut to 2 digits, "1250" gives 257 and rounds up, while "1209" gives 257 and does not.
  for (std::uint32_t i = keep; i < length; ++i) {
    if (digits[i] != '0') {
      status = 257;
      roundUp = digits[keep] > '4';
      break;
    }
  }
  length = keep;
  // Zeros stay while roundUp is set, because the carry belongs to the last kept place: "1096" cut
  // to 2 must remain "10", not "1".
  if (!keepTrailingZeros && !roundUp) {
    while (length > 0 && digits[length - 1] == '0') --length;
  }
}

// With keep 3, "12045" loses "12", sets 258 and ends as "45". A keep of 0 leaves an empty string.
void DisplayableDecimalArchitecture::truncateInteger(std::uint32_t keep, const char*& digits,
                                                     std::uint32_t& length, unsigned& status) {
  if (length < keep) reportInternalError("DisplayableDecimalArchitecture", 122);
  std::uint32_t dropped = length - keep;
  for (std::uint32_t i = 0; i < dropped; ++i) {
    if (digits[i] != '0') {
      status = 258;
      break;
    }
  }
  digits += dropped;
  length = keep;
  while (length > 1 && digits[0] == '0') {
    ++digits;
    --length;
  }
}

// An empty string counts as all zeros, so a missing integer or fraction part does not stop the
// sign change.
static bool allZero(const char* digits, std::uint32_t length) {
  for (std::uint32_t i = 0; i < length; ++i) {
    if (digits[i] != '0') return false;
  }
  return true;
}

void DisplayableDecimalArchitecture::normalizeNegativeZero(char& sign, const char* integerDigits,
                                                           std::uint32_t integerLength,
                                                           const char* fractionDigits,
                                                           std::uint32_t fractionLength) {
  if (sign == '-' && allZero(integerDigits, integerLength) &&
      allZero(fractionDigits, fractionLength)) {
    sign = '+';
  }
}

void DisplayableDecimalArchitecture::normalizeNegativeZeroKeepingDigit(
    bool keepDigit, char& sign, const char*& integerDigits, std::uint32_t& integerLength,
    const char* fractionDigits, std::uint32_t fractionLength) {
  char before = sign;
  normalizeNegativeZero(sign, integerDigits, integerLength, fractionDigits, fractionLength);
  // A changed sign means the value was a negative zero. The literal outlives the call, so pointing
  // the caller at it is valid, though integerDigits then no longer points into the caller's own
  // buffer.
  if (sign != before && integerLength == 0 && keepDigit) {
    integerDigits = "0";
    integerLength = 1;
  }
}
