// Conversions from the sign-carrying display decimals, and the shortest decimal texts of values.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/conversions/tests/ConversionCases.h"
#include "engine/definitions/tests/DefinitionsFixture.h"
#include "engine/conversions/tests/ProcessNumberText.h"
#include "engine/conversions/vhcvfix.h"
#include "engine/conversions/vhcvsd.h"
#include "engine/fields/RecordInstance.h"

using SignDecimals = DefinitionsTest;

// Runs conversions out of the signed display decimals (codes 2, 3, 4, 5 and 18) into display,
// packed, edited, binary, floating-point and scientific targets. The first three tests hand tables
// to checkConversions, which compares a code and the target bytes. The later ones call the
// routines from vhcvfix and vh_numeric_text_routine directly, where the sign bit of a zero, the
// raised failures or a returned text pointer matter. The codes tell the outcomes apart: 42 for a
// value that fits, 73 for lost digits, 72 for an integer out of range, 83 for an invalid source
// and 1024 for a lost sign.
TEST_F(SignDecimals, EveryFormIntoTheHubAndBack) {
  // A row gives the source code and text, the target code and length, then the expected code and
  // bytes. With codes 3 and 5 one character carries both a digit and the sign: J is 1 with a
  // minus, so "J23" is -123, and L is 3 with a minus, so "12L" is -123 too.
  const ConversionCase cases[] = {
      {2, "-000", 2, 4, 42, "+000"},
      {2, "-000", 3, 3, 42, "{00"},
      {2, "-000", 18, 3, 42, "000"},
      {2, "-000", 6, 2, 42, std::string("\x00\x0c", 2)},
      {2, "-000", 5, 3, 42, "00{"},
      {2, "-000", 7, 3, 42, "000"},
      {2, "-000", 4, 4, 42, "000+"},
      {2, " 123", 4, 4, 42, "123+"},
      {2, "+12345", 2, 4, 73, "+345"},
      {2, "-12345", 2, 4, 73, "-345"},
      {2, "+00345", 2, 4, 42, "+345"},
      {2, "-10000", 2, 4, 73, "+000"},  // the digits kept are zero: no minus zero
      {2, "-123", 3, 3, 42, "J23"},
      {2, "-123", 5, 3, 42, "12L"},
      {2, "-123", 18, 3, 42, "q23"},
      {2, "-123", 7, 3, 42, "12s"},
      {2, "+123", 5, 5, 42, "0012C"},
      {3, "J23", 2, 4, 42, "-123"},
      {3, "J23", 5, 3, 42, "12L"},
      {3, "J23", 3, 2, 73, "K3"},
      {3, "{00", 2, 4, 42, "+000"},
      {3, "}00", 2, 4, 42, "+000"},     // a minus zero is written plus
      {3, "]12", 4, 4, 42, "012-"},
      {5, "12}", 4, 4, 42, "120-"},
      {5, "12}", 3, 3, 42, "J20"},
      {5, "00}", 5, 2, 42, "0{"},
      {4, "123-", 2, 5, 42, "-0123"},
      {4, "123 ", 3, 3, 42, "A23"},
      {4, "12-3", 2, 4, 83, "+000"},
      {18, "q23", 2, 4, 42, "-123"},
      {18, "q23", 2, 3, 73, "-23"},
      {18, "023", 2, 3, 42, "+23"},
      {18, "p00", 3, 3, 42, "{00"},
      {3, "X23", 2, 4, 83, "+000"},
      {3, "X23", 5, 3, 83, "00{"},      // the hub's zero converted into the target's zero
      {3, "X23", 6, 2, 83, std::string("\x00\x0c", 2)},
      {2, "+1x", 2, 3, 83, "+00"},
      {2, "*12", 4, 3, 83, "00+"},
  };
  // Digits are dropped from the left, and only a nonzero one counts as a loss. "+12345" into four
  // bytes keeps the sign and three digits, "+345" with 73, while "+00345" gives the same text with
  // 42. A source with a bad character leaves the target's own zero and 83.
  checkConversions(cases);
}

TEST_F(SignDecimals, PackedUnsignedAndEditedTargets) {
  // A packed target of n bytes holds 2n - 1 digits and a sign half-byte, here C or D. Two bytes
  // hold three digits, so "-1234" becomes 23 4D with 73. Expected bytes that start with zero are
  // built with an explicit length, because a std::string made from a plain literal would end at
  // the first zero byte.
  const ConversionCase cases[] = {
      {2, "+12345", 6, 3, 42, "\x12\x34\x5c"},
      {2, "-12345", 6, 3, 42, "\x12\x34\x5d"},
      {2, "-1234", 6, 3, 42, std::string("\x01\x23\x4d", 3)},
      {2, "-1234", 6, 2, 73, "\x23\x4d"},
      {2, "-1000", 6, 2, 73, std::string("\x00\x0c", 2)},
      {3, "J23", 6, 2, 42, "\x12\x3d"},
      {5, "12L", 6, 3, 42, std::string("\x00\x12\x3d", 3)},
      {2, "-5", 1, 1, 1024, "5"},
      {2, "-5", 1, 2, 1024, "05"},
      {2, "x5", 1, 2, 42, "05"},        // the sign is not looked at for an unsigned target
      {2, "-123", 1, 2, 73, "23"},
      {2, "+1a", 1, 2, 83, "00"},
      {3, "J23", 1, 3, 1024, "123"},
      {3, "J23", 1, 2, 73, "23"},
      {2, "-12", 16, 5, 42, "-0012"},
      {3, "J23", 16, 5, 42, "-0123"},
  };
  // An unsigned target still receives the digits when the sign is lost: "-5" gives "05" with 1024.
  // If digits are lost as well, the returned code is 73, as for "-123" into two bytes.
  checkConversions(cases);
}

