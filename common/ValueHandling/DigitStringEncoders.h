// The nine writers of a digit string into a decimal target: unsigned and six signed plain
// decimals (digits right-aligned behind '0's, the fraction rounded away half up), packed
// decimal (scaled by its implied decimal places) and edited numeric text (its layout). Each
// always writes its target and reports lost digits and signs through its status. Inline, so
// that each is compiled into the converters that use it.
#pragma once

#include <cstring>

#include "common/ValueHandling/ConversionStatus.h"
#include "common/ValueHandling/DigitString.h"
#include "common/ValueHandling/EditedNumericWriting.h"
#include "common/ValueHandling/PlainDecimalSignByte.h"

namespace digit_string_detail {

// The plain-decimal digit area: integer digits right-aligned behind '0's, the fraction rounded
// away half up; digits and carries without room give ConversionOverflow.
inline ConversionStatus writeDigitArea(const DigitString& digits, unsigned char* area,
                                       uint32_t n) {
  ConversionStatus status = ConversionOk;
  bool roundUp = false;
  if (digits.fractionDigitCount > 0) {
    const char* fraction = digits.fractionDigits;
    uint32_t count = digits.fractionDigitCount;
    truncateFraction(0, fraction, count, roundUp, status, false);
  }
  const uint32_t count = digits.integerDigitCount;
  const uint32_t copied = count < n ? count : n;
  std::memset(area, '0', n - copied);
  if (copied > 0) std::memcpy(area + (n - copied), digits.integerDigits + (count - copied), copied);
  for (uint32_t k = 0; k < count - copied; ++k) {
    if (digits.integerDigits[k] != '0') {
      status = ConversionOverflow;
      break;
    }
  }
  if (roundUp) {
    int64_t p = static_cast<int64_t>(n) - 1;
    for (; p >= 0 && area[p] == '9'; --p) area[p] = '0';
    if (p >= 0) {
      ++area[p];
    } else {
      status = ConversionOverflow;
    }
  }
  return status;
}

inline bool areaIsZero(const unsigned char* area, uint32_t n) {
  for (uint32_t k = 0; k < n; ++k) {
    if (area[k] != '0') return false;
  }
  return true;
}

// The sign a signed plain decimal writes: never a negative zero where the value became zero.
inline char signToWrite(const DigitString& digits, ConversionStatus status,
                        const unsigned char* area, uint32_t n) {
  if (digits.sign == '-' && (digits.integerDigitCount == 0 || status == ConversionOverflow) &&
      areaIsZero(area, n)) {
    return '+';
  }
  return digits.sign;
}

}  // namespace digit_string_detail

// Unsigned plain decimal: the magnitude; a negative value reports ConversionSignLost.
struct DigitsInputANEncodingFunctions {
  using Options = DigitsInputEncodingOptions;
  static ConversionStatus encode(const DigitString& digits, const Options&,
                                 unsigned char* target, uint32_t& targetLength) {
    ConversionStatus status = digit_string_detail::writeDigitArea(digits, target, targetLength);
    if (digits.sign == '-' &&
        (!digit_string_detail::areaIsZero(target, targetLength) || status != ConversionOk)) {
      status = ConversionSignLost;
    }
    return status;
  }
};

// A signed plain decimal with its sign in the first byte.
template <class SignByte>
struct DigitsInputLeadingSignDecimalEncodingFunctions {
  using Options = DigitsInputEncodingOptions;
  static ConversionStatus encode(const DigitString& digits, const Options&,
                                 unsigned char* target, uint32_t& targetLength) {
    const uint32_t n = targetLength;
    if (n == 0) return ConversionOverflow;  // no sign position
    if constexpr (!SignByte::kOverpunched) {
      ConversionStatus status = digit_string_detail::writeDigitArea(digits, target + 1, n - 1);
      target[0] = SignByte::encodeSignByte(
          digit_string_detail::signToWrite(digits, status, target + 1, n - 1));
      return status;
    } else {
      ConversionStatus status = digit_string_detail::writeDigitArea(digits, target, n);
      SignByte::encodeSignByte(digit_string_detail::signToWrite(digits, status, target, n),
                               target);
      return status;
    }
  }
};

// A signed plain decimal with its sign in the last byte.
template <class SignByte>
struct DigitsInputTrailingSignDecimalEncodingFunctions {
  using Options = DigitsInputEncodingOptions;
  static ConversionStatus encode(const DigitString& digits, const Options&,
                                 unsigned char* target, uint32_t& targetLength) {
    const uint32_t n = targetLength;
    if (n == 0) return ConversionOverflow;
    if constexpr (!SignByte::kOverpunched) {
      ConversionStatus status = digit_string_detail::writeDigitArea(digits, target, n - 1);
      target[n - 1] = SignByte::encodeSignByte(
          digit_string_detail::signToWrite(digits, status, target, n - 1));
      return status;
    } else {
      ConversionStatus status = digit_string_detail::writeDigitArea(digits, target, n);
      SignByte::encodeSignByte(digit_string_detail::signToWrite(digits, status, target, n),
                               target + n - 1);
      return status;
    }
  }
};

