// Conversions between the ten built-in machine number types (signed and unsigned integers of
// 1, 2, 4 and 8 bytes, 4- and 8-byte floats), one converter class per ordered pair. Narrowing
// keeps the low-order bytes, floats become integers rounded half away from zero, a double
// beyond the float range is clamped; statuses are 0, 258 and 259 only. Values are read and
// written in the machine's byte order at any alignment.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>

#include "common/ValueHandling/ValueFormatConverterWithImp.h"

// The signedness of a binary integer side, as a template argument: signed (IntArchitecture)
// or unsigned (UIntArchitecture).
struct SignedBinaryIntegerKind {
  static constexpr bool kSigned = true;
};
struct UnsignedBinaryIntegerKind {
  static constexpr bool kSigned = false;
};

// The stored value of an out-of-range float to integer conversion: |x| rounded half up, reduced
// modulo 2^64 (NaN and infinities give 8000000000000000), negated for a negative x.
uint64_t roundAndWrap(double x);

namespace builtin_ctype_detail {

template <class T>
inline T load(const void* source) {
  T value;
  std::memcpy(&value, source, sizeof value);
  return value;
}

template <class T>
inline void store(void* target, T value) {
  std::memcpy(target, &value, sizeof value);
}

// x rounded half away from zero into T, with the status of the range test on the unrounded x.
template <class T>
inline ConversionStatus floatToInteger(double x, T& out) {
  constexpr bool isSigned = std::is_signed_v<T>;
  constexpr int bits = 8 * sizeof(T);
  bool outOfRange;
  if (std::isnan(x)) {
    outOfRange = true;
  } else if constexpr (bits == 64) {
    const double limit = isSigned ? 9223372036854775808.0 : 18446744073709551616.0;
    outOfRange = x >= limit || (isSigned ? x < -limit : x < 0);
  } else {
    outOfRange = x > static_cast<double>(std::numeric_limits<T>::max()) ||
                 x < static_cast<double>(std::numeric_limits<T>::min());
  }
  if (!outOfRange) {
    double t = std::trunc(x);
    const double f = x - t;
    if (f >= 0.5) t += 1;
    if (f <= -0.5) t -= 1;
    out = static_cast<T>(t);
    return ConversionOk;
  }
  out = static_cast<T>(roundAndWrap(x));
  return !isSigned && x < 0 ? ConversionSignLost : ConversionOverflow;
}

}  // namespace builtin_ctype_detail

template <class S, class T>
struct BuiltInCTypesConversionImp {
  static ConversionStatus convert(const void* source, uint32_t&, void* target,
                                  uint32_t& targetLength, ValueFormatConversionInfo*) {
    using namespace builtin_ctype_detail;
    targetLength = sizeof(T);
    const S value = load<S>(source);
    ConversionStatus status = ConversionOk;
    T result;
    if constexpr (std::is_same_v<S, T>) {
      std::memcpy(&result, &value, sizeof value);
    } else if constexpr (std::is_integral_v<S> && std::is_integral_v<T>) {
      result = static_cast<T>(value);
      if (!std::in_range<T>(value)) {
        status = value < 0 ? ConversionSignLost : ConversionOverflow;
      }
    } else if constexpr (std::is_integral_v<S>) {
      result = static_cast<T>(value);
    } else if constexpr (std::is_floating_point_v<T>) {
      if constexpr (sizeof(T) > sizeof(S)) {
        result = static_cast<T>(value);
      } else {
        const double x = value;
        constexpr double largest = std::numeric_limits<float>::max();
        constexpr double smallest = std::numeric_limits<float>::min();
        if (x > largest) {
          result = std::numeric_limits<float>::max();
          status = ConversionOverflow;
        } else if (x < -largest) {
          result = -std::numeric_limits<float>::max();
          status = ConversionOverflow;
        } else if (x > -smallest && x < smallest) {
          result = 0.0f;
        } else {
          result = static_cast<float>(x);
        }
      }
    } else {
      status = floatToInteger<T>(static_cast<double>(value), result);
    }
    store(target, result);
    return status;
  }
};

template <class S, class T>
class BuiltInCTypesConverter : public ValueFormatConverterWithImp<BuiltInCTypesConversionImp<S, T>> {
};
