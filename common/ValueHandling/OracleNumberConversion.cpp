// Oracle NUMBER writers and readers; see OracleNumberConversion.h.
#include "common/ValueHandling/OracleNumberConversion.h"

#include <cmath>
#include <limits>

#include "common/Generic/Utilities/LocaleConventions.h"
#include "common/Generic/Utilities/ProcessLocale.h"
#include "common/ValueHandling/EditedNumericText.h"
#include "common/ValueHandling/vhConvertDoubleFloatToEn.h"

namespace {

// Converts integers, floats and edited text into Oracle NUMBER bytes, reads those bytes back into
// integers, and turns floats into 8-byte integers. Floats first become text and share the text
// writer, and the NUMBER writers all end in writeZero or writeDigits. Throughout, the base-100
// digits form a fraction scaled by 100 to the exponent: 123.4 is the digits 1, 23, 40 with
// exponent 2. Each converter stores a result whatever its status, so a status other than
// ConversionOk still comes with a filled target.
constexpr unsigned char kTerminator = 102;

uint32_t writeZero(unsigned char* target) {
  target[0] = 1;
  target[1] = 0x80;
  return 2;
}

// Writes L, the exponent byte and the base-100 digits (values 0-99) of a non-zero value.
uint32_t writeDigits(bool negative, int32_t exponent, const int* digits, uint32_t count,
                     unsigned char* target) {
  // Digits start after the length and exponent bytes. With at most 20 digits the result never
  // passes 22 bytes, since the terminator is added only below 20.
  uint32_t p = 2;
  for (uint32_t i = 0; i < count; ++i) {
    target[p++] = static_cast<unsigned char>(negative ? 101 - digits[i] : digits[i] + 1);
  }
  if (negative && count < 20) target[p++] = kTerminator;
  // The length leaves itself out: -5 with exponent 1 becomes 3, 0x3E, 96, 102.
  target[0] = static_cast<unsigned char>(p - 1);
  // Exponents must stay within -64 to 63; beyond that the byte would run into the other sign's
  // range.
  target[1] = static_cast<unsigned char>(negative ? 0x3F - exponent : 0xC0 + exponent);
  return p;
}

// The process decimal character and grouping.
void processCharacters(char& decimalCharacter, char& groupingCharacter, int32_t& groupingEnabled) {
  EditedNumericDecodingOptions options;
  decimalCharacter = options.decimalCharacter;
  groupingCharacter = options.groupingCharacter;
  groupingEnabled = options.groupingEnabled;
}

}  // namespace

// Starts from a valid zero, so the early return needs to set nothing more. A length above 21 also
// reads as zero, yet the answer still counts all its bytes.
uint32_t readOracleNumber(const unsigned char* source, OracleNumberReading& reading) {
  const uint32_t l = source[0];
  reading = OracleNumberReading{true, false, 0, 0, source + 2};
  // A length of 0 counts no exponent byte: read as zero without looking beyond it.
  if (l == 0 || l > 21 || (l == 1 && source[1] == 0x80)) return l + 1;
  const unsigned char exponentByte = source[1];
  reading.zero = false;
  // The top bit carries the sign: 0xC1 is positive and 0x3E negative, and both give exponent 1.
  reading.negative = (exponentByte & 0x80) == 0;
  if (!reading.negative) {
    reading.exponent = (exponentByte & 0x7F) - 64;
    reading.digitCount = l - 1;
  } else {
    reading.exponent = 63 - (exponentByte & 0x7F);
    reading.digitCount = l - 1;
    // The terminator is taken off before the range check below, where 102 would exceed the highest
    // negative digit byte and mark the value invalid.
    if (reading.digitCount > 0 && source[l] == kTerminator) --reading.digitCount;
  }
  // An exponent byte with no digits after it counts as zero, whatever the exponent.
  if (reading.digitCount == 0) reading.zero = true;
  // Positive digits are stored 1 to 100, negative ones 2 to 101.
  const unsigned low = reading.negative ? 2 : 1;
  const unsigned high = reading.negative ? 101 : 100;
  for (uint32_t i = 0; i < reading.digitCount; ++i) {
    if (reading.mantissa[i] < low || reading.mantissa[i] > high) reading.valid = false;
  }
  return l + 1;
}

