// Floating-point conversions, their key form, and conversions from scientific notation.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/conversions/tests/ConversionCases.h"
#include "engine/definitions/tests/DefinitionsFixture.h"
#include "engine/conversions/tests/ProcessNumberText.h"
#include "engine/conversions/vhcvfix.h"
#include "engine/conversions/vharith.h"
#include "engine/conversions/vhcvfl.h"

namespace TALVANE_UNITY_ID {

// The explicit length keeps zero bytes, at which a plain C string would end. The bytes are in the
// machine's own order.
std::string bytesOf(double value) { return std::string(reinterpret_cast<char*>(&value), 8); }
std::string bytesOf(float value) { return std::string(reinterpret_cast<char*>(&value), 4); }

double doubleOf(const std::string& bytes) {
  double value;
  // Copying avoids reading a double through a char pointer, which may not be aligned for it; the
  // string must hold at least eight bytes.
  std::memcpy(&value, bytes.data(), 8);
  return value;
}

// Edited-numeric and scientific texts in the process locale's form, as records hold them.
std::string local(const char* cForm) { return processNumberText(cForm); }

const double kInfinity = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

using FloatingPoint = DefinitionsTest;

TEST_F(FloatingPoint, KeyFormsSortLikeTheValues) {
  // The key has the highest byte first, so that comparing bytes compares magnitudes. A positive
  // value gets its sign bit flipped, 3FF0... to BFF0...; a negative one gets every bit flipped,
  // BFF0... to 400F..., so that larger magnitudes sort lower.
  EXPECT_EQ(convertQuietly(11, bytesOf(1.0), 0, 8).target, std::string("\xbf\xf0\0\0\0\0\0\0", 8));
  EXPECT_EQ(convertQuietly(11, bytesOf(-1.0), 0, 8).target, "\x40\x0f\xff\xff\xff\xff\xff\xff");
  // The two zeros compare equal, so they must share one key.
  EXPECT_EQ(convertQuietly(11, bytesOf(-0.0), 0, 8).target,
            convertQuietly(11, bytesOf(0.0), 0, 8).target);
  // The fixed seed makes each run use the same values.
  std::mt19937_64 random(3);
  std::vector<std::pair<std::string, double>> keyed;
  for (int i = 0; i < 500; ++i) {
    uint64_t bits = random();
    double value;
    std::memcpy(&value, &bits, 8);
    // NaN equals nothing, itself included, so neither the round trip nor the ordering could be
    // checked with it.
    if (std::isnan(value)) continue;
    // Random bit patterns are mostly huge or tiny numbers. Every third value is replaced by a
    // multiple of 1/8 between -125 and 125, which a double holds exactly.
    if (i % 3 == 0) value = static_cast<double>(static_cast<int64_t>(random() % 2001) - 1000) / 8;
    std::string key = convertQuietly(11, bytesOf(value), 0, 8).target;
    double back = doubleOf(convertQuietly(0, key, 11, 8).target);
    EXPECT_EQ(back, value);
    keyed.emplace_back(key, value);
  }
  for (float value : {-3.5f, -0.0f, 0.0f, 1e-30f, 2.0f, -1e30f}) {
    std::string key = convertQuietly(10, bytesOf(value), 0, 4).target;
    float back;
    std::memcpy(&back, convertQuietly(0, key, 10, 4).target.data(), 4);
    // The -0.0f case passes although its sign is lost, because the zeros compare equal.
    EXPECT_EQ(back, value);
  }
  std::sort(keyed.begin(), keyed.end());
  // Strings compare as unsigned bytes, as keys do. Equal neighbours are allowed because the
  // multiples of 1/8 can repeat.
  for (size_t i = 1; i < keyed.size(); ++i) EXPECT_LE(keyed[i - 1].second, keyed[i].second);
}

TEST_F(FloatingPoint, DoubleToFloatRange) {
  struct Case {
    double value;
    float expected;
    int code;
  } cases[] = {
      {1e39, 3.4028235e38f, 74},   {-1e39, -3.4028235e38f, 74}, {1e-39, 0.0f, 82},
      {kInfinity, std::numeric_limits<float>::infinity(), 42}, {0.5, 0.5f, 42},
  };
  // A value too large for a float becomes the largest float of its sign with 74, and 1e-39, below
  // the smallest normal float, becomes zero with 82. Infinity is not treated as too large: it
  // passes with 42.
  for (const Case& c : cases) {
    float single = 7;
    ConversionStatus status{0, -1, -1};
    EXPECT_EQ(vh_double_to_float(&c.value, 8, &single, 4, &status), c.code);
    EXPECT_EQ(single, c.expected);
  }
}

TEST_F(FloatingPoint, TextTargets) {
  // Rounding depends on the target: 2.5 becomes 3 in binary, away from zero, but 02 as decimal
  // text. Decimal text that is too short keeps the leading digits, -12345 giving -123 with 73, and
  // scientific text is cut, not rounded: 1.2345678E4 gives 1.2345E4 with 2709. An unsigned target
  // drops the sign and reports 1024.
  const ConversionCase cases[] = {
      {11, bytesOf(2.5), 8, 4, 42, littleEndian(3, 4)},
      {11, bytesOf(-2.5), 8, 4, 42, littleEndian(static_cast<uint64_t>(-3), 4)},
      {11, bytesOf(2.5), 2, 3, 42, "+02"},    // the C library's rounding: half to even
      {11, bytesOf(3.5), 2, 3, 42, "+04"},
      {11, bytesOf(-12345.0), 2, 4, 73, "-123"},
      {11, bytesOf(kNaN), 2, 4, 2720, "+000"},
      {11, bytesOf(kInfinity), 8, 4, 2720, littleEndian(0, 4)},
      {11, bytesOf(0.5), 16, 4, 42, local(" 0.5")},
      {10, bytesOf(0.1f), 16, 8, 42, local("     0.1")},
      {11, bytesOf(-1234.5678), 16, 10, 42, local("-1234.5678")},
      // Too long: fitted as an edited numeric.
      {11, bytesOf(-1234.5678), 16, 6, 561, local(" -1235")},
      {11, bytesOf(kInfinity), 22, 8, 42, local("     INF")},
      {11, bytesOf(-250.0), 22, 8, 42, local("  -2.5E2")},
      {11, bytesOf(12345.678), 22, 8, 2709, local("1.2345E4")},
      {10, bytesOf(0.1f), 22, 4, 42, local("1E-1")},
      {11, bytesOf(-7.6), 1, 2, 1024, "08"},
      {11, bytesOf(-7.6), 3, 2, 42, "}8"},
      {11, bytesOf(123.4), 6, 2, 42, "\x12\x3c"},
      {11, bytesOf(1e10), 9, 4, 72, littleEndian(1e10, 4)},
      {11, bytesOf(-0.0), 5, 2, 42, "0{"},
  };
  checkConversions(cases);
}

TEST_F(FloatingPoint, DigitLimitAndTheNumericText) {
  char work[400];
  char* text = nullptr;
  int32_t length = 0;
  int32_t fraction = 10;
  double value = 3.14159;
  ConversionStatus status{0, -1, 2};
  // The fraction goes in as the digits allowed and comes back as the digits written. Here the 2 in
  // the status is tighter than the 10 passed in, so 3.14159 gives 3.14 and the fraction becomes 2.
  EXPECT_EQ(vhcflven(&value, 8, work, &fraction, &text, &length, &status), 42);
  EXPECT_EQ(std::string(text, static_cast<size_t>(length)), local("3.14"));
  EXPECT_EQ(fraction, 2);
  // The call above overwrote the fraction, so it is set again. Even with 100 digits allowed, a
  // float gives only six for one third.
  fraction = 100;
  float single = 1.0f / 3.0f;
  EXPECT_EQ(vhcflven(&single, 4, work, &fraction, &text, &length, nullptr), 42);
  EXPECT_EQ(std::string(text, static_cast<size_t>(length)), local("0.333333"));
  uint32_t low = 0, high = 0;
  // The high word counts multiples of 4294967296 and the low word holds the rest, here 3 and 5.
  EXPECT_EQ(vh_double_to_uint64(4294967296.0 * 3 + 5, &low, &high), 42);
  EXPECT_EQ(high, 3u);
  EXPECT_EQ(low, 5u);
}

using Scientific = DefinitionsTest;

TEST_F(Scientific, ReadsIntoEveryTarget) {
  // Too large a number becomes infinity in a double but the largest float in a float, both with
  // 74. Text that is no number gives zero with 83. 1234.5 rounds to 1235 in binary, while -12.5
  // becomes -012 as decimal text.
  const ConversionCase cases[] = {
      {22, local("1.5E+02"), 11, 8, 42, bytesOf(150.0)},
      {22, local("1E+400"), 11, 8, 74, bytesOf(kInfinity)},
      {22, local("1E-400"), 11, 8, 42, bytesOf(0.0)},
      {22, local("abc"), 11, 8, 83, bytesOf(0.0)},
      {22, local("1e39"), 10, 4, 74, bytesOf(3.4028235e38f)},
      {22, local("-1.25e1"), 10, 4, 42, bytesOf(-12.5f)},
      {22, local("-1.25e1"), 2, 4, 42, "-012"},      // printf's rounding of -12.5: half to even
      {22, local("1.2345e3"), 8, 2, 42, littleEndian(1235, 2)},
      {22, local("xyz"), 8, 2, 83, littleEndian(0, 2)},
      {22, local("-2.5E2"), 22, 10, 42, local("    -2.5E2")},
      {22, local("2.5E2"), 16, 6, 42, local("   250")},
      {22, local("-1.5"), 6, 2, 42, std::string("\x00\x2d", 2)},
  };
  checkConversions(cases);
}

// No routine writes a minus zero: conversions, additions and products of zero values.
TEST_F(FloatingPoint, NoMinusZeroIsWritten) {
  // The floating targets are compared as bytes, since the two zeros would compare equal as
  // numbers. The sign must also go when rounding makes the zero, as with -0.4 to +00, but stays
  // where the fraction survives, as in -.4.
  const ConversionCase cases[] = {
      {11, bytesOf(-0.0), 10, 4, 42, bytesOf(0.0f)},
      {10, bytesOf(-0.0f), 11, 8, 42, bytesOf(0.0)},
      {22, local("-0"), 11, 8, 42, bytesOf(0.0)},
      {22, local("-0.0E5"), 10, 4, 42, bytesOf(0.0f)},
      {16, local("-0.000"), 11, 8, 42, bytesOf(0.0)},
      {2, "-000", 11, 8, 42, bytesOf(0.0)},
      {11, bytesOf(-0.0), 2, 3, 42, "+00"},
      {11, bytesOf(-0.4), 2, 3, 42, "+00"},
      {11, bytesOf(-0.0), 16, 3, 42, local("  0")},
      {11, bytesOf(-0.4), 16, 3, 42, local("-.4")},
      {11, bytesOf(-0.0), 22, 3, 42, local("  0")},
      {11, bytesOf(-0.4), 6, 2, 42, std::string("\x00\x0c", 2)},
      {6, std::string("\x00\x0d", 2), 6, 3, 42, std::string("\x00\x00\x0c", 3)},
  };
  checkConversions(cases);
  ConversionStatus status{0, -1, -1};
  double total = -0.0;
  double zero = -0.0;
  // In IEEE arithmetic the sum of two minus zeros is again minus zero, so a plain addition would
  // keep the sign. The check needs signbit because -0.0 == 0.0 holds.
  EXPECT_EQ(vh_add_double(&total, &zero, 8, &status), 42);
  EXPECT_FALSE(std::signbit(total));
  float single = -0.0f;
  float singleZero = -0.0f;
  EXPECT_EQ(vh_add_float(&single, &singleZero, 4, &status), 42);
  EXPECT_FALSE(std::signbit(single));
  uint32_t three = 3;
  double product = 1;
  int32_t length = 8;
  // Minus zero times or divided by a positive number is minus zero too, so both routines have to
  // drop the sign from their result.
  EXPECT_EQ(vh_multiply_double(&zero, 8, &three, 4, &product, &length, &status), 42);
  EXPECT_FALSE(std::signbit(product));
  double quotient = 1;
  EXPECT_EQ(vh_divide_double(&zero, 8, &three, 4, &quotient, &length, nullptr, &length), 42);
  EXPECT_FALSE(std::signbit(quotient));
}

}  // namespace TALVANE_UNITY_ID
