// Machine numbers written straight into plain decimal digit fields: the unsigned form (AN,
// digits only) from the built-in integers, and the leading-separate-sign form (LS, a '+' or '-'
// byte and digits) from the built-in integers and floats. Integers, no scale.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "common/ValueHandling/ValueFormatConverterWithImp.h"

// Writes v right-aligned into area[0, m) with '0' before it; ConversionOverflow when digits
// remain after the first position (the area then holds the low-order m digits).
ConversionStatus writePlainDecimalDigits(uint64_t v, unsigned char* area, uint32_t m);

// A signed value (negative flag, magnitude) into an LS field of n bytes.
ConversionStatus writeLeadingSignDecimal(bool negative, uint64_t magnitude, unsigned char* target,
                                         uint32_t n);

template <class T>
struct BuiltInCIntegerTypeToDecimalANConversionImp {
  static ConversionStatus convert(const void* source, uint32_t&, void* target,
                                  uint32_t& targetLength, ValueFormatConversionInfo*) {
    T value;
    std::memcpy(&value, source, sizeof value);
    auto* out = static_cast<unsigned char*>(target);
    const uint32_t n = targetLength;
    if (value >= 0) return writePlainDecimalDigits(static_cast<uint64_t>(value), out, n);
    // No sign position: the magnitude in all but the first byte.
    if (n >= 1) {
      out[0] = '0';
      if (n >= 2) writePlainDecimalDigits(~static_cast<uint64_t>(value) + 1, out + 1, n - 1);
    }
    return ConversionSignLost;
  }
};

template <class T>
class BuiltInCIntegerTypeToDecimalANConverter
    : public ValueFormatConverterWithImp<BuiltInCIntegerTypeToDecimalANConversionImp<T>> {};

template <class T>
struct BuiltInCIntegerTypeToDecimalLSConversionImp {
  static ConversionStatus convert(const void* source, uint32_t&, void* target,
                                  uint32_t& targetLength, ValueFormatConversionInfo*) {
    T value;
    std::memcpy(&value, source, sizeof value);
    const bool negative = value < 0;
    uint64_t magnitude = static_cast<uint64_t>(value);
    if (negative) magnitude = ~magnitude + 1;
    return writeLeadingSignDecimal(negative, magnitude, static_cast<unsigned char*>(target),
                                   targetLength);
  }
};

template <class T>
class BuiltInCIntegerTypeToDecimalLSConverter
    : public ValueFormatConverterWithImp<BuiltInCIntegerTypeToDecimalLSConversionImp<T>> {};

template <class F>
struct BuiltInCFloatTypeToDecimalLSConversionImp {
  static ConversionStatus convert(const void* source, uint32_t&, void* target,
                                  uint32_t& targetLength, ValueFormatConversionInfo*);
};

template <class F>
class BuiltInCFloatTypeToDecimalLSConverter
    : public ValueFormatConverterWithImp<BuiltInCFloatTypeToDecimalLSConversionImp<F>> {};
