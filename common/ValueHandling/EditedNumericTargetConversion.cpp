// Edited numeric targets; see EditedNumericTargetConversion.h.
#include "common/ValueHandling/EditedNumericTargetConversion.h"

#include <cstring>

#include "common/Generic/Utilities/DigitPairs.h"
#include "common/ValueHandling/EditedNumericWriting.h"
#include "common/ValueHandling/OracleNumberConversion.h"
#include "common/ValueHandling/vhConvertDoubleFloatToEn.h"

// Turns binary integers, floats and Oracle numbers into edited numeric text in a caller's buffer.
// Integers are reduced to a sign and a 64-bit magnitude whose digits are placed against the right
// end of an area; the layout step then adds blanks or moves the text left. Floats are first made
// into text, Oracle numbers are measured first, and both are copied or written directly if they
// fit; otherwise shared fitting routines take over. On entry targetLength is the room available,
// on return the length used.
ConversionStatus writeScaledDigitText(uint64_t magnitude, int32_t scale, char decimalCharacter,
                                      char* area, uint32_t areaLength, uint32_t& start) {
  start = areaLength;
  if (areaLength == 0) return magnitude == 0 ? ConversionOk : ConversionOverflow;
  if (scale <= 0) {
    uint32_t p = areaLength;
    uint64_t m = magnitude;
    do {
      area[--p] = static_cast<char>('0' + m % 10);
      m /= 10;
    } while (m != 0 && p > 0);
    // The loop stops when either the digits or the room run out. If digits are left over, the
    // low-order ones stay in the area with their leading zeros skipped: 10045 in three positions
    // leaves "45" and an overflow.
    if (m == 0) {
      start = p;
      return ConversionOk;
    }
    while (p < areaLength - 1 && area[p] == '0') ++p;
    start = p;
    return ConversionOverflow;
  }
  if (magnitude == 0) {
    area[areaLength - 1] = '0';
    start = areaLength - 1;
    return ConversionOk;
  }
  char digits[24];
  uint32_t count = 0;
  {
    char reversed[24];
    uint64_t m = magnitude;
    while (m != 0) {
      reversed[count++] = static_cast<char>('0' + m % 10);
      m /= 10;
    }
    for (uint32_t k = 0; k < count; ++k) digits[k] = reversed[count - 1 - k];
  }
  // Up to 40 places the exact text is built locally: a uint64_t has at most 20 digits, so neither
  // text nor fraction can run over. Larger scales go directly to the fitting routine.
  if (scale <= 40) {
    const uint32_t s = static_cast<uint32_t>(scale);
    char text[80];
    uint32_t length = 0;
    uint32_t fractionStart = 0;
    // The last s digits are the fraction. 12345 with scale 2 splits into "123" and "45"; 5 with
    // scale 3 has no whole digits, so "0" is written and two zeros are put before the 5, giving
    // 0.005.
    if (count > s) {
      std::memcpy(text, digits, count - s);
      length = count - s;
      fractionStart = count - s;
    } else {
      text[length++] = '0';
    }
    char fraction[64];
    uint32_t f = 0;
    for (uint32_t z = count; z < s; ++z) fraction[f++] = '0';
    for (uint32_t k = fractionStart; k < count; ++k) fraction[f++] = digits[k];
    while (f > 0 && fraction[f - 1] == '0') --f;
    // A fraction made only of zeros has been trimmed away, and the decimal character is left out
    // with it: 1200 with scale 2 is "12".
    if (f > 0) {
      text[length++] = decimalCharacter;
      std::memcpy(text + length, fraction, f);
      length += f;
    }
    if (length <= areaLength) {
      std::memcpy(area + areaLength - length, text, length);
      start = areaLength - length;
      return ConversionOk;
    }
  }
  return fitScaledDigitText(magnitude, area, areaLength, start, scale, decimalCharacter);
}