uint32_t writeOracleNumberFromInteger(bool negative, uint64_t magnitude, unsigned char* target) {
  // Zero must leave here, because the loop below would divide it by 100 forever.
  if (magnitude == 0) return writeZero(target);
  int32_t exponent = 0;
  // Trailing zero pairs move into the exponent, so they take no digit bytes. 12300 becomes 123
  // with exponent 1; the next loop splits off 23 and 1 and ends at exponent 3.
  while (magnitude % 100 == 0) {
    magnitude /= 100;
    ++exponent;
  }
  // Ten pairs are enough, since the largest 64-bit magnitude has 20 decimal digits.
  int reversed[10];
  uint32_t count = 0;
  while (magnitude != 0) {
    reversed[count++] = static_cast<int>(magnitude % 100);
    magnitude /= 100;
    ++exponent;
  }
  int digits[10];
  for (uint32_t i = 0; i < count; ++i) digits[i] = reversed[count - 1 - i];
  return writeDigits(negative, exponent, digits, count, target);
}

ConversionStatus writeOracleNumberFromText(const char* text, uint32_t length, char decimalCharacter,
                                           char groupingCharacter, int32_t groupingEnabled,
                                           unsigned char* target, uint32_t& targetLength) {
  unsigned char local[512];
  WorkBuffer work(local, sizeof local, 0xFFFFFFFFu);
  char sign;
  const char* integer;
  const char* fraction;
  uint32_t b, f, t, z;
  bool isZero;
  ConversionStatus status = parseEditedNumericNormalized(
      decimalCharacter, groupingCharacter, groupingEnabled, text, length, work, sign, integer, b,
      fraction, f, t, z, isZero);
  // A text that cannot be parsed still leaves a proper zero in the target, along with the parser's
  // status.
  if (status != ConversionOk || isZero) {
    targetLength = writeZero(target);
    return status;
  }
  const bool negative = sign == '-';
  // The pair-aligned digit places, most significant first: a leading '0' for an odd integer
  // part, the integer digits, the fraction digits, a '0' completing an odd last pair. Only the
  // first 42 places matter (40 kept and the one deciding the rounding).
  char places[48];
  uint32_t count = 0;
  int64_t exponent;
  // Counting goes on after the buffer is full, so the parity and the number of pairs stay right
  // for long texts while writes stay inside places.
  auto put = [&](char c) {
    if (count < sizeof places) places[count] = c;
    ++count;
  };
  if (b > 0) {
    // An odd integer part has a half-filled first pair: "123.4" gives exponent 2 and the pairs 01
    // 23 40.
    exponent = (static_cast<int64_t>(b) + 1) / 2;
    const uint32_t half = b % 2;
    uint32_t integerCount = b;
    // Only an even number of zeros is removed, which keeps the pairing aligned; the exponent,
    // taken from the full length, still accounts for them.
    if (f == 0) integerCount -= 2 * (t / 2);  // whole zero pairs at the end
    if (exponent > 63) {
      // Places above 63 are dropped, and the fraction with them.
      status = ConversionOverflow;
      // Skips just enough leading digits to leave 126, or 63 pairs. 127 digits lose 1 and 128 lose
      // 2.
      const int64_t dropped = 2 * (exponent - 63) - half;
      uint64_t start = static_cast<uint64_t>(dropped);
      exponent = 63;
      f = 0;
      // Leading zero pairs of what remains lower the exponent.
      while (start + 1 < integerCount && integer[start] == '0' && integer[start + 1] == '0') {
        start += 2;
        --exponent;
      }
      // Nothing may be left once the high places are gone: a 1 followed by 127 zeros keeps only
      // "10" after the zero pairs are removed, and both digits are dropped.
      if (start >= integerCount || (start + 1 == integerCount && integer[start] == '0')) {
        targetLength = writeZero(target);
        return status;
      }
      for (uint64_t k = start; k < integerCount; ++k) put(integer[k]);
    } else {
      if (half) put('0');
      for (uint32_t k = 0; k < integerCount; ++k) put(integer[k]);
      for (uint32_t k = 0; k < f; ++k) put(fraction[k]);
    }
  } else {
    // Whole zero pairs after the point lower the exponent instead of being stored. "0.00012" skips
    // one pair and gives 01 20 with exponent -1.
    exponent = -static_cast<int64_t>(z / 2);
    const uint32_t skipped = 2 * (z / 2);
    if (exponent < -64) {
      // One pair below the smallest exponent, half or more of the smallest magnitude rounds up to
      // it, written as digit 1 with exponent -64. Anything smaller becomes zero.
      const bool roundsUp = exponent == -65 && fraction[skipped] >= '5';
      if (!roundsUp) {
        targetLength = writeZero(target);
        return ConversionInexact;
      }
      const int one = 1;
      targetLength = writeDigits(negative, -64, &one, 1, target);
      return ConversionInexact;
    }
    for (uint32_t k = skipped; k < f; ++k) put(fraction[k]);
  }
  if (count % 2 == 1) put('0');
  uint32_t pairs = count / 2;
  bool roundUp = false;
  // Only 20 pairs fit. The first digit after them decides the rounding, and an overflow already
  // recorded is not replaced by the milder status.
  if (pairs > 20) {
    if (status == ConversionOk) status = ConversionInexact;
    roundUp = places[40] >= '5';
    pairs = 20;
  }
  if (pairs == 0) {
    targetLength = writeZero(target);
    return status;
  }
  int digits[20];
  for (uint32_t i = 0; i < pairs; ++i) {
    digits[i] = (places[2 * i] - '0') * 10 + (places[2 * i + 1] - '0');
  }
  if (roundUp) {
    int64_t i = static_cast<int64_t>(pairs) - 1;
    // The carry runs left through pairs of 99. If every pair was 99, the value becomes a single 1
    // followed by zeros, one exponent higher.
    for (; i >= 0 && digits[i] == 99; --i) digits[i] = 0;
    if (i >= 0) {
      ++digits[i];
    } else {
      digits[0] = 1;
      ++exponent;
      if (exponent > 63) {
        // Beyond the layout: the largest magnitude it holds.
        exponent = 63;
        for (uint32_t k = 0; k < pairs; ++k) digits[k] = 99;
        status = ConversionOverflow;
      }
    }
  }
  targetLength = writeDigits(negative, static_cast<int32_t>(exponent), digits, pairs, target);
  return status;
}

