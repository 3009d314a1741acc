// Binary float targets and byte-order wrappers; see BinaryFloatConversion.h.
#include "common/ValueHandling/BinaryFloatConversion.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "common/Generic/Utilities/InternalError.h"
#include "common/ValueHandling/OracleNumberConversion.h"

// Turns edited numeric text, little-endian binary integers and Oracle NUMBER values into floats or
// doubles. Each converter builds a double first; for a float target it then goes through
// narrowToFloat, which clamps or flushes what a normal float cannot hold. Text is read by
// readEditedNumericDouble, which collects its digits in DigitGroups. Results are stored with
// memcpy, so the target needs no alignment. The templates are defined here, so a new type or
// integer kind needs its own explicit instantiation.
ConversionStatus narrowToFloat(double value, float& result) {
  constexpr double largest = std::numeric_limits<float>::max();
  constexpr double smallest = std::numeric_limits<float>::min();
  if (value > largest) {
    result = std::numeric_limits<float>::max();
    return ConversionOverflow;
  }
  if (value < -largest) {
    result = -std::numeric_limits<float>::max();
    return ConversionOverflow;
  }
  // The bounds are strict, so the smallest normal float itself is still cast. Smaller negative
  // values also become +0.0, and the status stays ConversionOk.
  if (value > -smallest && value < smallest) {
    result = 0.0f;
    return ConversionOk;
  }
  result = static_cast<float>(value);
  return ConversionOk;
}

namespace {

// Gathers digits nine at a time into a double: value := value * 1e9 + group per full group.
struct DigitGroups {
  double value = 0;
  uint64_t group = 0;
  int inGroup = 0;
  // Adds a digit; false when the fold left the value infinite.
  bool add(int digit) {
    // A full group is folded only when a tenth digit arrives, so group stays below 1e9 and keeps
    // the last one to nine digits for finish.
    if (inGroup == 9) {
      value = value * 1e9 + static_cast<double>(group);
      group = 0;
      inGroup = 0;
      if (!std::isfinite(value)) return false;
    }
    group = group * 10 + static_cast<uint64_t>(digit);
    ++inGroup;
    return true;
  }
  // Scales by one ten for each pending digit: 1234567890 leaves value 123456789 and one digit 0,
  // giving 123456789 * 10 + 0. If value is 0, only zeros were folded and the group is the number.
  double finish() const {
    if (value == 0) return static_cast<double>(group);
    double v = value;
    for (int k = 0; k < inGroup; ++k) v *= 10.0;
    return v + static_cast<double>(group);
  }
};

}  // namespace

