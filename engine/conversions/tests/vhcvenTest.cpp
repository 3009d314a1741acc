// Edited numeric conversions: text lengths of values, numeric text to floating point, to the
// decimal and binary codes and to another edited numeric, and datetime values as numbers.
#include <cmath>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "common/Generic/Utilities/LocaleConventions.h"
#include "engine/api/vhlocale.h"
#include "engine/conversions/tests/ConversionCases.h"
#include "engine/definitions/tests/DefinitionsFixture.h"
#include "engine/conversions/vhcven.h"
#include "engine/conversions/vhcvfix.h"
#include "engine/fields/RecordInstance.h"

using EditedLengths = DefinitionsTest;

// Checks edited numeric text (code 16): how many characters a value needs, how text is read into
// floating-point, decimal and binary fields, and how it is laid out again in another width.
// Datetime values read as numbers and two formatters of exact decimals, vhconsen and vhextoen,
// complete the set. Tables with punctuation either fix the conventions to a point and a comma or
// rewrite their points to the current one, because reading depends on the conventions in force.
TEST_F(EditedLengths, CharactersByCodeAndLength) {
  const int32_t point = vhlocale_conventions()->decimalPointLength;
  // The widths leave room for a sign: three signed bytes reach -8388608, eight characters, and
  // three unsigned bytes reach 16777215, eight digits and one more place. Four bytes of code 6
  // hold seven digits and a sign, so 8. The last three rows vary with the length of the decimal
  // point.
  struct Case {
    int32_t code, length, expected;
  } cases[] = {
      {9, 3, 9},   {8, 3, 8},  {6, 4, 8},  {1, 7, 7},   {3, 7, 8},   {18, 2, 3},
      {8, 8, 20},  {9, 8, 21}, {15, 20, 4}, {20, 5, 0}, {10, 4, point + 45},
      {11, 8, 326 + point + 1}, {22, 30, 326 + point + 1},
  };
  for (const Case& c : cases) EXPECT_EQ(vhenlen(c.code, c.length), c.expected) << c.code;
  // A length or code that cannot be handled ends the process. The name in the message tells which
  // check stopped it; codes 10 and 17 report names other than VHENLEN. The parentheses are escaped
  // because the pattern is a regular expression.
  EXPECT_DEATH(vhenlen(8, 9), "\\(1 in VHENLEN\\)");
  EXPECT_DEATH(vhenlen(9, 0), "\\(1 in VHENLEN\\)");
  EXPECT_DEATH(vhenlen(19, 1), "\\(2 in VHENLEN\\)");
  EXPECT_DEATH(vhenlen(10, 8), "\\(1 in VHFLENLN\\)");
  EXPECT_DEATH(vhenlen(17, 4), "\\(1 in VHAFENLN\\)");
}

using TextToFloat = DefinitionsTest;

TEST_F(TextToFloat, ReadsSignDigitsAndFraction) {
  const char point = vhlocale_conventions()->decimalPoint[0];
  auto text = [&](std::string t) {
    for (char& c : t) {
      if (c == '.') c = point;
    }
    return t;
  };
  // Trailing zeros are not counted as fraction digits, so -12.50 reports 1. An exponent is refused
  // with 83. 400 nines exceed a double and give infinity with 74; the last row, 1e-321, gives zero
  // with 82 but still reports its 321 digits.
  struct Case {
    std::string source;
    int code;
    double value;
    int32_t fractionDigits;
  } cases[] = {
      {"  -12.50", 42, -12.5, 1}, {"+0007", 42, 7.0, 0}, {"-0", 42, 0.0, 0},
      {"", 42, 0.0, 0},           {".25", 42, 0.25, 2}, {"1e5", 83, 0.0, 0},
      {"12a", 83, 0.0, 0},        {std::string(400, '9'), 74, INFINITY, 0},
      {"." + std::string(320, '0') + "1", 82, 0.0, 321},
  };
  for (const Case& c : cases) {
    std::string source = text(c.source);
    double value = -1;
    ConversionStatus status{0, -1, -1};
    int code = vhcenfl(source.data(), static_cast<int32_t>(source.size()), &value, 8, &status);
    EXPECT_EQ(code, c.code) << c.source;
    EXPECT_EQ(value, c.value) << c.source;
    // -0.0 compares equal to 0, so only the sign bit shows that no negative zero was produced.
    EXPECT_FALSE(c.value == 0 && std::signbit(value)) << c.source;
    // The count of fraction digits comes back in status.position; after 83 it is not compared.
    if (code != 83) {
      EXPECT_EQ(status.position, c.fractionDigits) << c.source;
    }
  }
}