ConversionStatus EditedNumericToOracleNumberConversionImp::convert(const void* source,
                                                                   uint32_t& sourceLength,
                                                                   void* target,
                                                                   uint32_t& targetLength,
                                                                   ValueFormatConversionInfo*) {
  char decimalCharacter, groupingCharacter;
  int32_t groupingEnabled;
  processCharacters(decimalCharacter, groupingCharacter, groupingEnabled);
  return writeOracleNumberFromText(static_cast<const char*>(source), sourceLength,
                                   decimalCharacter, groupingCharacter, groupingEnabled,
                                   static_cast<unsigned char*>(target), targetLength);
}

template <class F>
ConversionStatus BuiltInCFloatTypeToOracleNumberConversionImp<F>::convert(
    const void* source, uint32_t&, void* target, uint32_t& targetLength,
    ValueFormatConversionInfo*) {
  F value;
  // Copying the bytes lets the source sit at an address not aligned for F.
  std::memcpy(&value, source, sizeof value);
  char decimalCharacter, groupingCharacter;
  int32_t groupingEnabled;
  // The same decimal character goes to the formatter and to the parser, so the text is read back
  // as it was written.
  processCharacters(decimalCharacter, groupingCharacter, groupingEnabled);
  char text[344];
  // Asks for 15 significant digits for a double and 6 for a float. A float 0.1 therefore stays 0.1
  // instead of showing the extra digits it gains when widened.
  int32_t fractionDigits = 332;
  int32_t length = 0;
  const ConversionStatus written = static_cast<ConversionStatus>(vhConvertDoubleFloatToEn(
      &fractionDigits, sizeof(F) == 8 ? 15 : 6, text, &decimalCharacter, 1, &length,
      static_cast<double>(value)));
  const ConversionStatus status = writeOracleNumberFromText(
      text, static_cast<uint32_t>(length), decimalCharacter, groupingCharacter, groupingEnabled,
      static_cast<unsigned char*>(target), targetLength);
  // A formatting problem outranks the status of the second step, but the target has been written
  // by then in either case.
  return written != ConversionOk ? written : status;
}

