// Machine numbers written as unsigned and leading-separate-sign plain decimals.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "common/ValueHandling/PlainDecimalTargetConversion.h"

namespace TALVANE_UNITY_ID {

using Result = std::pair<std::string, ConversionStatus>;

// Runs a converter on one machine number and returns the n characters it wrote with its status,
// which the cases compare as a pair. The short wrappers below only pick the converter for unsigned
// digits or for a leading sign. The target is filled with '#' first, so that a write past the
// field shows up at target[n]; n must therefore stay below 32. The field width is fixed, and the
// target length has to come back unchanged.
template <class Converter, class S>
Result run(S value, uint32_t n) {
  Converter converter;
  unsigned char target[32];
  std::memset(target, '#', sizeof target);
  uint32_t sourceLength = sizeof value;
  uint32_t targetLength = n;
  ConversionStatus status = converter.convert(&value, sourceLength, target, targetLength);
  EXPECT_EQ(targetLength, n);
  EXPECT_EQ(target[n], '#');
  return {std::string(reinterpret_cast<char*>(target), n), status};
}

// Callers name T explicitly, since a literal such as 0xFF would otherwise be deduced as int and
// not test the one-byte type.
template <class T>
Result an(T value, uint32_t n) {
  return run<BuiltInCIntegerTypeToDecimalANConverter<T>>(value, n);
}
template <class T>
Result ls(T value, uint32_t n) {
  return run<BuiltInCIntegerTypeToDecimalLSConverter<T>>(value, n);
}
Result lsDouble(double value, uint32_t n) {
  return run<BuiltInCFloatTypeToDecimalLSConverter<double>>(value, n);
}

// A positive value too long for the field keeps its last digits, 345 of 12345. A negative one that
// does not fit beside a sign loses one digit more and starts with 0: -123 in three places gives
// 023, and the status is ConversionSignLost, not ConversionOverflow.
TEST(PlainDecimalTargets, UnsignedDigitsLoseTheSign) {
  EXPECT_EQ(an<int32_t>(123, 5), Result("00123", ConversionOk));
  EXPECT_EQ(an<int32_t>(12345, 3), Result("345", ConversionOverflow));
  EXPECT_EQ(an<int32_t>(0, 3), Result("000", ConversionOk));
  EXPECT_EQ(an<int32_t>(-123, 5), Result("00123", ConversionSignLost));
  EXPECT_EQ(an<int32_t>(-123, 3), Result("023", ConversionSignLost));
  EXPECT_EQ(an<int32_t>(-5, 1), Result("0", ConversionSignLost));
  EXPECT_EQ(an<int32_t>(-100, 3), Result("000", ConversionSignLost));
  EXPECT_EQ(an<uint8_t>(0xFF, 3), Result("255", ConversionOk));
  EXPECT_EQ(an<int8_t>(-1, 3), Result("001", ConversionSignLost));
}

// The sign takes one place, leaving n - 1 for digits. When the digits that remain are all zero the
// sign is '+', so -100 in three places gives +00. With one place only the sign is left, and any
// value but 0 overflows.
TEST(PlainDecimalTargets, LeadingSeparateSignFromIntegers) {
  EXPECT_EQ(ls<int32_t>(123, 5), Result("+0123", ConversionOk));
  EXPECT_EQ(ls<int32_t>(123, 4), Result("+123", ConversionOk));
  EXPECT_EQ(ls<int32_t>(123, 3), Result("+23", ConversionOverflow));
  EXPECT_EQ(ls<int32_t>(0, 3), Result("+00", ConversionOk));
  EXPECT_EQ(ls<int32_t>(-123, 5), Result("-0123", ConversionOk));
  EXPECT_EQ(ls<int32_t>(-123, 4), Result("-123", ConversionOk));
  EXPECT_EQ(ls<int32_t>(-123, 3), Result("-23", ConversionOverflow));
  EXPECT_EQ(ls<int32_t>(-100, 3), Result("+00", ConversionOverflow));
  EXPECT_EQ(ls<int32_t>(-10, 2), Result("+0", ConversionOverflow));
  EXPECT_EQ(ls<int32_t>(0, 1), Result("+", ConversionOk));
  EXPECT_EQ(ls<int32_t>(7, 1), Result("+", ConversionOverflow));
  EXPECT_EQ(ls<int32_t>(-5, 1), Result("+", ConversionOverflow));
  EXPECT_EQ(ls<int64_t>(std::numeric_limits<int64_t>::min(), 21),
            Result("-09223372036854775808", ConversionOk));
}

// The sign is chosen after rounding to a whole number: -0.4 becomes +00, but -0.5 becomes -01.
// Dropping a fraction still gives ConversionOk. 1e20 keeps its nine low digits, all zero, and
// overflows.
TEST(PlainDecimalTargets, LeadingSeparateSignFromFloats) {
  EXPECT_EQ(lsDouble(2.5, 4), Result("+003", ConversionOk));
  EXPECT_EQ(lsDouble(-2.5, 4), Result("-003", ConversionOk));
  EXPECT_EQ(lsDouble(-0.4, 3), Result("+00", ConversionOk));
  EXPECT_EQ(lsDouble(-0.5, 3), Result("-01", ConversionOk));
  EXPECT_EQ(lsDouble(123.456, 6), Result("+00123", ConversionOk));
  EXPECT_EQ(lsDouble(1e20, 10), Result("+000000000", ConversionOverflow));
  // One above the largest int64_t, so the digits cannot come from a signed 64-bit value.
  EXPECT_EQ(lsDouble(9223372036854775808.0, 21), Result("+09223372036854775808", ConversionOk));
  EXPECT_EQ(lsDouble(-9223372036854775808.0, 21), Result("-09223372036854775808", ConversionOk));
  EXPECT_EQ(lsDouble(std::numeric_limits<double>::quiet_NaN(), 4), Result("+000", ConversionInvalid));
  EXPECT_EQ(lsDouble(-std::numeric_limits<double>::infinity(), 4), Result("+000", ConversionOverflow));
  EXPECT_EQ(run<BuiltInCFloatTypeToDecimalLSConverter<float>>(-7.5f, 3),
            Result("-08", ConversionOk));
}

}  // namespace TALVANE_UNITY_ID
