// Fits a value to a fixed-length target of architecture A: a shorter value is filled with A's
// fill byte, a longer one cut (258 unless only fill bytes were cut). Numeric strings must match
// exactly.
#pragma once

#include <cstring>

#include "common/Generic/Utilities/InternalError.h"
#include "common/ValueHandling/ValueFormatConverterWithImp.h"

class RawValueArchitecture;
class CharValueArchitecture;
class NumericStringArchitecture;

template <class A>
struct ValueLengthConversionImp;

// Fill and cut with the byte `fill`.
template <unsigned char Fill>
struct ValueLengthFillConversion {
  static ConversionStatus convert(const void* sourceBytes, std::uint32_t& sourceLength,
                                  void* targetBytes, std::uint32_t& targetLength,
                                  ValueFormatConversionInfo*) {
    auto* source = static_cast<const unsigned char*>(sourceBytes);
    auto* target = static_cast<unsigned char*>(targetBytes);
    std::uint32_t s = sourceLength, t = targetLength;
    if (s <= t) {
      std::memmove(target, source, s);
      std::memset(target + s, Fill, t - s);
      return ConversionOk;
    }
    std::memmove(target, source, t);
    for (std::uint32_t i = t; i < s; ++i) {
      if (source[i] != Fill) return ConversionOverflow;
    }
    return ConversionOk;
  }
};

template <>
struct ValueLengthConversionImp<RawValueArchitecture> : ValueLengthFillConversion<0x00> {};

template <>
struct ValueLengthConversionImp<CharValueArchitecture> : ValueLengthFillConversion<0x20> {};

template <>
struct ValueLengthConversionImp<NumericStringArchitecture> {
  static ConversionStatus convert(const void* source, std::uint32_t& sourceLength, void* target,
                                  std::uint32_t& targetLength, ValueFormatConversionInfo*) {
    if (sourceLength < targetLength) reportInternalError("NumericStringArchitecture", 71);
    if (sourceLength > targetLength) reportInternalError("NumericStringArchitecture", 118);
    std::memmove(target, source, sourceLength);
    return ConversionOk;
  }
};

template <class A>
class ValueLengthConverter : public ValueFormatConverterWithImp<ValueLengthConversionImp<A>> {};