TEST_F(SignDecimals, BinaryIntegerTargetsOfEveryLength) {
  // Out-of-range values follow two rules, and the length decides which. Lengths 1, 2 and 4 keep
  // the low bytes, so +128 in one byte is 80. Lengths 3, 5 and 8 stop at the largest value, so
  // +8388608 in three bytes is 7FFFFF. Both report 72.
  const ConversionCase cases[] = {
      {2, "-2147483648", 8, 4, 42, littleEndian(0x80000000u, 4)},
      {2, "+2147483647", 8, 4, 42, littleEndian(0x7FFFFFFFu, 4)},
      {2, "+2147483648", 8, 4, 72, littleEndian(0x80000000u, 4)},  // 32-bit wrap-around
      {2, "+127", 8, 1, 42, "\x7f"},
      {2, "-128", 8, 1, 42, "\x80"},
      {2, "+128", 8, 1, 72, "\x80"},   // the low byte
      {2, "-32768", 8, 2, 42, littleEndian(0x8000, 2)},
      {2, "+32768", 8, 2, 72, littleEndian(0x8000, 2)},
      {2, "-8388608", 8, 3, 42, littleEndian(0x800000, 3)},
      {2, "+8388608", 8, 3, 72, littleEndian(0x7FFFFF, 3)},
      {2, "-549755813888", 8, 5, 42, littleEndian(0x8000000000ull, 5)},
      {2, "+549755813888", 8, 5, 72, littleEndian(0x7FFFFFFFFFull, 5)},
      {2, "-1", 8, 6, 42, std::string(6, '\xff')},
      {2, "+0", 8, 7, 42, std::string(7, '\0')},
      {2, "-9223372036854775808", 8, 8, 42, std::string(7, '\0') + "\x80"},
      {2, "+9223372036854775808", 8, 8, 72, std::string(7, '\xff') + "\x7f"},
      {2, "-9223372036854775809", 8, 8, 72, std::string(7, '\xff') + "\x7f"},
      {2, "*12", 8, 8, 83, std::string(8, '\0')},
      {3, "J23", 8, 2, 42, littleEndian(0xFF85, 2)},
      {4, "123-", 8, 8, 42, littleEndian(static_cast<uint64_t>(-123), 8)},
      {2, "+300", 9, 1, 72, "\x2c"},
      {2, "-5", 9, 4, 1024, littleEndian(5, 4)},
      {5, "12C", 9, 2, 42, littleEndian(123, 2)},
  };
  // For the unsigned code 9, +300 in one byte leaves 300 - 256 = 44, which is 2C, with 72. A
  // negative source stores its magnitude with 1024. In the signed two-byte row, -123 is 65536 -
  // 123 = 65413, or FF85.
  checkConversions(cases);
}

TEST_F(SignDecimals, FloatingPointAndScientificTargets) {
  double value = 0;
  // A zero in the first member keeps the conversion quiet: a failure comes back as the return code
  // instead of being raised.
  ConversionStatus status{0, -1, -1};
  EXPECT_EQ(vhcvfix(3, 3, 11, 8)("J23", 3, &value, 8, &status), 42);
  EXPECT_EQ(value, -123.0);
  EXPECT_EQ(vhcvfix(2, 4, 11, 8)("-000", 4, &value, 8, &status), 42);
  // Minus zero compares equal to 0.0, so only the sign bit can show that "-000" became a plus
  // zero.
  EXPECT_FALSE(std::signbit(value));
  float single = 0;
  // N is 5 with a minus, so "1N" is -15, a value that float holds exactly.
  EXPECT_EQ(vhcvfix(5, 2, 10, 4)("1N", 2, &single, 4, &status), 42);
  EXPECT_EQ(single, -15.0f);
  // -12500 is -1.25 times ten to the fourth. That text has seven characters, so in a target of
  // eight it stands at the right behind one blank.
  ConversionOutcome out = convertQuietly(2, "-12500", 22, 8);
  EXPECT_EQ(out.code, 42);
  EXPECT_EQ(out.target, processNumberText(" -1.25E4"));  // the locale's form
  out = convertQuietly(3, "J23", 22, 7);
  EXPECT_EQ(out.code, 42);
  EXPECT_EQ(out.target, processNumberText("-1.23E2"));
  // The full "-1.23E2" needs seven characters. With four, the sign, one digit and the exponent
  // remain, and 2709 reports the cut instead of 73.
  out = convertQuietly(18, "q23", 22, 4);
  EXPECT_EQ(out.code, 2709);   // the mantissa is cut to fit
  EXPECT_EQ(out.target, "-1E2");
}