namespace {

// A signed value into area: '-' before the magnitude's text, which gets one position less.
ConversionStatus writeSignedText(bool negative, uint64_t magnitude, int32_t scale,
                                 char decimalCharacter, char* area, uint32_t areaLength,
                                 uint32_t& start) {
  if (!negative) {
    return writeScaledDigitText(magnitude, scale, decimalCharacter, area, areaLength, start);
  }
  if (areaLength == 0) {
    start = 0;
    return ConversionOverflow;
  }
  if (areaLength == 1) {
    area[0] = '0';
    start = 0;
    return ConversionOverflow;
  }
  ConversionStatus status = writeScaledDigitText(magnitude, scale, decimalCharacter, area + 1,
                                                 areaLength - 1, start);
  // start was counted from area + 1 and is now counted from area, which leaves at least one
  // position before it for the sign. A lone 0 gets no sign: -1000 in four positions keeps only a
  // single 0 from its last three digits.
  ++start;
  const bool loneZero = start == areaLength - 1 && area[start] == '0';
  if (!loneZero) area[--start] = '-';
  return status;
}

}  // namespace

ConversionStatus writeIntegerEditedNumeric(bool negative, uint64_t magnitude, int32_t scale,
                                           const EditedNumericEncodingOptions& options,
                                           char* target, uint32_t& targetLength) {
  const uint32_t w = options.width < targetLength ? options.width : targetLength;
  uint32_t start = 0;
  if (!options.fixedLayout) {
    ConversionStatus status = writeSignedText(negative, magnitude, scale,
                                              options.decimalCharacter, target, w, start);
    if (options.rightJustified != 0) {
      std::memset(target, ' ', start);
      targetLength = w;
    } else {
      // The digits were produced against the right end, so left-justified text has to be moved to
      // the front; the two ranges may overlap, which memmove allows.
      std::memmove(target, target + start, w - start);
      targetLength = w - start;
    }
    return status;
  }
  const uint32_t f = options.fractionDigits > 0 ? static_cast<uint32_t>(options.fractionDigits) : 0;
  const uint32_t i = options.integerDigits > 0 ? static_cast<uint32_t>(options.integerDigits) : 0;
  targetLength = w;
  uint32_t end = w;
  if (f > 0) {
    if (w < f + 1) {
      // The field cannot hold the fraction positions of its own layout.
      std::memset(target, ' ', w);
      if (w > 0) target[w - 1] = '0';
      return ConversionOverflow;
    }
    std::memset(target + w - f, '0', f);
    target[w - f - 1] = options.decimalCharacter;
    end = w - f - 1;
  }
  uint32_t areaLength = i + (negative ? 1 : 0);
  if (areaLength > end) areaLength = end;
  char* area = target + (end - areaLength);
  ConversionStatus status = writeSignedText(negative, magnitude, scale, options.decimalCharacter,
                                            area, areaLength, start);
  std::memset(target, ' ', end - areaLength + start);
  return status;
}

// The sign bit is taken from the last byte, so the source is read as little-endian. Up to 8 bytes
// go directly through writeIntegerEditedNumeric; for a longer negative value the magnitude is
// written unsigned and the sign is added afterwards.
template <class A>
ConversionStatus BinaryIntegerToEditedNumericConversionImp<A>::convert(
    const void* source, uint32_t& sourceLength, void* target, uint32_t& targetLength,
    ValueFormatConversionInfo* info) {
  auto* own = static_cast<ConversionInfo*>(info);
  const auto* bytes = static_cast<const unsigned char*>(source);
  const uint32_t n = sourceLength;
  const bool negative = A::kSigned && n > 0 && (bytes[n - 1] & 0x80);
  uint64_t low = negative ? ~uint64_t{0} : 0;
  std::memcpy(&low, bytes, n < 8 ? n : 8);
  // The bytes above the source must be ones for the value to be sign-extended: FE FF FF stands for
  // -2, and ~low + 1 then gives the magnitude 2. A negative value has at least one byte, so the
  // shift stays between 8 and 56.
  if (negative && n < 8) low |= ~uint64_t{0} << (8 * n);
  char* out = static_cast<char*>(target);
  if (n <= 8) {
    return writeIntegerEditedNumeric(negative, negative ? ~low + 1 : low, own->scale, *own, out,
                                     targetLength);
  }
  // Longer than 8 bytes: the low-order 8 bytes are the value.
  if (!negative) return writeIntegerEditedNumeric(false, low, 0, *own, out, targetLength);
  if (targetLength == 1) {
    out[0] = '0';
    return ConversionOverflow;
  }
  const uint64_t magnitude = ~low + 1;
  ConversionStatus status;
  uint32_t length = targetLength;
  if (!own->fixedLayout) {
    // Keeps one position for the sign. This blank makes the scan below find at least one, so a
    // free layout takes the p > 0 branch.
    out[0] = ' ';
    uint32_t rest = targetLength - 1;
    status = writeIntegerEditedNumeric(false, magnitude, 0, *own, out + 1, rest);
    length = rest + 1;
  } else {
    status = writeIntegerEditedNumeric(false, magnitude, 0, *own, out, length);
  }
  uint32_t p = 0;
  while (p < length && (out[p] == ' ' || out[p] == '\t')) ++p;
  // The sign goes directly before the first character that is not blank. Only a fixed layout can
  // start without a blank; its first character is then overwritten and the result is an overflow.
  if (p > 0) {
    out[p - 1] = '-';
  } else {
    out[0] = '-';
    status = ConversionOverflow;
  }
  targetLength = length;
  if (status == ConversionOverflow) relayoutEditedNumeric(out, targetLength, *own);
  return status;
}