// The template bodies live in this source file, so a type not instantiated here would fail to
// link.
template struct BuiltInCFloatTypeToOracleNumberConversionImp<float>;
template struct BuiltInCFloatTypeToOracleNumberConversionImp<double>;

template <class T>
ConversionStatus OracleVarNumberToBuiltInCIntegerTypeConversionImp<T>::convert(
    const void* source, uint32_t& sourceLength, void* target, uint32_t&,
    ValueFormatConversionInfo*) {
  OracleNumberReading number;
  // Set before the validity check, so the caller learns how many bytes the value occupies even
  // when it is damaged.
  sourceLength = readOracleNumber(static_cast<const unsigned char*>(source), number);
  if (!number.valid) {
    const T none = 0;
    std::memcpy(target, &none, sizeof none);
    return ConversionInvalid;
  }
  using U = std::make_unsigned_t<T>;
  U stored = 0;  // the value modulo 2^(8 * width)
  ConversionStatus status = ConversionOk;
  if (!number.zero) {
    // The magnitude, saturated at a bound beyond every type's range.
    constexpr unsigned __int128 kBeyond = static_cast<unsigned __int128>(1) << 65;
    // Two accumulators run side by side: magnitude detects overflow, while wrapped keeps the low
    // 64 bits to store. Saturating first keeps the multiplication by 100 well inside 128 bits.
    unsigned __int128 magnitude = 0;
    uint64_t wrapped = 0;
    for (int32_t i = 0; i < number.exponent; ++i) {
      // Places beyond the stored digits are zeros: digits 1, 23 with exponent 3 build 1, 123,
      // 12300.
      const int d = static_cast<uint32_t>(i) < number.digitCount ? number.digit(i) : 0;
      wrapped = wrapped * 100 + static_cast<uint64_t>(d);
      magnitude = magnitude >= kBeyond ? kBeyond : magnitude * 100 + static_cast<unsigned>(d);
    }
    // More digits than integer places means a fraction. Its first pair decides the rounding, so
    // 2.5 gives 3 and, as the sign is applied later, -2.5 gives -3. With a negative exponent the
    // value is below 0.01 and never rounds up.
    if (static_cast<int64_t>(number.digitCount) > number.exponent) {
      status = ConversionInexact;
      if (number.exponent >= 0 && number.digit(static_cast<uint32_t>(number.exponent)) >= 50) {
        ++wrapped;
        ++magnitude;
      }
    }
    // A negative signed value may reach one further than a positive one: for int8_t, -128 fits and
    // 128 overflows.
    const unsigned __int128 limit =
        std::is_signed_v<T> ? (number.negative ? static_cast<unsigned __int128>(
                                                     std::numeric_limits<T>::max()) + 1
                                               : static_cast<unsigned __int128>(
                                                     std::numeric_limits<T>::max()))
                            : static_cast<unsigned __int128>(std::numeric_limits<T>::max());
    if (magnitude > limit) status = ConversionOverflow;
    if (std::is_signed_v<T> && number.negative) wrapped = ~wrapped + 1;
    // Narrowing keeps the low bits, so 300 into uint8_t stores 44.
    stored = static_cast<U>(wrapped);
    // Comes last so that it outranks the other statuses. The magnitude is stored unnegated: -5
    // into uint8_t gives 5.
    if (!std::is_signed_v<T> && number.negative) status = ConversionSignLost;
  }
  std::memcpy(target, &stored, sizeof stored);
  return status;
}

