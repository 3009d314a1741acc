// The nine readers of decimal values into a digit string: unsigned plain decimal, edited
// numeric text, packed decimal and the six signed plain decimals. Each answers ConversionOk or
// ConversionInvalid and never loses a digit; the caller resets the digit string after an
// invalid source. Inline, so that each is compiled into the converters that use it.
#pragma once

#include <cstring>

#include "common/ValueHandling/ConversionStatus.h"
#include "common/ValueHandling/DigitString.h"
#include "common/ValueHandling/PlainDecimalSignByte.h"

namespace digit_string_detail {

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Digits of span after their leading zeros, all checked; the integer digits of digits.
inline ConversionStatus takeIntegerDigits(const char* span, uint32_t count, DigitString& digits) {
  uint32_t p = 0;
  while (p < count && span[p] == '0') ++p;
  for (uint32_t k = p; k < count; ++k) {
    if (!isDigit(span[k])) return ConversionInvalid;
  }
  digits.integerDigits = span + p;
  digits.integerDigitCount = count - p;
  digits.fractionDigits = nullptr;
  digits.fractionDigitCount = 0;
  return ConversionOk;
}

}  // namespace digit_string_detail

// Unsigned plain decimal: digits only.
struct DigitsOutputANDecodingFunctions {
  using Options = DigitsOutputDecodingOptions;
  static ConversionStatus decode(const unsigned char* source, uint32_t length, const Options&,
                                 DigitString& digits) {
    digits.sign = '+';
    return digit_string_detail::takeIntegerDigits(reinterpret_cast<const char*>(source), length,
                                                  digits);
  }
};

// Edited numeric text under the source's decimal and grouping characters.
struct DigitsOutputENDecodingFunctions {
  using Options = DigitsOutputENDecodingOptions;
  static ConversionStatus decode(const unsigned char* source, uint32_t length,
                                 const Options& options, DigitString& digits) {
    return parseEditedNumeric(options.decimalCharacter, options.groupingCharacter,
                              options.groupingEnabled, reinterpret_cast<const char*>(source),
                              length, digits.digitBuffer, digits.sign, digits.integerDigits,
                              digits.integerDigitCount, digits.fractionDigits,
                              digits.fractionDigitCount);
  }
};

// Packed decimal: 2n - 1 digit nibbles and a sign nibble, the decimal point placed by the scale.
struct DigitsOutputPDDecodingFunctions {
  using Options = DigitsOutputPDDecodingOptions;
  static ConversionStatus decode(const unsigned char* source, uint32_t length,
                                 const Options& options, DigitString& digits) {
    if (length == 0) return ConversionInvalid;
    const int64_t scale = options.scale;
    const uint64_t digitCount = 2 * static_cast<uint64_t>(length) - 1;
    const uint64_t implied = scale < 0 ? static_cast<uint64_t>(-scale) : 0;
    const uint64_t needed = scale >= 0 ? (digitCount > static_cast<uint64_t>(scale)
                                              ? digitCount : static_cast<uint64_t>(scale))
                                       : digitCount + implied;
    if (needed > 0xFFFFFFFFu) return ConversionInvalid;
    char* buffer = digits.bufferOfAtLeast(static_cast<uint32_t>(needed));
    if (buffer == nullptr) return ConversionInvalid;
    // Digits stand at the end of the buffer, before the room for implied zeros.
    char* end = buffer + (needed - implied);
    char* p = end;
    const unsigned char last = source[length - 1];
    switch (last & 0x0F) {
      case 0xA: case 0xC: case 0xE: case 0xF: digits.sign = '+'; break;
      case 0xB: case 0xD: digits.sign = '-'; break;
      default: return ConversionInvalid;
    }
    if ((last >> 4) > 9) return ConversionInvalid;
    *--p = static_cast<char>('0' + (last >> 4));
    for (int64_t b = static_cast<int64_t>(length) - 2; b >= 0; --b) {
      const unsigned char byte = source[b];
      if ((byte & 0x0F) > 9 || (byte >> 4) > 9) return ConversionInvalid;
      *--p = static_cast<char>('0' + (byte & 0x0F));
      *--p = static_cast<char>('0' + (byte >> 4));
    }
    while (p < end && *p == '0') ++p;
    const uint32_t b = static_cast<uint32_t>(end - p);
    digits.fractionDigits = nullptr;
    digits.fractionDigitCount = 0;
    if (scale == 0 || b == 0) {
      digits.integerDigits = p;
      digits.integerDigitCount = b;
      return ConversionOk;
    }
    if (scale < 0) {
      std::memset(end, '0', implied);
      digits.integerDigits = p;
      digits.integerDigitCount = static_cast<uint32_t>(b + implied);
      return ConversionOk;
    }
    const uint32_t s = static_cast<uint32_t>(scale);
    if (b >= s) {
      digits.integerDigits = p;
      digits.integerDigitCount = b - s;
      digits.fractionDigits = p + (b - s);
    } else {
      const uint32_t zeros = s - b;
      std::memset(p - zeros, '0', zeros);
      digits.integerDigits = p;
      digits.integerDigitCount = 0;
      digits.fractionDigits = p - zeros;
    }
    uint32_t fraction = b >= s ? s : s;
    while (fraction > 0 && digits.fractionDigits[fraction - 1] == '0') --fraction;
    digits.fractionDigitCount = fraction;
    return ConversionOk;
  }
};