// The body of convert is defined in this source file, so a kind that is not instantiated here
// would fail to link elsewhere.
template struct BinaryIntegerToEditedNumericConversionImp<SignedBinaryIntegerKind>;
template struct BinaryIntegerToEditedNumericConversionImp<UnsignedBinaryIntegerKind>;

template <class F>
ConversionStatus BuiltInCFloatTypeToEditedNumericConversionImp<F>::convert(
    const void* source, uint32_t&, void* target, uint32_t& targetLength,
    ValueFormatConversionInfo* info) {
  const auto& options = *static_cast<ConversionInfo*>(info);
  F value;
  std::memcpy(&value, source, sizeof value);
  int32_t budget;
  if (options.fixedLayout) {
    budget = options.fractionDigits;
  } else {
    const uint32_t room = options.width - 1;
    budget = room <= 322 ? static_cast<int32_t>(room) : 322;
  }
  char text[344];
  int32_t length = 0;
  const char point = options.decimalCharacter;
  const ConversionStatus written = static_cast<ConversionStatus>(vhConvertDoubleFloatToEn(
      &budget, sizeof(F) == 8 ? 15 : 6, text, &point, 1, &length, static_cast<double>(value)));
  const uint32_t textLength = static_cast<uint32_t>(length);
  char* out = static_cast<char*>(target);
  ConversionStatus laid;
  const uint32_t w = options.rightJustified != 0 && options.width < targetLength ? options.width
                                                                                  : targetLength;
  if (!options.fixedLayout && textLength <= w) {
    if (options.rightJustified != 0) {
      std::memset(out, ' ', w - textLength);
      std::memcpy(out + w - textLength, text, textLength);
      targetLength = w;
    } else {
      std::memcpy(out, text, textLength);
      targetLength = textLength;
    }
    laid = ConversionOk;
  } else {
    laid = encodeDigitText(text, textLength, 1, static_cast<uint32_t>(budget), out, targetLength,
                           options);
    // An inexact layout counts as success for a float source; an overflow is still passed on.
    if (laid == ConversionInexact) laid = ConversionOk;
  }
  // A failure of the number-to-text step outranks the status of the layout, which has been carried
  // out in either case.
  return written != ConversionOk ? written : laid;
}

template struct BuiltInCFloatTypeToEditedNumericConversionImp<float>;
template struct BuiltInCFloatTypeToEditedNumericConversionImp<double>;