// Reads the integer digits up to the decimal character, then the fraction as a whole number
// divided by its power of ten, and applies the sign last. Blanks are skipped only ahead of the
// sign, and grouping characters are accepted only in the integer part. Empty text gives 0.0 with
// ConversionOk.
ConversionStatus readEditedNumericDouble(const char* text, uint32_t length,
                                         const EditedNumericDecodingOptions& options,
                                         double& value) {
  value = 0.0;
  uint32_t p = 0;
  while (p < length && (text[p] == ' ' || text[p] == '\t')) ++p;
  bool negative = false;
  if (p < length && (text[p] == '+' || text[p] == '-')) negative = text[p++] == '-';
  DigitGroups integer;
  ConversionStatus status = ConversionOk;
  double result = 0;
  bool fraction = false;
  for (; p < length; ++p) {
    const char c = text[p];
    if (c >= '0' && c <= '9') {
      // p counts text positions, including blanks, sign and grouping characters. A fold can turn
      // infinite only after more than 308 digits.
      if (!integer.add(c - '0') && p >= 308) {
        status = ConversionOverflow;
        result = std::numeric_limits<double>::infinity();
        break;
      }
    } else if (c == options.decimalCharacter) {
      fraction = true;
      break;
    } else if (options.groupingEnabled != 0 && c == options.groupingCharacter) {
      continue;
    } else {
      return ConversionInvalid;
    }
  }
  if (status == ConversionOk) {
    result = integer.finish();
    // The last group is scaled in by finish alone, so an overflow may first show here.
    if (p >= 308 && !std::isfinite(result)) {
      status = ConversionOverflow;
      result = std::numeric_limits<double>::infinity();
    }
  }
  if (status == ConversionOk && fraction) {
    const uint32_t start = p + 1;
    DigitGroups digits;
    double divisor = 1.0;
    uint32_t n = 0;
    uint32_t firstNonZero = 0;  // position from 1 of the first non-zero fraction digit
    for (uint32_t q = start; q < length; ++q) {
      const char c = text[q];
      if (c < '0' || c > '9') return ConversionInvalid;
      digits.add(c - '0');
      ++n;
      // Stops at 1e308, since one more factor would make the divisor infinite; the loop over k
      // below divides the digits by the remaining tens. For ".25" the digits are 25 and the
      // divisor is 100.
      if (n <= 308) divisor *= 10.0;
      if (firstNonZero == 0 && c != '0') firstNonZero = n;
    }
    bool underflow = false;
    // The smallest normal double is about 2.2250738585072014e-308, so its first digit stands at
    // fraction position 308. A first non-zero digit further on is below it; one at 308 needs the
    // digit comparison. There "21" is below, as 1 is less than the second 2, while "3" is not.
    if (result == 0 && n >= 308 && firstNonZero != 0) {
      if (firstNonZero >= 309) {
        underflow = true;
      } else if (firstNonZero == 308) {
        static const char kMinimum[] = "22250738585072014";
        const char* rest = text + start + firstNonZero - 1;
        const uint32_t restLength = n - firstNonZero + 1;
        uint32_t k = 0;
        while (k < restLength && k < 17 && rest[k] == kMinimum[k]) ++k;
        // Below when the text runs out while still equal, or its first differing digit is lower.
        underflow = k < 17 && (k == restLength || rest[k] < kMinimum[k]);
      }
    }
    if (underflow) {
      status = ConversionOverflow;
    } else {
      double f = digits.finish();
      for (uint32_t k = 308; k < n; ++k) f /= 10.0;
      result = f / divisor + result;
    }
  }
  // Leaves zero unsigned, so "-0" gives +0.0.
  if (negative && result != 0) result = -result;
  value = result;
  return status;
}

template <class T>
ConversionStatus EditedNumericToBuiltInCFloatTypeConversionImp<T>::convert(
    const void* source, uint32_t& sourceLength, void* target, uint32_t&,
    ValueFormatConversionInfo* info) {
  double value = 0;
  ConversionStatus status = readEditedNumericDouble(
      static_cast<const char*>(source), sourceLength,
      *static_cast<EditedNumericToBuiltInCFloatTypeConversionInfo*>(info), value);
  if constexpr (sizeof(T) == 8) {
    std::memcpy(target, &value, 8);
  } else {
    float narrowed;
    const ConversionStatus narrowing = narrowToFloat(value, narrowed);
    std::memcpy(target, &narrowed, 4);
    // Keeps the numerically larger status. Invalid text narrows its 0.0 with ConversionOk but
    // stays invalid, while a value fine as a double may still become an overflow here.
    if (narrowing > status) status = narrowing;
  }
  return status;
}

template struct EditedNumericToBuiltInCFloatTypeConversionImp<float>;
template struct EditedNumericToBuiltInCFloatTypeConversionImp<double>;