TEST_F(TextToFloat, SinglePrecisionRange) {
  float single = 0;
  ConversionStatus status{0, -1, -1};
  std::string big = "-4" + std::string(39, '0');
  EXPECT_EQ(vhcenfl(big.data(), static_cast<int32_t>(big.size()), &single, 4, &status), 74);
  // -4e39 is beyond single precision, and the result stops at the largest finite float, where the
  // double case above gives infinity.
  EXPECT_EQ(single, -3.4028235e38f);
  EXPECT_EQ(vhcenfl("125", 3, &single, 4, &status), 42);
  EXPECT_EQ(single, 125.0f);
  EXPECT_DEATH(vhcenfl("1", 1, &single, 2, &status), "\\(1 in VHCENFL\\)");
}

TEST_F(TextToFloat, UnsignedIntegerToFloatingPoint) {
  // Above the signed 32-bit maximum, so reading it as signed would give a negative number.
  const uint32_t word = 4000000000u;
  double value = 0;
  float single = 0;
  ConversionStatus status{0, -1, -1};
  EXPECT_EQ(vhcvfix(9, 4, 11, 8)(&word, 4, &value, 8, &status), 42);
  EXPECT_EQ(value, 4000000000.0);
  EXPECT_EQ(vhcvfix(9, 4, 10, 4)(&word, 4, &single, 4, &status), 42);
  EXPECT_EQ(single, 4000000000.0f);
  const uint64_t wide = 18446744073709551615ull;
  EXPECT_EQ(vhcvfix(9, 8, 11, 8)(&wide, 8, &value, 8, &status), 42);
  EXPECT_EQ(value, 18446744073709551615.0);
}

using EditedNumerics = DefinitionsTest;

TEST_F(EditedNumerics, ToDecimalAndBinaryTargets) {
  ScopedNumericConventions locale(".", ",");
  // Fractions round half away from zero, and a lost non-zero fraction is reported: 12.4 gives 73
  // although 12 fits, and 1.5 in binary gives 2 with 72, while 1.0 gives 42. A carry can empty the
  // field: 99.5 becomes 100, whose last two digits are 00. Binary overflow keeps the low bytes
  // here, so 65536 in two bytes is 0.
  const ConversionCase cases[] = {
      {16, " -1,234.50", 2, 6, 73, "-01235"},  // fraction dropped, rounded up
      {16, "12.4", 2, 4, 73, "+012"},
      {16, "-0.4", 2, 3, 73, "+00"},           // no minus zero
      {16, "99.5", 2, 3, 73, "+00"},           // the carry leaves every digit
      {16, "-123456", 2, 4, 73, "-456"},
      {16, "  +7", 2, 3, 42, "+07"},
      {16, "", 2, 3, 42, "+00"},
      {16, "1a", 2, 3, 83, "+00"},
      {16, "-5", 1, 2, 1024, "05"},
      {16, "-1,234", 3, 5, 42, "}1234"},
      {16, "-1234", 6, 3, 42, "\x01\x23\x4d"},
      {16, "-12", 5, 3, 42, "01K"},
      {16, " 12", 8, 1, 42, "\x0c"},
      {16, "128", 8, 1, 72, "\x80"},
      {16, "-128", 8, 1, 42, "\x80"},
      {16, "1.5", 8, 1, 72, "\x02"},
      {16, "1.0", 8, 1, 42, "\x01"},
      {16, "-2.5", 8, 2, 72, littleEndian(static_cast<uint64_t>(-3), 2)},
      {16, "9,223,372,036,854,775,807", 8, 8, 42, std::string(7, '\xff') + "\x7f"},
      {16, "9223372036854775808", 8, 8, 72, std::string(7, '\0') + "\x80"},
      {16, "-9223372036854775808", 8, 8, 42, std::string(7, '\0') + "\x80"},
      {16, "-5", 9, 1, 1024, "\x05"},
      {16, "-0", 9, 1, 42, std::string(1, '\0')},
      {16, "65536", 9, 2, 72, std::string(2, '\0')},
      {16, "abc", 9, 2, 83, std::string(2, '\0')},
  };
  for (const ConversionCase& c : cases) {
    ConversionOutcome out = convertQuietly(c.sourceCode, c.source, c.targetCode, c.targetLength);
    EXPECT_EQ(out.code, c.code) << "[" << c.source << "] -> " << c.targetCode;
    EXPECT_EQ(hexOf(out.target), hexOf(c.expected)) << "[" << c.source << "] -> " << c.targetCode;
  }
  ConversionOutcome sn = convertQuietly(16, "-1,500", 22, 8);
  EXPECT_EQ(sn.code, 83);  // the float reading takes no grouping characters
  sn = convertQuietly(16, "-1500", 22, 8);
  EXPECT_EQ(sn.target, "  -1.5E3");
}