template struct OracleVarNumberToBuiltInCIntegerTypeConversionImp<int8_t>;
template struct OracleVarNumberToBuiltInCIntegerTypeConversionImp<int16_t>;
template struct OracleVarNumberToBuiltInCIntegerTypeConversionImp<int32_t>;
template struct OracleVarNumberToBuiltInCIntegerTypeConversionImp<int64_t>;
template struct OracleVarNumberToBuiltInCIntegerTypeConversionImp<uint8_t>;
template struct OracleVarNumberToBuiltInCIntegerTypeConversionImp<uint16_t>;
template struct OracleVarNumberToBuiltInCIntegerTypeConversionImp<uint32_t>;
template struct OracleVarNumberToBuiltInCIntegerTypeConversionImp<uint64_t>;

namespace {

// |y| rounded half up and reduced modulo 2^64; overflow is set when it had to be reduced.
uint64_t roundedMagnitude(double y, bool& overflow) {
  // Truncating first and then testing the fraction avoids adding 0.5 to y, which would lift
  // 0.49999999999999994 to 1.
  double i = std::trunc(y);
  if (std::fabs(y - i) >= 0.5) i += 1;
  constexpr double twoTo64 = 18446744073709551616.0;
  // A NaN gives 0 and leaves overflow untouched.
  if (std::isnan(i)) return 0;
  if (i >= twoTo64) {
    overflow = true;
    i = i - std::floor(i / twoTo64) * twoTo64;
    if (std::isnan(i)) return 0;  // an infinity
  }
  double high = 0;
  // Converts in two 32-bit halves: 4294967301 splits into 1 and 5, then is joined again by the
  // shift.
  if (i > 4294967295.0) {
    high = std::trunc(i * 0x1p-32);
    i = i - high * 4294967296.0;
  }
  return (static_cast<uint64_t>(high) << 32) + static_cast<uint64_t>(i);
}

}  // namespace

template <class F, class A>
ConversionStatus BuiltInCFloatTypeToBinaryIntegerOf8BytesConversionImp<F, A>::convert(
    const void* source, uint32_t&, void* target, uint32_t&, ValueFormatConversionInfo*) {
  F value;
  std::memcpy(&value, source, sizeof value);
  double x = value;
  ConversionStatus status = ConversionOk;
  bool negative = false;
  uint64_t r;
  if constexpr (!A::kSigned) {
    if (x < 0) {
      status = ConversionSignLost;
      x = -x;
      negative = true;
    }
    bool overflow = false;
    r = roundedMagnitude(x, overflow);
    // A lost sign takes precedence over an overflow.
    if (overflow && status == ConversionOk) status = ConversionOverflow;
  } else {
    // Testing the range before rounding is enough, because doubles near these limits have no
    // fraction left to round. Exactly -2^63 fits, while +2^63 does not.
    if (x < 0) {
      if (x < -9223372036854775808.0) status = ConversionOverflow;
      negative = true;
      x = -x;
    } else if (x >= 9223372036854775808.0) {
      status = ConversionOverflow;
    }
    // Needed only for the call: a magnitude that sets it has already failed the range tests above.
    bool overflow = false;
    r = roundedMagnitude(x, overflow);
  }
  // Two's complement negation modulo 2^64: -1.0 into an unsigned target stores 2^64 - 1.
  if (negative) r = ~r + 1;
  std::memcpy(target, &r, sizeof r);
  return status;
}

template struct BuiltInCFloatTypeToBinaryIntegerOf8BytesConversionImp<float, SignedBinaryIntegerKind>;
template struct BuiltInCFloatTypeToBinaryIntegerOf8BytesConversionImp<float, UnsignedBinaryIntegerKind>;
template struct BuiltInCFloatTypeToBinaryIntegerOf8BytesConversionImp<double, SignedBinaryIntegerKind>;
template struct BuiltInCFloatTypeToBinaryIntegerOf8BytesConversionImp<double, UnsignedBinaryIntegerKind>;