// A signed plain decimal with its sign in the first byte.
template <class SignByte>
struct DigitsOutputLeadingSignDecimalDecodingFunctions {
  using Options = DigitsOutputDecodingOptions;
  static ConversionStatus decode(const unsigned char* source, uint32_t length, const Options&,
                                 DigitString& digits) {
    if (length == 0) return ConversionInvalid;
    if constexpr (!SignByte::kOverpunched) {
      if (!SignByte::decodeSignByte(source[0], digits.sign)) return ConversionInvalid;
      return digit_string_detail::takeIntegerDigits(reinterpret_cast<const char*>(source) + 1,
                                                    length - 1, digits);
    } else {
      char sign;
      char digit;
      if (!SignByte::decodeSignByte(source[0], sign, digit)) return ConversionInvalid;
      char* copy = digits.bufferOfAtLeast(length);
      if (copy == nullptr) return ConversionInvalid;
      std::memcpy(copy, source, length);
      copy[0] = digit;
      digits.sign = sign;
      return digit_string_detail::takeIntegerDigits(copy, length, digits);
    }
  }
};

// A signed plain decimal with its sign in the last byte.
template <class SignByte>
struct DigitsOutputTrailingSignDecimalDecodingFunctions {
  using Options = DigitsOutputDecodingOptions;
  static ConversionStatus decode(const unsigned char* source, uint32_t length, const Options&,
                                 DigitString& digits) {
    if (length == 0) return ConversionInvalid;
    if constexpr (!SignByte::kOverpunched) {
      if (!SignByte::decodeSignByte(source[length - 1], digits.sign)) return ConversionInvalid;
      return digit_string_detail::takeIntegerDigits(reinterpret_cast<const char*>(source),
                                                    length - 1, digits);
    } else {
      char sign;
      char digit;
      if (!SignByte::decodeSignByte(source[length - 1], sign, digit)) return ConversionInvalid;
      char* copy = digits.bufferOfAtLeast(length);
      if (copy == nullptr) return ConversionInvalid;
      std::memcpy(copy, source, length);
      copy[length - 1] = digit;
      digits.sign = sign;
      return digit_string_detail::takeIntegerDigits(copy, length, digits);
    }
  }
};

template <class SignByte>
class DigitsOutputLeadingSignDecimalDecoder
    : public DigitsOutputNumberDecoderWithImp<
          DigitsOutputLeadingSignDecimalDecodingFunctions<SignByte>> {};

template <class SignByte>
class DigitsOutputTrailingSignDecimalDecoder
    : public DigitsOutputNumberDecoderWithImp<
          DigitsOutputTrailingSignDecimalDecodingFunctions<SignByte>> {};