TEST_F(EditedNumerics, ReEditIntoAnotherLength) {
  ScopedNumericConventions locale(".", ",");
  // Zeros that add nothing give way first: leading ones turn to blanks, trailing fraction zeros
  // are cut, and -.5 can do without the zero before its point. Beyond that the fraction is rounded
  // and 561 returned: 99.96 in four places would need 100.0, five characters, so 100 remains with
  // a blank before it.
  const ConversionCase cases[] = {
      {16, "0012.500", 16, 8, 42, "  12.500"},
      {16, "0012.500", 16, 4, 42, "12.5"},
      {16, "0012.500", 16, 3, 561, " 13"},
      {16, "-0012.500", 16, 8, 42, " -12.500"},
      {16, "-12.5", 16, 5, 42, "-12.5"},
      {16, "-12.5", 16, 4, 561, " -13"},
      {16, "-0.000", 16, 4, 42, "   0"},
      {16, "   ", 16, 3, 42, "  0"},
      {16, ".5", 16, 4, 42, " 0.5"},
      {16, "-.5", 16, 4, 42, "-0.5"},
      {16, "-.5", 16, 3, 42, "-.5"},
      {16, "-.5", 16, 2, 561, "-1"},    // no room for the fraction: rounded away from zero
      {16, "1,234.5", 16, 7, 42, "1,234.5"},
      {16, "1,234.5", 16, 5, 561, "1,235"},
      {16, "99.96", 16, 4, 561, " 100"},
      {16, "9,999", 16, 3, 561, "999"},   // high-order digits dropped with their separator
      {16, "12a", 16, 4, 83, "0000"},
  };
  for (const ConversionCase& c : cases) {
    ConversionOutcome out = convertQuietly(c.sourceCode, c.source, c.targetCode, c.targetLength);
    EXPECT_EQ(out.code, c.code) << "[" << c.source << "] -> " << c.targetLength;
    EXPECT_EQ(out.target, c.expected) << "[" << c.source << "] -> " << c.targetLength;
  }
}

TEST_F(EditedNumerics, DatetimeValuesAsNumbers) {
  // The source is 14 characters with blanks for absent parts, and the number is the first part
  // present: 20240315 gives 2024, and six blanks followed by 11093000 give 11. All blanks count as
  // zero.
  const ConversionCase cases[] = {
      {15, "    07        ", 2, 4, 42, "+007"},
      {15, "20240315      ", 1, 6, 42, "002024"},
      {15, "              ", 2, 3, 42, "+00"},
      {15, "      11093000", 8, 2, 42, littleEndian(11, 2)},
      {15, "    12        ", 16, 3, 42, " 12"},
  };
  checkConversions(cases);
  char work[16];
  int32_t scale = -1;
  char* text = nullptr;
  int32_t length = 0;
  EXPECT_EQ(vh_datetime_digits("    07        ", 14, work, &scale, &text, &length, nullptr), 42);
  EXPECT_EQ(std::string(text, static_cast<size_t>(length)), "7");
  EXPECT_EQ(vh_datetime_digits("              ", 14, work, &scale, &text, &length, nullptr), 42);
  EXPECT_EQ(std::string(text, static_cast<size_t>(length)), "0");
}

