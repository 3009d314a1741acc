// Edited numeric targets from integers, binary integers, floats and Oracle NUMBER values.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/Generic/Utilities/LocaleConventions.h"
#include "common/Generic/Utilities/ProcessLocale.h"
#include "common/ValueHandling/EditedNumericTargetConversion.h"

namespace TALVANE_UNITY_ID {

// The rows fill the members in order, so {false, true, 6} is a free layout, right-justified in 6
// places, and {true, true, 9, 5, 2} a fixed one with 5 integer and 2 fraction digits in 9 places.
struct Layout {
  bool fixed = false;
  bool rightJustified = false;
  // The largest value stands for no width of its own, so the text is bounded by the target's
  // capacity.
  uint32_t width = 0xFFFFFFFFu;
  int32_t integers = 0;
  int32_t fractions = 0;
};

// A fixed layout ignores rightJustified, and a free one ignores integers and fractions.
void apply(EditedNumericEncodingOptions& options, const Layout& layout) {
  options.decimalCharacter = '.';
  if (layout.fixed) {
    options.setFixedLayout(layout.width, layout.integers, layout.fractions);
  } else {
    options.setFreeLayout(layout.rightJustified ? 1 : 0, layout.width);
  }
}

// Runs one conversion and returns the text with its status. Info must be the type that Converter
// really hands out, because the cast is not checked. The capacity must stay below 400 so that the
// byte after it still lies in the target.
template <class Converter, class Info, class S>
std::pair<std::string, ConversionStatus> convert(S value, uint32_t capacity, Layout layout,
                                                 int32_t scale = 0) {
  Converter converter;
  auto* info = static_cast<Info*>(converter.getConversionInfo());
  apply(*info, layout);
  // Only an Info with a scale member gets the scale. For the others this compiles to nothing and
  // the argument has no effect.
  if constexpr (requires { info->scale; }) info->scale = scale;
  char target[400];
  std::memset(target, '#', sizeof target);
  uint32_t sourceLength = sizeof value;
  // Goes in as the capacity and comes back as the length of the text, which the returned string
  // relies on.
  uint32_t targetLength = capacity;
  ConversionStatus status = converter.convert(&value, sourceLength, target, targetLength);
  // The byte just past the capacity must keep its filler, which shows a write beyond the target.
  EXPECT_EQ(target[capacity], '#');
  return {std::string(target, targetLength), status};
}

template <class T>
std::pair<std::string, ConversionStatus> integer(T value, uint32_t capacity, Layout layout = {},
                                                 int32_t scale = 0) {
  return convert<BuiltInCIntegerTypeToEditedNumericConverter<T>,
                 BuiltInCIntegerTypeToEditedNumericConversionInfo>(value, capacity, layout, scale);
}

template <class F>
std::pair<std::string, ConversionStatus> floating(F value, uint32_t capacity, Layout layout) {
  return convert<BuiltInCFloatTypeToEditedNumericConverter<F>,
                 BuiltInCFloatTypeToEditedNumericConversionInfo>(value, capacity, layout);
}

using Result = std::pair<std::string, ConversionStatus>;

TEST(EditedNumericTargets, IntegersWriteTheirOwnText) {
  // The magnitude is one more than int64_t can hold, so it cannot be had by negating the signed
  // value.
  EXPECT_EQ(integer<int64_t>(std::numeric_limits<int64_t>::min(), 40),
            Result("-9223372036854775808", ConversionOk));
  // The sign would take the only place and leave none for a digit, so a plain "0" is written with
  // the overflow status.
  EXPECT_EQ(integer<int32_t>(-5, 1), Result("0", ConversionOverflow));
  // On overflow the low-order digits stay: 1005 in three places is "005", and without its leading
  // zeros "5".
  EXPECT_EQ(integer<uint64_t>(1005, 3), Result("5", ConversionOverflow));
  // The sign takes one of the two places and the digit left over is 0. A zero carries no sign,
  // hence "0" and not "-0".
  EXPECT_EQ(integer<int32_t>(-10, 2), Result("0", ConversionOverflow));
  // The scale moves the point, so 1500 with scale 3 is 1.500. Fraction zeros at the end are
  // dropped, and the point too when nothing follows it, as in the next case.
  EXPECT_EQ(integer<int32_t>(1500, 10, {}, 3), Result("1.5", ConversionOk));
  EXPECT_EQ(integer<int32_t>(1000, 10, {}, 3), Result("1", ConversionOk));
  EXPECT_EQ(integer<int32_t>(5, 10, {}, 3), Result("0.005", ConversionOk));
  EXPECT_EQ(integer<int32_t>(0, 10, {}, 3), Result("0", ConversionOk));
  EXPECT_EQ(integer<int32_t>(-1234, 10, {}, 2), Result("-12.34", ConversionOk));
  // 123.45 in four places has no room for a fraction digit, because the point would take the last
  // one. It is rounded to 123, and 123.55 in the next case to 124.
  EXPECT_EQ(integer<int32_t>(12345, 4, {}, 2), Result("123", ConversionInexact));
  EXPECT_EQ(integer<int32_t>(12355, 4, {}, 2), Result("124", ConversionInexact));
  EXPECT_EQ(integer<int16_t>(-42, 6, {false, true, 6}), Result("   -42", ConversionOk));
  // Nine places are one for the sign, five integer digits, the point and two fraction digits.
  // Unlike in the free layout, the fraction zeros are written.
  EXPECT_EQ(integer<int32_t>(42, 9, {true, true, 9, 5, 2}), Result("    42.00", ConversionOk));
  EXPECT_EQ(integer<int32_t>(-7, 6, {true, true, 6, 3, 0}), Result("    -7", ConversionOk));
  // Three integer digits are allowed, so 12345 keeps its last three, although the width of 6 could
  // hold all five.
  EXPECT_EQ(integer<int32_t>(12345, 6, {true, true, 6, 3, 0}), Result("   345", ConversionOverflow));
}

TEST(EditedNumericTargets, BinaryIntegersOfOtherLengths) {
  // Signed and unsigned are two converter types, so each branch needs its own object. The source
  // length is the number of bytes given, here 3 or 12.
  auto run = [](bool isSigned, const std::string& bytes, uint32_t capacity, Layout layout = {}) {
    char target[32];
    uint32_t sourceLength = static_cast<uint32_t>(bytes.size());
    uint32_t targetLength = capacity;
    ConversionStatus status;
    if (isSigned) {
      BinaryIntegerToEditedNumericConverter<SignedBinaryIntegerKind> converter;
      apply(*static_cast<BinaryIntegerToEditedNumericConversionInfo*>(converter.getConversionInfo()), layout);
      status = converter.convert(bytes.data(), sourceLength, target, targetLength);
    } else {
      BinaryIntegerToEditedNumericConverter<UnsignedBinaryIntegerKind> converter;
      apply(*static_cast<BinaryIntegerToEditedNumericConversionInfo*>(converter.getConversionInfo()), layout);
      status = converter.convert(bytes.data(), sourceLength, target, targetLength);
    }
    return Result(std::string(target, targetLength), status);
  };
  // The same three bytes are -1 when signed and 2 to the 24th less 1, 16777215, when unsigned.
  EXPECT_EQ(run(true, "\xFF\xFF\xFF", 10), Result("-1", ConversionOk));
  EXPECT_EQ(run(false, "\xFF\xFF\xFF", 10), Result("16777215", ConversionOk));
  // Twelve bytes are more than the widest built-in integer of eight, yet the value is small: the
  // upper bytes only repeat the sign.
  EXPECT_EQ(run(true, std::string(12, '\xFF'), 10), Result("-1", ConversionOk));
  // The low-order byte comes first, so 5 followed by eleven zero bytes is the value 5. The zeros
  // are added by count, since a C string would end at the first one.
  EXPECT_EQ(run(false, std::string("\x05") + std::string(11, '\0'), 10, {false, true, 4}),
            Result("   5", ConversionOk));
  EXPECT_EQ(run(true, std::string(12, '\xFF'), 1), Result("0", ConversionOverflow));
}

TEST(EditedNumericTargets, FloatsThroughTheirDecimalText) {
  // The shortest decimal text is expected, not the longer exact value of the binary number nearest
  // to 0.1.
  EXPECT_EQ(floating<double>(0.1, 40, {}), Result("0.1", ConversionOk));
  auto big = floating<double>(1e300, 320, {});
  char printed[400];
  // With no fraction digits this prints the whole integer part, 301 digits, without an exponent.
  // The converter must give the same digits and not pad with zeros after the significant ones.
  std::snprintf(printed, sizeof printed, "%.0f", 1e300);
  EXPECT_EQ(big, Result(printed, ConversionOk));
  EXPECT_EQ(big.first.size(), 301u);
  // NaN and infinity have no digits. Both leave "0" in the target, and only the status tells them
  // apart from a real zero.
  EXPECT_EQ(floating<double>(std::numeric_limits<double>::quiet_NaN(), 10, {}),
            Result("0", ConversionInvalid));
  EXPECT_EQ(floating<double>(-std::numeric_limits<double>::infinity(), 10, {}),
            Result("0", ConversionOverflow));
  // A float gives six significant digits, so the rest of 3.14159265 does not appear.
  EXPECT_EQ(floating<float>(3.14159265f, 20, {}), Result("3.14159", ConversionOk));
  EXPECT_EQ(floating<double>(2.5, 6, {false, true, 6}), Result("   2.5", ConversionOk));
  // The third fraction digit is rounded away and the status is still ConversionOk, whereas the
  // integer converter reports ConversionInexact for such a loss.
  EXPECT_EQ(floating<double>(12.345, 9, {true, true, 9, 5, 2}), Result("    12.35", ConversionOk));
  // A text longer than the target is fitted; the dropped fraction is not reported.
  EXPECT_EQ(floating<double>(123.456, 5, {}), Result("123.5", ConversionOk));
}

TEST(EditedNumericTargets, OracleNumbersAsText) {
  // No layout is set for this converter, so the decimal point is that of the process locale and
  // the expected texts hold only where it is ".".
  if (std::string(getProcessNumericConventions()->decimalPoint) != ".") {
    GTEST_SKIP() << "needs a process locale with '.'";
  }
  struct Case {
    std::string bytes;
    uint32_t capacity;
    const char* text;
    ConversionStatus status;
  } cases[] = {
      {"\x01\x80", 3, "  0", ConversionOk},
      {"\x16\xC2\x02", 1, "0", ConversionOk},
      {"\x04\xC2\x02\x18\x2E", 8, "  123.45", ConversionOk},
      {"\x05\x3D\x64\x4E\x38\x66", 7, "-123.45", ConversionOk},
      {"\x02\xC0\x33", 4, " 0.5", ConversionOk},
      {"\x02\xBF\x33", 5, "0.005", ConversionOk},
      {"\x02\xC2\x02", 3, "100", ConversionOk},
      {"\x04\xC2\x02\x18\x2E", 5, "123.5", ConversionInexact},
      // Damaged mantissa bytes (0 and 101 positive, 1 and 102 within a negative value): no
      // digit exists for them.
      {"\x03\xC2\x02\x00", 6, "      ", ConversionInvalid},
      {"\x02\xC1\x65", 4, "    ", ConversionInvalid},
      {"\x04\x3D\x64\x01\x66", 5, "     ", ConversionInvalid},
      {"\x03\x3D\x66\x64", 5, "     ", ConversionInvalid},
  };
  for (const Case& c : cases) {
    std::string source = c.bytes;
    // Brings the value to the 22 bytes the converter is offered. It also restores a zero byte at
    // the end of a row, which the string lost because it was built from a C string.
    source.resize(22, '\0');
    OracleVarNumToEditedNumericConverter<AlignmentType::Right> converter;
    char target[32];
    uint32_t sourceLength = 22;
    uint32_t targetLength = c.capacity;
    EXPECT_EQ(converter.convert(source.data(), sourceLength, target, targetLength), c.status);
    EXPECT_EQ(std::string(target, targetLength), c.text);
    // The converter sets the source length to what the number really uses: the length byte and the
    // bytes it counts.
    EXPECT_EQ(sourceLength, static_cast<unsigned char>(c.bytes[0]) + 1u);
  }
}

}  // namespace TALVANE_UNITY_ID