template <class A>
ConversionStatus BinaryIntegerToFloatConvImp<A>::convert(const void* source,
                                                         uint32_t& sourceLength, void* target,
                                                         uint32_t& targetLength,
                                                         ValueFormatConversionInfo*) {
  const uint32_t n = sourceLength;
  if (n > 8) reportInternalError("ValueHandling/implementation/BinaryIntegerToFloatConv", 157);
  const auto* bytes = static_cast<const unsigned char*>(source);
  // Low bytes come first, so the sign is in the last byte. The single byte 0xFE becomes all ones
  // above FE, which reads as -2. An empty source gives 0.
  const bool negative = A::kSigned && n > 0 && (bytes[n - 1] & 0x80);
  uint64_t bits = negative ? ~uint64_t{0} : 0;
  if (n > 0) std::memcpy(&bits, bytes, n);  // little-endian host: low bytes first
  if (negative && n < 8) bits |= ~uint64_t{0} << (8 * n);
  double value;
  if (n <= 4) {
    value = A::kSigned ? static_cast<double>(static_cast<int32_t>(static_cast<uint32_t>(bits)))
                       : static_cast<double>(static_cast<uint32_t>(bits));
  } else {
    // Negating in unsigned arithmetic also works for the lowest 64-bit value, whose magnitude of
    // 2^63 has no signed counterpart. Both halves convert exactly, so only their sum can round.
    const uint64_t magnitude = negative ? ~bits + 1 : bits;
    value = static_cast<double>(static_cast<uint32_t>(magnitude >> 32)) * 4294967296.0 +
            static_cast<double>(static_cast<uint32_t>(magnitude));
    if (negative) value = -value;
  }
  // The incoming target length selects the type: 8 means double, and any other value gives a float
  // and is set to 4.
  if (targetLength == 8) {
    std::memcpy(target, &value, 8);
    return ConversionOk;
  }
  targetLength = 4;
  float narrowed;
  const ConversionStatus status = narrowToFloat(value, narrowed);
  std::memcpy(target, &narrowed, 4);
  return status;
}

template struct BinaryIntegerToFloatConvImp<SignedBinaryIntegerKind>;
template struct BinaryIntegerToFloatConvImp<UnsignedBinaryIntegerKind>;

template <class T>
ConversionStatus OracleVarNumberToBuiltInCFloatTypeConversionImp<T>::convert(
    const void* source, uint32_t& sourceLength, void* target, uint32_t& targetLength,
    ValueFormatConversionInfo*) {
  OracleNumberReading number;
  sourceLength = readOracleNumber(static_cast<const unsigned char*>(source), number);
  double value = 0.0;
  if (!number.valid) {
    // The target gets a zero even for an invalid number, so it is never left unwritten.
    const T none = 0;
    std::memcpy(target, &none, sizeof none);
    if constexpr (sizeof(T) != 8) targetLength = 4;
    return ConversionInvalid;
  }
  if (!number.zero) {
    static const double kHundreds[] = {1.0, 100.0, 10000.0, 1000000.0};
    // Positions outside the stored digits count as zero. This supplies trailing zeros when the
    // exponent exceeds the digit count, and leading zeros for the negative positions of a small
    // fraction.
    auto digitAt = [&](int32_t i) {
      return i >= 0 && static_cast<uint32_t>(i) < number.digitCount ? number.digit(i) : 0;
    };
    // Collects base-100 digits four at a time in an integer, so the double is touched once per
    // group. Digits 1, 23, 45 with exponent 2 leave e = 123 here, and the fraction below adds 45 /
    // 100, giving 123.45.
    double f = 0;
    int64_t e = 0;
    int r = 0;
    for (int32_t i = 0; i < number.exponent; ++i) {
      e = e * 100 + digitAt(i);
      if (++r == 4) {
        f = f * 1e8 + static_cast<double>(e);
        e = 0;
        r = 0;
      }
    }
    value = f * kHundreds[r] + static_cast<double>(e);
    if (static_cast<int64_t>(number.digitCount) > number.exponent) {
      double s = 0;
      double l = 1.0;
      int64_t h = 0;
      int k = 0;
      // Starts below zero when the exponent is negative: digit 5 with exponent -1 passes one zero
      // first, so k is 2 and the result is 5 / 10000.
      for (int32_t i = number.exponent; i < static_cast<int32_t>(number.digitCount); ++i) {
        h = h * 100 + digitAt(i);
        if (++k == 4) {
          s = s * 1e8 + static_cast<double>(h);
          l *= 1e8;
          h = 0;
          k = 0;
        }
      }
      value += (s * kHundreds[k] + static_cast<double>(h)) / (l * kHundreds[k]);
    }
    if (number.negative) value = -value;
  }
  if constexpr (sizeof(T) == 8) {
    std::memcpy(target, &value, 8);
    return ConversionOk;
  } else {
    targetLength = 4;
    float narrowed;
    const ConversionStatus status = narrowToFloat(value, narrowed);
    std::memcpy(target, &narrowed, 4);
    return status;
  }
}

template struct OracleVarNumberToBuiltInCFloatTypeConversionImp<float>;
template struct OracleVarNumberToBuiltInCFloatTypeConversionImp<double>;