TEST_F(EditedNumerics, FormattingDigitsAndExactDecimals) {
  ScopedNumericConventions locale(".", ",");
  // Failures are statuses here: the current evaluation state asks for no raise.
  ValueEvaluationState state;
  valueevaluationstate_init(&state);
  state.conversionFlag = 0;
  recordinstance_set_current(nullptr, &state);
  // The integer and fraction members give the digits wanted on each side of the point. Rounding to
  // the requested fraction is no error here, so 1234567.895 gives .90 with 42; lost integer digits
  // give 561, as when 999.96 rounds to 1000.0 with three places.
  struct Case {
    std::string text;
    int32_t targetLength, integer, fraction;
    int grouping;
    int code;
    std::string expected;
  } cases[] = {
      {"-1234567.891", 14, 7, 2, 1, 42, " -1,234,567.89"},
      {"1234567.895", 12, 7, 2, 0, 42, "  1234567.90"},
      {"+0012.5", 6, 3, 0, 0, 42, "    13"},         // the field is 4 wide, blanks before it
      {"999.96", 7, 4, 1, 1, 42, "1,000.0"},         // the carry takes a new digit and a separator
      {"999.96", 6, 3, 1, 0, 561, "    .0"},         // no room for the carry: zeros become blanks
      {"-0.004", 5, 1, 2, 0, 42, " 0.00"},           // no minus zero
      {"12345", 4, 3, 0, 0, 561, " 345"},
  };
  for (const Case& c : cases) {
    std::string target(static_cast<size_t>(c.targetLength), 'x');
    int code = vhconsen(c.text.data(), static_cast<int32_t>(c.text.size()), target.data(),
                        c.targetLength, c.integer, c.fraction, c.grouping);
    EXPECT_EQ(code, c.code) << c.text;
    EXPECT_EQ(target, c.expected) << c.text;
  }
  // Builds a sign byte, 1 for plus and 0 for minus, then a two-byte count, high byte first, then
  // the digits. The count says how many digits stand before the point: 2 with 12345 is 12.345, and
  // 0 with 5 is 0.5.
  auto xen = [](int sign, int count, const std::string& digits) {
    std::string value;
    value += static_cast<char>(sign);
    value += static_cast<char>(count >> 8);
    value += static_cast<char>(count & 0xFF);
    return value + digits;
  };
  LocaleConventions conventions{};
  conventions.decimalPoint = const_cast<char*>(".");
  conventions.decimalPointLength = 1;
  // A -1 for integer and fraction keeps the digits the value has. A sign or point equal to the
  // delimiter is written twice, so -5 with the delimiter - gives --5. Result 1 reports a dropped
  // high-order digit, 123 in two places leaving 23; success is 0 here, not 42.
  struct XenCase {
    std::string value;
    int32_t targetLength, integer, fraction;
    char delimiter;
    int result;
    std::string expected;
  } xenCases[] = {
      {xen(0, 2, "12345"), 8, -1, -1, ',', 0, " -12.345"},
      {xen(1, 2, "12345"), 6, 2, 2, ',', 0, " 12.35"},
      {xen(1, 0, "5"), 4, 1, 1, ',', 0, " 0.5"},
      {xen(0, 1, "5"), 4, 1, 0, '-', 0, " --5"},
      {xen(1, 3, "123"), 3, 2, 0, ',', 1, " 23"},
      {xen(1, 1, "15"), 6, 1, 1, '.', 0, "  1..5"},
      {xen(0, 0, "04"), 4, 1, 1, ',', 0, " 0.0"},
      {xen(1, 0, ""), 3, 1, 0, ',', 0, "  0"},
  };
  for (const XenCase& c : xenCases) {
    std::string target(static_cast<size_t>(c.targetLength), 'x');
    EXPECT_EQ(vhextoen(c.value.data(), static_cast<int32_t>(c.value.size()), target.data(),
                       c.targetLength, c.integer, c.fraction, &conventions, c.delimiter),
              c.result)
        << hexOf(c.value);
    EXPECT_EQ(target, c.expected) << hexOf(c.value);
  }
  // Withdraws the pointer to the local state before that state goes out of scope.
  recordinstance_set_current(nullptr, nullptr);
}
