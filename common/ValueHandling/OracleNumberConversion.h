// The Oracle NUMBER layout and its converters. A value is a length byte L, an exponent byte
// (0xC0 + E positive, 0x3F - E negative, 0x80 zero) and up to 20 base-100 digits (d + 1 positive,
// 101 - d negative), a negative value with fewer than 20 digits ending in the terminator 102.
// Writers from machine integers, floats and edited numeric text; readers into machine integers;
// and the float to 8-byte integer family that goes with them.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "common/ValueHandling/BuiltInCTypeConversion.h"
#include "common/ValueHandling/ValueFormatConverterWithImp.h"

// An Oracle NUMBER read by the reading rules: the consumed length is L + 1.
struct OracleNumberReading {
  bool zero;
  bool negative;
  int32_t exponent;     // base-100 places before the point
  uint32_t digitCount;  // mantissa digits, terminator not counted
  const unsigned char* mantissa;
  // False when a mantissa byte lies outside its sign's digit range (a damaged value).
  bool valid = true;
  // Digit i (0 to 99); only for a valid reading.
  int digit(uint32_t i) const { return negative ? 101 - mantissa[i] : mantissa[i] - 1; }
};

// Reads the value at source; answers L + 1, the bytes the value occupies.
uint32_t readOracleNumber(const unsigned char* source, OracleNumberReading& reading);

// Writes a machine integer's value; answers L + 1.
uint32_t writeOracleNumberFromInteger(bool negative, uint64_t magnitude, unsigned char* target);

// Writes the value of an edited numeric text (process decimal point and grouping), cut to 40
// digits with rounding; answers the status and sets targetLength to L + 1.
ConversionStatus writeOracleNumberFromText(const char* text, uint32_t length, char decimalCharacter,
                                           char groupingCharacter, int32_t groupingEnabled,
                                           unsigned char* target, uint32_t& targetLength);

// Reads S at the source and widens it to a 64-bit integer of S's signedness.
template <class S>
struct BuiltInCIntegerDecoderProducingCLong {
  using Wide = std::conditional_t<std::is_signed_v<S>, int64_t, uint64_t>;
  static Wide decode(const void* source) {
    S value;
    std::memcpy(&value, source, sizeof value);
    return static_cast<Wide>(value);
  }
};

// A 64-bit integer (signed long or unsigned long) as an Oracle NUMBER.
template <class W>
struct BuiltInCLongToOracleNumberConversionImp {
  static ConversionStatus encode(W value, void* target, uint32_t& targetLength) {
    const bool negative = value < 0;
    uint64_t magnitude = static_cast<uint64_t>(value);
    if (negative) magnitude = ~magnitude + 1;
    targetLength = writeOracleNumberFromInteger(negative, magnitude,
                                                static_cast<unsigned char*>(target));
    return ConversionOk;
  }
  static ConversionStatus convert(const void* source, uint32_t&, void* target,
                                  uint32_t& targetLength, ValueFormatConversionInfo*) {
    W value;
    std::memcpy(&value, source, sizeof value);
    return encode(value, target, targetLength);
  }
};

template <class W>
class BuiltInCLongToOracleNumberConverter
    : public ValueFormatConverterWithImp<BuiltInCLongToOracleNumberConversionImp<W>> {};

// A narrow integer widened by Decoder, then encoded by Encoder.
template <class Decoder, class Encoder>
struct GenericNumberThruCLongConversionImp {
  static ConversionStatus convert(const void* source, uint32_t&, void* target,
                                  uint32_t& targetLength, ValueFormatConversionInfo*) {
    return Encoder::encode(Decoder::decode(source), target, targetLength);
  }
};

template <class Decoder, class Encoder>
class GenericNumberThruCLongConverter
    : public ValueFormatConverterWithImp<GenericNumberThruCLongConversionImp<Decoder, Encoder>> {};

template <class Decoder, class Encoder>
class GenericNumberThruCUnsignedLongConverter
    : public ValueFormatConverterWithImp<GenericNumberThruCLongConversionImp<Decoder, Encoder>> {};

// Edited numeric text under the process decimal point and grouping as an Oracle NUMBER.
struct EditedNumericToOracleNumberConversionImp {
  static ConversionStatus convert(const void* source, uint32_t& sourceLength, void* target,
                                  uint32_t& targetLength, ValueFormatConversionInfo*);
};

class EditedNumericToOracleNumberConverter
    : public ValueFormatConverterWithImp<EditedNumericToOracleNumberConversionImp> {};

// A float or double through its text of 6 or 15 significant digits as an Oracle NUMBER.
template <class F>
struct BuiltInCFloatTypeToOracleNumberConversionImp {
  static ConversionStatus convert(const void* source, uint32_t& sourceLength, void* target,
                                  uint32_t& targetLength, ValueFormatConversionInfo*);
};

template <class F>
class BuiltInCFloatTypeToOracleNumberConverter
    : public ValueFormatConverterWithImp<BuiltInCFloatTypeToOracleNumberConversionImp<F>> {};

// An Oracle NUMBER into a built-in integer type T, rounded half away from zero.
template <class T>
struct OracleVarNumberToBuiltInCIntegerTypeConversionImp {
  static ConversionStatus convert(const void* source, uint32_t& sourceLength, void* target,
                                  uint32_t& targetLength, ValueFormatConversionInfo*);
};

template <class T>
class OracleVarNumberToBuiltInCIntegerTypeConverter
    : public ValueFormatConverterWithImp<OracleVarNumberToBuiltInCIntegerTypeConversionImp<T>> {};

// A float or double into an 8-byte integer: rounded half away from zero, out-of-range values
// reduced modulo 2^64 with 258, a negative value into an unsigned target negated with 259.
template <class F, class A>
struct BuiltInCFloatTypeToBinaryIntegerOf8BytesConversionImp {
  static ConversionStatus convert(const void* source, uint32_t& sourceLength, void* target,
                                  uint32_t& targetLength, ValueFormatConversionInfo*);
};

template <class F, class A>
class BuiltInCFloatTypeToBinaryIntegerOf8BytesConverter
    : public ValueFormatConverterWithImp<BuiltInCFloatTypeToBinaryIntegerOf8BytesConversionImp<F, A>> {};
