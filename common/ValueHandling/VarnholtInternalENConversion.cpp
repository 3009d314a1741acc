// The internal edited-numeric form; see VarnholtInternalENConversion.h.
#include "common/ValueHandling/VarnholtInternalENConversion.h"

#include <cstring>

#include "common/ValueHandling/EditedNumericWriting.h"

namespace {

// Converts numbers between edited text and the internal form, and rounds, trims or pads internal
// values in place. The header's integer count splits the digits that follow it; the fraction count
// is not stored but is the length less 3 less that count. Value and length therefore belong
// together, and the in-place routines update the caller's length along with the bytes.
uint32_t integerCount(const unsigned char* value) {
  return static_cast<uint32_t>(value[1]) << 8 | value[2];
}

void writeHeader(unsigned char* value, bool positive, uint32_t n) {
  value[0] = positive ? 1 : 0;
  // High byte first: 300 digits are stored as 1, 44.
  value[1] = static_cast<unsigned char>(n >> 8);
  value[2] = static_cast<unsigned char>(n);
}

}  // namespace

// With comma as separator and point as decimal character, "-01,234.50" becomes the header 0, 0, 4
// and the digits 123450, 9 bytes in all.
ConversionStatus EditedNumericToVarnholtInternalENConversionImp::convert(
    const void* source, uint32_t& sourceLength, void* target, uint32_t& targetLength,
    ValueFormatConversionInfo*) {
  const EditedNumericDecodingOptions process;  // the process decimal point and separator
  const char* text = static_cast<const char*>(source);
  auto* out = static_cast<unsigned char*>(target);
  const uint32_t room = targetLength;
  // Without room for a header nothing is written and targetLength stays as it was.
  if (room < 3) return ConversionOverflow;
  const uint32_t length = sourceLength;
  uint32_t p = 0;
  while (p < length && (text[p] == ' ' || text[p] == '\t')) ++p;
  bool negative = false;
  if (p < length && (text[p] == '+' || text[p] == '-')) negative = text[p++] == '-';
  ConversionStatus status = ConversionOk;
  uint32_t n = 3;
  bool significant = false;
  bool nonZero = false;
  bool fraction = false;
  for (; p < length; ++p) {
    const char c = text[p];
    if (c >= '0' && c <= '9') {
      // Leading zeros are not stored, so "0.5" has an integer count of 0 and the single digit 5.
      if (c == '0' && !significant) continue;
      significant = true;
      if (n == room) {
        status = ConversionOverflow;
        break;
      }
      out[n++] = static_cast<unsigned char>(c);
      nonZero = true;
    } else if (process.groupingEnabled != 0 && c == process.groupingCharacter) {
      continue;
    } else {
      ++p;
      // Only the decimal character may end the integer part; even a trailing blank makes the text
      // invalid.
      fraction = c == process.decimalCharacter;
      if (!fraction) status = ConversionInvalid;
      break;
    }
  }
  const uint32_t integers = n - 3;
  if (status == ConversionOk && fraction) {
    for (; p < length; ++p) {
      const char c = text[p];
      if (c < '0' || c > '9') {
        status = ConversionInvalid;
        break;
      }
      if (n == room) {
        status = ConversionOverflow;
        break;
      }
      out[n++] = static_cast<unsigned char>(c);
      if (c != '0') nonZero = true;
    }
  }
  if (status != ConversionOk) {
    writeHeader(out, true, 0);
    targetLength = 3;
    return status;
  }
  // A zero is always stored as positive, so "-0.00" gets sign byte 1 and keeps its two fraction
  // digits.
  writeHeader(out, !(negative && nonZero), integers);
  targetLength = n;
  return ConversionOk;
}

ConversionStatus VarnholtInternalENToEditedNumericConversionImp::convert(
    const void* source, uint32_t& sourceLength, void* target, uint32_t& targetLength,
    ValueFormatConversionInfo* info) {
  const auto* value = static_cast<const unsigned char*>(source);
  if (sourceLength < 3) {
    // No header: the value is taken as zero.
    static const char kZero = '0';
    return encodeEditedNumeric('+', &kZero, 1, nullptr, 0, static_cast<char*>(target),
                               targetLength, *static_cast<ConversionInfo*>(info));
  }
  uint32_t n = integerCount(value);
  // Limits the count to the digits present, so the fraction's start and length stay inside the
  // value.
  if (n > sourceLength - 3) n = sourceLength - 3;
  const char* digits = reinterpret_cast<const char*>(value + 3);
  static const char kZero = '0';
  // A value without integer digits is written with a single 0 before its fraction.
  const char* integer = n > 0 ? digits : &kZero;
  return encodeEditedNumeric(value[0] == 1 ? '+' : '-', integer, n > 0 ? n : 1, digits + n,
                             sourceLength - 3 - n, static_cast<char*>(target), targetLength,
                             *static_cast<ConversionInfo*>(info));
}

// Drops the last count digits, rounding half up on the first one dropped: 19.96 less one digit
// carries through both nines and gives 20.0.
void dropInternalENDigitsRounded(unsigned char* value, uint32_t& length, uint32_t count) {
  const uint32_t digits = length - 3;
  const uint32_t k = count < digits ? digits - count : 0;
  unsigned char* d = value + 3;
  // The zero count is tested first because d[k] would then lie past the last digit.
  if (count == 0 || d[k] <= '4') {
    length = k + 3;
    return;
  }
  int64_t i = static_cast<int64_t>(k) - 1;
  for (; i >= 0 && d[i] == '9'; --i) d[i] = '0';
  if (i >= 0) {
    ++d[i];
    length = k + 3;
    return;
  }
  // All kept digits were nines, so a leading 1 is inserted and the integer count grows: 9.96 less
  // one digit becomes 10.0. The extra digit takes the place of a dropped one.
  std::memmove(d + 1, d, k);
  d[0] = '1';
  const uint32_t n = (integerCount(value) + 1) & 0xFFFF;
  value[1] = static_cast<unsigned char>(n >> 8);
  value[2] = static_cast<unsigned char>(n);
  length = k + 4;
}

// Keeps at least k fraction digits and never touches integer zeros: 12.500 with k 1 becomes 12.5,
// and 10.00 with k 0 becomes 10.
void trimInternalENFractionZeros(int32_t k, unsigned char* value, uint32_t& length) {
  const uint32_t n = integerCount(value);
  const uint32_t keep = k > 0 ? static_cast<uint32_t>(k) : 0;
  while (length > 3 + n + keep && value[length - 1] == '0') --length;
}

void setInternalENFractionDigits(int32_t k, unsigned char* value, uint32_t& length,
                                 uint32_t maximumLength) {
  const uint32_t n = integerCount(value);
  const uint32_t wanted = k > 0 ? static_cast<uint32_t>(k) : 0;
  // Relies on length being at least 3 plus the integer count, as the subtraction is unsigned.
  const uint32_t f = length - 3 - n;
  if (f > wanted) {
    if (value[3 + n + wanted] >= '5') {
      dropInternalENDigitsRounded(value, length, f - wanted);
    } else {
      length = 3 + n + wanted;
    }
  } else if (f < wanted) {
    uint32_t end = 3 + n + wanted;
    // Padding stops at the room available: 7.25 set to four digits with a maximum of 7 bytes
    // becomes 7.250.
    if (end > maximumLength) end = maximumLength;
    while (length < end) value[length++] = '0';
  }
}