// Packed decimal: the value times ten to the scale, rounded half up, in 2n - 1 digit nibbles
// and a sign nibble C (positive or zero) or D (negative).
struct DigitsInputPDEncodingFunctions {
  using Options = DigitsInputPDEncodingOptions;
  static ConversionStatus encode(const DigitString& digits, const Options& options,
                                 unsigned char* target, uint32_t& targetLength) {
    const uint32_t n = targetLength;
    if (n == 0) return ConversionOverflow;
    const char* integer = digits.integerDigits;
    uint32_t integerCount = digits.integerDigitCount;
    const char* fraction = digits.fractionDigits;
    uint32_t fractionCount = digits.fractionDigitCount;
    // Scaling: the digits with the point moved by the scale, zeros added where it leaves them.
    DigitString scaled;
    if (options.scale != 0 && integerCount + fractionCount > 0) {
      const int64_t s = options.scale;
      const int64_t total = static_cast<int64_t>(integerCount) + fractionCount;
      int64_t point = static_cast<int64_t>(integerCount) + s;
      const int64_t front = point < 0 ? -point : 0;
      const int64_t back = point > total ? point - total : 0;
      const int64_t size = front + total + back;
      char* buffer = size <= 0xFFFFFFFF ? scaled.bufferOfAtLeast(static_cast<uint32_t>(size))
                                        : nullptr;
      if (buffer == nullptr) {
        std::memset(target, 0, n);
        target[n - 1] = 0x0C;
        return ConversionOverflow;
      }
      std::memset(buffer, '0', static_cast<size_t>(front));
      if (integerCount > 0) std::memcpy(buffer + front, integer, integerCount);
      if (fractionCount > 0) std::memcpy(buffer + front + integerCount, fraction, fractionCount);
      std::memset(buffer + front + total, '0', static_cast<size_t>(back));
      point += front;
      integer = buffer;
      integerCount = static_cast<uint32_t>(point);
      while (integerCount > 0 && integer[0] == '0') {
        ++integer;
        --integerCount;
      }
      fraction = buffer + point;
      fractionCount = static_cast<uint32_t>(size - point);
    }
    ConversionStatus status = ConversionOk;
    bool roundUp = false;
    if (fractionCount > 0) truncateFraction(0, fraction, fractionCount, roundUp, status, false);
    static const char kZero = '0';
    if (integerCount == 0) {
      integer = &kZero;
      integerCount = 1;
    }
    // Nibbles: 2n - 1 digit positions, right-aligned, then the carry of a round-up.
    const uint64_t positions = 2 * static_cast<uint64_t>(n) - 1;
    const uint32_t copied = integerCount < positions ? integerCount
                                                     : static_cast<uint32_t>(positions);
    if (copied < integerCount) status = ConversionOverflow;
    bool nonZero = false;
    bool carry = roundUp;
    for (uint64_t pos = positions; pos-- > 0;) {
      const uint64_t fromEnd = positions - 1 - pos;
      int digit = fromEnd < copied ? integer[integerCount - 1 - fromEnd] - '0' : 0;
      if (carry) {
        if (++digit == 10) {
          digit = 0;
        } else {
          carry = false;
        }
      }
      if (digit != 0) nonZero = true;
      // Digit position pos: byte pos / 2, high nibble when pos is even.
      unsigned char& byte = target[pos / 2];
      if (pos % 2 == 0) {
        byte = static_cast<unsigned char>((byte & 0x0F) | (digit << 4));
      } else {
        byte = static_cast<unsigned char>((byte & 0xF0) | digit);
      }
    }
    if (carry) status = ConversionOverflow;
    const unsigned char signNibble = digits.sign == '-' && nonZero ? 0x0D : 0x0C;
    target[n - 1] = static_cast<unsigned char>((target[n - 1] & 0xF0) | signNibble);
    return status;
  }
};

// Edited numeric text in the target's layout.
struct DigitsInputENEncodingFunctions {
  using Options = DigitsInputENEncodingOptions;
  static ConversionStatus encode(const DigitString& digits, const Options& options,
                                 unsigned char* target, uint32_t& targetLength) {
    return encodeEditedNumeric(digits.sign, digits.integerDigits, digits.integerDigitCount,
                               digits.fractionDigits, digits.fractionDigitCount,
                               reinterpret_cast<char*>(target), targetLength, options);
  }
};

template <class SignByte>
class DigitsInputLeadingSignDecimalEncoder
    : public DigitsInputNumberEncoderWithImp<
          DigitsInputLeadingSignDecimalEncodingFunctions<SignByte>> {};

template <class SignByte>
class DigitsInputTrailingSignDecimalEncoder
    : public DigitsInputNumberEncoderWithImp<
          DigitsInputTrailingSignDecimalEncodingFunctions<SignByte>> {};