// A failure is raised once: by the outer converter of a two-step conversion, and only the first
// of two failures of one value; a handler that resumes gets the status back.
TEST_F(SignDecimals, AFailureIsRaisedOnce) {
  // The returned code and the raised codes are kept apart because they can differ: "-12345" into
  // four unsigned digits returns 73 but raises 1024. An empty list means that the conversion must
  // raise nothing.
  struct RaiseCase {
    int32_t sourceCode;
    std::string source;
    int32_t targetCode, targetLength;
    int code;
    std::vector<int> raised;
  } cases[] = {
      {2, "+12345", 2, 4, 73, {73}},
      {2, "+12345", 6, 2, 73, {73}},
      {3, "J2345", 4, 4, 73, {73}},       // through the hub: raised by the outer converter
      {2, "-12345", 1, 4, 73, {1024}},    // negative and too long: the first failure alone
      {18, "X", 6, 2, 83, {83}},
      {2, "+1", 2, 3, 42, {}},
  };
  for (const RaiseCase& c : cases) {
    // These live outside the lambda so that the expectations can read them after the call has
    // ended.
    int code = 0;
    std::vector<int> raised;
    std::string target(static_cast<size_t>(c.targetLength), 'x');
    setState(2, &handle_);
    call([&](StateRecord*) {
      ValueEvaluationState state;
      valueevaluationstate_init(&state);
      recordinstance_set_current(nullptr, &state);
      ConversionRoutine routine = vhcvfix(c.sourceCode, static_cast<int32_t>(c.source.size()),
                                          c.targetCode, c.targetLength);
      raised = raisedWhile([&] {
        // The null status is the difference from the quiet conversions above: the caller supplies
        // no place for a failure, so it is raised.
        code = routine(c.source.data(), static_cast<int32_t>(c.source.size()), target.data(),
                       c.targetLength, nullptr);
      });
      // The evaluation state is a local of this lambda, so it must stop being the current one
      // before the lambda returns. Otherwise the engine would keep a pointer into a dead stack
      // frame.
      recordinstance_set_current(nullptr, nullptr);
    });
    EXPECT_EQ(raised, c.raised) << c.source;
    EXPECT_EQ(code, c.code) << c.source;
  }
}

TEST_F(SignDecimals, ShortestDecimalTexts) {
  // The texts drop leading zeros and show a minus only before a nonzero value. The three-byte
  // binary rows prove that code 8 extends the sign and code 9 does not: -70000 is stored as
  // FEEE90, while FFFFFF under code 9 reads 16777215. The smallest 64-bit value is written as a
  // subtraction because its magnitude does not fit a signed literal.
  struct TextCase {
    int32_t code;
    std::string source;
    std::string text;
  } cases[] = {
      {2, "-000120", "-120"},
      {2, "-0000", "0"},
      {2, "+0007", "7"},
      {3, "{00", "0"},
      {3, "J23", "-123"},
      {4, "0120-", "-120"},
      {5, "12}", "-120"},
      {18, "q23", "-123"},
      {1, "000450", "450"},
      {8, std::string("\x80", 1), "-128"},
      {8, std::string("\x00", 1), "0"},
      {8, littleEndian(static_cast<uint64_t>(-9223372036854775807LL - 1), 8),
       "-9223372036854775808"},
      {9, std::string(8, '\xff'), "18446744073709551615"},
      {9, littleEndian(7, 2), "7"},
      {9, littleEndian(16777215, 3), "16777215"},
      {8, littleEndian(static_cast<uint64_t>(-70000), 3), "-70000"},
  };
  for (const TextCase& c : cases) {
    char work[64];
    // Starts at -1 so that the zero expected below must have been written by the routine.
    int32_t scale = -1;
    char* text = nullptr;
    int32_t length = 0;
    ConversionStatus status{0, -1, -1};
    EXPECT_EQ(vh_numeric_text_routine(c.code)(c.source.data(),
                                              static_cast<int32_t>(c.source.size()), work, &scale,
                                              &text, &length, &status),
              42)
        << c.code << " " << c.text;
    // The routine reports where the text begins and how long it is. Comparing by that pointer and
    // length relies neither on a terminating zero nor on the text starting at the front of work.
    EXPECT_EQ(std::string(text, static_cast<size_t>(length)), c.text) << c.code;
    EXPECT_EQ(scale, 0);
  }
  // An invalid source: 83 and the text of the zero.
  char work[16];
  int32_t scale = 0;
  char* text = nullptr;
  int32_t length = 0;
  ConversionStatus status{0, -1, -1};
  EXPECT_EQ(vh_numeric_text_routine(3)("X1", 2, work, &scale, &text, &length, &status), 83);
  EXPECT_EQ(std::string(text, static_cast<size_t>(length)), "0");
}