namespace TALVANE_UNITY_ID {

// Oracle numbers of every exponent and length against their decimal text made here from the
// base-100 digits: the text as written right-justified in a wide field, and cut in a narrow one.
TEST(EditedNumericTargets, OracleNumbersOfEveryExponentAndLength) {
  if (std::string(getProcessNumericConventions()->decimalPoint) != ".") {
    GTEST_SKIP() << "needs a process locale with '.'";
  }
  // A fixed seed gives the same values on each run, so a failure can be repeated.
  std::uint32_t seed = 11;
  const auto draw = [&seed](std::uint32_t range) {
    seed = seed * 1664525u + 1013904223u;
    // The arithmetic wraps at 32 bits. The shift drops the low bits, which repeat after short
    // periods in this kind of generator.
    return (seed >> 8) % range;
  };
  struct Value {
    bool negative;
    // Number of base-100 digits before the point. It may be 0 or negative, which puts zeros after
    // the point: exponent 0 with digit 5 is 0.05.
    int exponent;
    std::vector<int> digits;  // base 100, first and last not 0
  };
  std::vector<Value> values = {
      {false, 1, {1}},                 // 1
      {true, 1, {1}},                  // -1
      {false, 0, {50}},                // 0.5
      {true, 0, {5}},                  // -0.05
      {false, -64, {1}},               // 1E-130
      {false, 63, {99, 99}},           // 9999E122
      {true, 63, {1}},                 // -1E124
      {false, 20, std::vector<int>(20, 99)},  // forty 9s
      {true, 10, std::vector<int>(20, 11)},
      {false, 2, {10, 10}},            // 1010: the ones digit 0
      {false, 1, {10, 10}},            // 10.1
      {true, -1, {10}},                // -0.001
  };
  for (int k = 0; k < 4000; ++k) {
    // The members in braces are evaluated from left to right, so the order of the draws is fixed.
    // The exponent runs from -63 to 63; -64 occurs only in the list above.
    Value v{draw(2) == 1, static_cast<int>(draw(127)) - 63, {}};
    const std::uint32_t n = 1 + draw(20);
    for (std::uint32_t i = 0; i < n; ++i) {
      // An Oracle number starts and ends with a digit that is not 0, so the outer digits are drawn
      // from 1 to 99 and the inner ones from 0 to 99.
      const bool edge = i == 0 || i + 1 == n;
      v.digits.push_back(static_cast<int>(edge ? 1 + draw(99) : draw(100)));
    }
    values.push_back(v);
  }
  for (const Value& v : values) {
    const std::uint32_t n = static_cast<std::uint32_t>(v.digits.size());
    unsigned char bytes[22] = {};
    // Counts the exponent byte, the digits and, for a negative value of fewer than 20 digits, the
    // closing 102. For -0.05 that is 3, followed by 0x3F, 96 and 102. With 20 digits the 22 bytes
    // are full and the closing byte is left out.
    bytes[0] = static_cast<unsigned char>(n + 1 + (v.negative && n < 20 ? 1 : 0));
    bytes[1] = static_cast<unsigned char>(v.negative ? 0x3F - v.exponent : 0xC0 + v.exponent);
    for (std::uint32_t i = 0; i < n; ++i) {
      bytes[2 + i] = static_cast<unsigned char>(v.negative ? 101 - v.digits[i] : v.digits[i] + 1);
    }
    if (v.negative && n < 20) bytes[2 + n] = 102;
    std::string pairs;
    for (int d : v.digits) {
      pairs += {static_cast<char>('0' + d / 10), static_cast<char>('0' + d % 10)};
    }
    // Each base-100 digit is two decimal ones, so this is the place of the point within pairs.
    const int point = 2 * v.exponent;
    std::string text;
    if (point <= 0) {
      text = "0." + std::string(static_cast<size_t>(-point), '0') + pairs;
    } else if (point >= static_cast<int>(pairs.size())) {
      text = pairs + std::string(point - pairs.size(), '0');
    } else {
      text = pairs.substr(0, static_cast<size_t>(point)) + "." + pairs.substr(point);
    }
    // At most one zero can be there, because the last pair is not 00. Without a point the zero is
    // a digit of the value, as in 1010, and stays.
    if (text.find('.') != std::string::npos && text.back() == '0') text.pop_back();
    // Drops the zero of a first pair such as 01, but keeps the one in "0.5". This must come before
    // the sign is added, as it looks at the first character.
    if (text[0] == '0' && text.size() > 1 && text[1] != '.') text.erase(0, 1);
    if (v.negative) text = "-" + text;
    OracleVarNumToEditedNumericConverter<AlignmentType::Right> converter;
    char target[400];
    std::memset(target, '#', sizeof target);
    uint32_t sourceLength = 22;
    // Three places more than needed must come back as three blanks in front of the text.
    uint32_t targetLength = static_cast<uint32_t>(text.size()) + 3;
    ASSERT_EQ(converter.convert(bytes, sourceLength, target, targetLength), ConversionOk) << text;
    ASSERT_EQ(std::string(target, targetLength), "   " + text);
    ASSERT_EQ(target[text.size() + 3], '#');
    ASSERT_EQ(sourceLength, bytes[0] + 1u);
    // One place short: never the whole text, never past the field.
    if (text.size() > 1) {
      targetLength = static_cast<uint32_t>(text.size()) - 1;
      std::memset(target, '#', sizeof target);
      // The source length still holds what the first call set, which covers the whole number. The
      // status is not compared, since the value decides whether a fraction digit or an integer
      // digit is lost.
      converter.convert(bytes, sourceLength, target, targetLength);
      ASSERT_LE(targetLength, text.size() - 1);
      ASSERT_EQ(target[text.size() - 1], '#') << text;
    }
  }
}

}  // namespace TALVANE_UNITY_ID
