// Text lengths of values and the conversion of numeric text to floating point.
#include <cmath>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "common/Generic/Utilities/LocaleConventions.h"
#include "engine/api/vhlocale.h"
#include "engine/definitions/tests/DefinitionsFixture.h"
#include "engine/definitions/vhcven.h"
#include "engine/definitions/vhcvfix.h"

using EditedLengths = DefinitionsTest;

// The expected length depends on both type code and byte length. Code 9 with 8 bytes gives 21, one
// more than the 20 digits of 18446744073709551615. Floating-point rows add the locale's decimal
// point length, so code 10 with a one-byte point gives 46.
TEST_F(EditedLengths, CharactersByCodeAndLength) {
  const int32_t point = vhlocale_conventions()->decimalPointLength;
  struct Case {
    int32_t code, length, expected;
  } cases[] = {
      {9, 3, 9},   {8, 3, 8},  {6, 4, 8},  {1, 7, 7},   {3, 7, 8},   {18, 2, 3},
      {8, 8, 20},  {9, 8, 21}, {15, 20, 4}, {20, 5, 0}, {10, 4, point + 45},
      {11, 8, 326 + point + 1}, {22, 30, 326 + point + 1},
  };
  for (const Case& c : cases) EXPECT_EQ(vhenlen(c.code, c.length), c.expected) << c.code;
  // A refused code or length ends the process, so these run as death tests in a child process.
  // Codes 10 and 17 report their bad lengths under VHFLENLN and VHAFENLN instead of VHENLEN.
  EXPECT_DEATH(vhenlen(8, 9), "\\(1 in VHENLEN\\)");
  EXPECT_DEATH(vhenlen(9, 0), "\\(1 in VHENLEN\\)");
  EXPECT_DEATH(vhenlen(19, 1), "\\(2 in VHENLEN\\)");
  EXPECT_DEATH(vhenlen(10, 8), "\\(1 in VHFLENLN\\)");
  EXPECT_DEATH(vhenlen(17, 4), "\\(1 in VHAFENLN\\)");
}

using TextToFloat = DefinitionsTest;

TEST_F(TextToFloat, ReadsSignDigitsAndFraction) {
  const char point = vhlocale_conventions()->decimalPoint[0];
  // Swaps '.' for the locale's decimal sign, so the table holds in locales that use a comma.
  auto text = [&](std::string t) {
    for (char& c : t) {
      if (c == '.') c = point;
    }
    return t;
  };
  struct Case {
    std::string source;
    int code;
    double value;
    // Trailing zeros do not count: "-12.50" expects 1 and ".25" expects 2.
    int32_t fractionDigits;
  } cases[] = {
      {"  -12.50", 42, -12.5, 1}, {"+0007", 42, 7.0, 0}, {"-0", 42, 0.0, 0},
      {"", 42, 0.0, 0},           {".25", 42, 0.25, 2}, {"1e5", 83, 0.0, 0},
      {"12a", 83, 0.0, 0},        {std::string(400, '9'), 74, INFINITY, 0},
      {"." + std::string(320, '0') + "1", 82, 0.0, 321},
  };
  for (const Case& c : cases) {
    std::string source = text(c.source);
    // No row expects -1, so an output left unwritten fails, even for the rejected texts with code
    // 83.
    double value = -1;
    ConversionStatus status{0, -1, -1};
    int code = vhcenfl(source.data(), static_cast<int32_t>(source.size()), &value, 8, &status);
    EXPECT_EQ(code, c.code) << c.source;
    EXPECT_EQ(value, c.value) << c.source;
    // -0.0 compares equal to 0.0, so the sign bit needs its own check; "-0" must give positive
    // zero.
    EXPECT_FALSE(c.value == 0 && std::signbit(value)) << c.source;
    if (code != 83) {
      EXPECT_EQ(status.position, c.fractionDigits) << c.source;
    }
  }
}

TEST_F(TextToFloat, SinglePrecisionRange) {
  float single = 0;
  ConversionStatus status{0, -1, -1};
  // -4e39 is beyond the float range. The result is the largest finite float with its sign kept,
  // whereas the 8-byte overflow above gives INFINITY.
  std::string big = "-4" + std::string(39, '0');
  EXPECT_EQ(vhcenfl(big.data(), static_cast<int32_t>(big.size()), &single, 4, &status), 74);
  EXPECT_EQ(single, -3.4028235e38f);
  EXPECT_EQ(vhcenfl("125", 3, &single, 4, &status), 42);
  EXPECT_EQ(single, 125.0f);
  EXPECT_DEATH(vhcenfl("1", 1, &single, 2, &status), "\\(1 in VHCENFL\\)");
}

TEST_F(TextToFloat, UnsignedIntegerToFloatingPoint) {
  // Above 2147483647, so reading the word as signed would give -294967296.
  const uint32_t word = 4000000000u;
  double value = 0;
  float single = 0;
  ConversionStatus status{0, -1, -1};
  EXPECT_EQ(vhcvfix(9, 4, 11, 8)(&word, 4, &value, 8, &status), 42);
  EXPECT_EQ(value, 4000000000.0);
  EXPECT_EQ(vhcvfix(9, 4, 10, 4)(&word, 4, &single, 4, &status), 42);
  EXPECT_EQ(single, 4000000000.0f);
  // 2^64-1 has no exact double; both the conversion and the expected literal round to 2^64.
  const uint64_t wide = 18446744073709551615ull;
  EXPECT_EQ(vhcvfix(9, 8, 11, 8)(&wide, 8, &value, 8, &status), 42);
  EXPECT_EQ(value, 18446744073709551615.0);
}