namespace {

// The length of an Oracle number's text (see writeOracleNumberText).
uint32_t oracleNumberTextLength(const OracleNumberReading& number) {
  if (number.zero) return 1;
  // The number is held as base-100 digits, exponent of them before the point. This sum must agree
  // with writeOracleNumberText character for character, because the caller places the text by it.
  // 123.45 has the digits 1, 23, 45 and exponent 2: 1 + 4 + 1 = 6.
  const int32_t e = number.exponent;
  const int32_t n = static_cast<int32_t>(number.digitCount);
  int32_t length = number.negative ? 1 : 0;
  if (e <= 0) {
    length += 2 + 2 * (-e) + 2 * n;
  } else {
    length += (number.digit(0) >= 10 ? 2 : 1) + 2 * (n - 1) + (e < n ? 1 : 0);
    if (e > n) length += 2 * (e - n);
  }
  // A last fraction pair such as 50 is written as "5", one character less: the digit 50 with
  // exponent -1 is "0.005", and 2 + 2 + 2 - 1 = 5.
  if (e < n && number.digit(static_cast<uint32_t>(n - 1)) % 10 == 0) --length;
  return static_cast<uint32_t>(length);
}

// An Oracle number as text at `at`: sign, digits and the point where the value has a fraction,
// no trailing zero of the fraction; "0" for zero. Answers the length.
uint32_t writeOracleNumberText(const OracleNumberReading& number, char point, char* at) {
  const DigitPairs& kPairs = kDigitPairs;
  char* p = at;
  if (number.zero) {
    *p++ = '0';
    return 1;
  }
  const int32_t e = number.exponent;
  const int32_t n = static_cast<int32_t>(number.digitCount);
  if (number.negative) *p++ = '-';
  int32_t first = 0;
  if (e <= 0) {
    *p++ = '0';
    // With exponent 0 the point is not written here: the fraction step below writes it when i
    // equals e, and writing it in both places would double it.
    if (e < 0) {
      *p++ = point;
      for (int32_t z = 0; z < -2 * e; ++z) *p++ = '0';
    }
  } else {
    const int d = number.digit(0);
    if (d >= 10) *p++ = kPairs.text[2 * d];
    *p++ = kPairs.text[2 * d + 1];
    first = 1;
  }
  // The whole digits two by two, then the point and the fraction's.
  int32_t i = first;
  for (const int32_t whole = e < n ? e : n; i < whole; ++i, p += 2) {
    std::memcpy(p, &kPairs.text[2 * number.digit(static_cast<uint32_t>(i))], 2);
  }
  if (i < n) {
    if (i == e) *p++ = point;
    for (; i + 1 < n; ++i, p += 2) {
      std::memcpy(p, &kPairs.text[2 * number.digit(static_cast<uint32_t>(i))], 2);
    }
    // The fraction ends without a trailing zero.
    const int d = number.digit(static_cast<uint32_t>(i));
    *p++ = kPairs.text[2 * d];
    if (d % 10 != 0) *p++ = kPairs.text[2 * d + 1];
  }
  for (int32_t z = 0; z < 2 * (e - n); ++z) *p++ = '0';
  return static_cast<uint32_t>(p - at);
}

}  // namespace

template <AlignmentType Alignment>
ConversionStatus OracleVarNumToEditedNumericConversionImp<Alignment>::convert(
    const void* source, uint32_t& sourceLength, void* target, uint32_t& targetLength,
    ValueFormatConversionInfo*) {
  OracleNumberReading number;
  sourceLength = readOracleNumber(static_cast<const unsigned char*>(source), number);
  if (!number.valid) {
    std::memset(target, ' ', targetLength);
    return ConversionInvalid;
  }
  // Only a value with a fraction shows the process decimal point.
  const bool fraction =
      !number.zero && number.exponent < static_cast<int32_t>(number.digitCount);
  const char point = fraction ? EditedNumericDecodingOptions().decimalCharacter : '.';
  char* out = static_cast<char*>(target);
  // Measuring first lets the text go directly to its right-justified place; the writer itself
  // checks no bounds.
  const uint32_t length = oracleNumberTextLength(number);
  if (length <= targetLength) {
    // Right-justified in the whole target, written in place.
    const uint32_t blanks = targetLength - length;
    if (blanks != 0) std::memset(out, ' ', blanks);
    writeOracleNumberText(number, point, out + blanks);
    return ConversionOk;
  }
  // Sign, '0', point, 128 zeros and 40 digits at most.
  char text[180];
  const uint32_t textLength = writeOracleNumberText(number, point, text);
  uint32_t written = targetLength;
  const ConversionStatus status = layoutText(text, textLength, out, written, point, true);
  // Right-justified in the whole target.
  if (written < targetLength) {
    // The move has to come before the blanks, which could otherwise overwrite text not yet moved.
    std::memmove(out + targetLength - written, out, written);
    std::memset(out, ' ', targetLength - written);
  }
  return status;
}

template struct OracleVarNumToEditedNumericConversionImp<AlignmentType::Right>;
