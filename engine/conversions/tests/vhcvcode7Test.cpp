// Conversions from trailing embedded sign, form 2, and the decimal members they lean on.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "engine/definitions/tests/DefinitionsFixture.h"
#include "engine/conversions/vhcvcode7.h"
#include "engine/conversions/vhcvfix.h"
#include "engine/conversions/vhcvud.h"
#include "engine/conversions/vhsignfm.h"
#include "engine/fields/RecordInstance.h"

namespace TALVANE_UNITY_ID {

// Checks conversions out of code 7, digit strings whose last byte also carries the sign: 0 to 9
// for plus, p to y for minus. The tables run through convert, which looks up a routine with
// vhcvfix and calls it with a status that asks for no raise, and check compares code and target
// bytes row by row. Other tests call the numeric text, sign form and failure paths directly. The
// last table covers unsigned and separate-sign sources.
struct Converted {
  int code;
  std::string target;
};

// Converts source (code, its bytes) into a target of code and length with a quiet status.
Converted convert(int32_t sourceCode, const std::string& source, int32_t targetCode,
                  int32_t targetLength) {
  // Filled with x so that a byte the routine leaves unwritten shows up in the comparison.
  std::string target(static_cast<size_t>(targetLength), 'x');
  ConversionStatus status{0, -1, -1};
  ConversionRoutine routine = vhcvfix(sourceCode, static_cast<int32_t>(source.size()),
                                      targetCode, targetLength);
  EXPECT_NE(routine, nullptr);
  int code = routine(source.data(), static_cast<int32_t>(source.size()), target.data(),
                     targetLength, &status);
  return Converted{code, target};
}

struct Case {
  int32_t sourceCode;
  std::string source;
  int32_t targetCode, targetLength;
  int code;
  std::string expected;
};

// Uses EXPECT, so a mismatch in one row does not keep the later rows from being checked.
void check(const Case* cases, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const Case& c = cases[i];
    Converted result = convert(c.sourceCode, c.source, c.targetCode, c.targetLength);
    EXPECT_EQ(result.code, c.code) << c.sourceCode << " " << c.source << " -> " << c.targetCode;
    EXPECT_EQ(result.target, c.expected) << c.sourceCode << " " << c.source << " -> "
                                         << c.targetCode;
  }
}

TEST(Code7Conversions, ToLeadingSeparateSign) {
  // Only a lost non-zero digit counts as overflow: 01y is -019 and fits a sign and two digits as
  // -19, while 12y is -129 and does not. Input that cannot be read still leaves a zero in the
  // target, beside code 83.
  const Case cases[] = {
      {7, "12p", 2, 4, 42, "-120"},   // negative zero as last digit, the value is -120
      {7, "00p", 2, 4, 42, "+000"},   // a negative zero is written with '+'
      {7, "123", 2, 5, 42, "+0123"},
      {7, "12y", 2, 3, 73, "-29"},    // the 1 does not fit
      {7, "01y", 2, 3, 42, "-19"},
      {7, "1a3", 2, 4, 83, "+000"},   // a non-digit: the zero of leading separate sign
      {7, "12z", 2, 4, 83, "+000"},   // a last byte that does not decode
      {7, "12u", 16, 6, 42, "-00125"},
  };
  check(cases, sizeof cases / sizeof cases[0]);
}

TEST(Code7Conversions, MembersThroughTheSeparateSignForm) {
  // The sign goes into the first byte for codes 3 and 18, the last byte for 5 and 7, the last half
  // byte for 6, and after the digits for 4. When -125 goes into two digits of code 1, both sign
  // and a digit are lost, and 73 is returned rather than 1024. In the code 8 row, 83 ff is ff83
  // stored low byte first.
  const Case cases[] = {
      {7, "12p", 3, 3, 42, "J20"},
      {7, "12p", 5, 3, 42, "12}"},
      {7, "12p", 4, 4, 42, "120-"},
      {7, "12p", 18, 3, 42, "q20"},
      {7, "12u", 7, 4, 42, "012u"},
      {7, "12u", 6, 2, 42, std::string("\x12\x5d", 2)},
      {7, "00p", 6, 2, 42, std::string("\x00\x0c", 2)},
      {7, "125", 1, 4, 42, "0125"},
      {7, "12u", 1, 3, 1024, "125"},  // a negative value: its magnitude and 1024
      {7, "12u", 1, 2, 73, "25"},
      {7, "12u", 8, 2, 42, std::string("\x83\xff", 2)},  // -125
      {7, "1a3", 3, 3, 83, "{00"},    // the hub's zero converted: the target's zero
  };
  check(cases, sizeof cases / sizeof cases[0]);
}

TEST(Code7Conversions, FloatingPointMember) {
  double value = 1;
  float single = 1;
  ConversionStatus status{0, -1, -1};
  EXPECT_EQ(vhcvfix(7, 3, 11, 8)("12u", 3, &value, 8, &status), 42);
  EXPECT_EQ(value, -125.0);
  EXPECT_EQ(vhcvfix(7, 3, 10, 4)("12u", 3, &single, 4, &status), 42);
  EXPECT_EQ(single, -125.0f);
}

TEST(Code7Conversions, NumericText) {
  struct TextCase {
    std::string source;
    std::string text;
  } cases[] = {{"12p", "-120"}, {"00p", "0"}, {"003", "3"}, {"000", "0"}, {"05s", "-53"}};
  for (const TextCase& c : cases) {
    char work[16];
    int32_t scale = -1;
    char* text = nullptr;
    int32_t length = 0;
    ConversionStatus status{0, -1, -1};
    EXPECT_EQ(vh_numeric_text_routine(7)(c.source.data(), static_cast<int32_t>(c.source.size()),
                                         work, &scale, &text, &length, &status),
              42);
    // Leading zeros and the sign of a zero are gone from the text: 05s gives -53. It is read by
    // its returned length, not as a terminated string.
    EXPECT_EQ(std::string(text, static_cast<size_t>(length)), c.text) << c.source;
    EXPECT_EQ(scale, 0);
  }
}

using Code7Raising = DefinitionsTest;

TEST_F(Code7Raising, AFailureIsRaisedOnlyWhenAsked) {
  char target[4];
  // Without a status, the current evaluation state decides: its flag is off here.
  ValueEvaluationState state;
  valueevaluationstate_init(&state);
  state.conversionFlag = 0;
  // The state is a local, so its address has to be withdrawn before it goes out of scope; the call
  // with two nulls below does that.
  recordinstance_set_current(nullptr, &state);
  int code = 0;
  CallOutcome outcome = call([&](StateRecord*) {
    code = vh_code7_convert(3, "12a", 3, target, 3, nullptr);
  });
  recordinstance_set_current(nullptr, nullptr);
  EXPECT_EQ(code, 83);
  EXPECT_EQ(std::string(target, 3), "{00");
  EXPECT_EQ(outcome.result.errorNumber, 0);

  // A status that asks: message 83 is raised, and the call ends with it.
  outcome = call([&](StateRecord*) {
    // The first member is the request to raise; convert passes 0 there.
    ConversionStatus status{1, -1, -1};
    vh_code7_to_separate_sign("1a3", 3, target, 4, &status);
  });
  EXPECT_EQ(outcome.result.errorNumber, 1083);
}

TEST(SignForms, DecodeAndEncode) {
  // Form 1 reads both } and : as minus zero, so different bytes can decode to the same sign and
  // digit.
  struct DecodeCase {
    unsigned char byte;
    int form;
    char sign, digit;
  } decodes[] = {{'{', 1, '+', '0'}, {'}', 1, '-', '0'}, {'J', 1, '-', '1'}, {':', 1, '-', '0'},
                 {'I', 1, '+', '9'}, {'p', 2, '-', '0'}, {'y', 2, '-', '9'}, {'7', 2, '+', '7'}};
  for (const DecodeCase& c : decodes) {
    char sign = 0, digit = 0;
    int ok = c.form == 1 ? vh_decode_sign_form1(c.byte, nullptr, 0, &sign, &digit)
                         : vh_decode_sign_form2(c.byte, nullptr, 0, &sign, &digit);
    EXPECT_EQ(ok, 1) << c.byte;
    EXPECT_EQ(sign, c.sign) << c.byte;
    EXPECT_EQ(digit, c.digit) << c.byte;
  }
  char sign, digit;
  // Digits can be passed along with the sign byte; a blank among them makes the decode fail.
  const unsigned char blankDigits[2] = {'1', ' '};
  EXPECT_EQ(vh_decode_sign_form1('A', blankDigits, 2, &sign, &digit), 0);
  EXPECT_EQ(vh_decode_sign_form2('z', nullptr, 0, &sign, &digit), 0);
  // J is minus one in form 1 but is refused in form 2, so a byte must be decoded with the form it
  // was written in.
  EXPECT_EQ(vh_decode_sign_form2('J', nullptr, 0, &sign, &digit), 0);
  unsigned char out = 0;
  EXPECT_EQ(vh_encode_sign_form1('-', '5', &out), 1);
  EXPECT_EQ(out, 'N');
  EXPECT_EQ(vh_encode_sign_form2('-', '5', &out), 1);
  EXPECT_EQ(out, 'u');
  EXPECT_EQ(vh_encode_sign_form1('+', '0', &out), 1);
  EXPECT_EQ(out, '{');
  // A blank sign counts as plus, and form 2 writes a positive digit unchanged.
  EXPECT_EQ(vh_encode_sign_form2(' ', '0', &out), 1);
  EXPECT_EQ(out, '0');
  EXPECT_EQ(vh_encode_sign_form1('x', '0', &out), 0);
}

TEST(DecimalMembers, UnsignedAndSeparateSignSources) {
  // Overflow into a binary target returns 72, but the bytes differ. Unsigned targets of 4 and 8
  // bytes stop at all ones, while 2 bytes keep the low part: 70000 - 65536 = 4464, which is
  // 0x1170, stored as 70 11. Likewise +2147483648 keeps its bit pattern in 4 signed bytes, while
  // 9223372036854775808 from code 1 stops at the 8-byte maximum.
  const Case cases[] = {
      {1, "00123", 1, 3, 42, "123"},
      {1, "10123", 1, 3, 73, "123"},
      {1, "12", 2, 4, 42, "+012"},
      {1, "4294967296", 9, 4, 72, "\xff\xff\xff\xff"},
      {1, "0004294967295", 9, 4, 42, "\xff\xff\xff\xff"},
      {1, "70000", 9, 2, 72, "\x70\x11"},
      {1, "18446744073709551615", 9, 8, 42, std::string(8, '\xff')},
      {1, "18446744073709551616", 9, 8, 72, std::string(8, '\xff')},
      {1, "000", 9, 8, 42, std::string(8, '\0')},
      {1, "9223372036854775808", 8, 8, 72, std::string(7, '\xff') + "\x7f"},
      {1, "12", 3, 3, 42, "{12"},
      {2, "-000", 2, 4, 42, "+000"},
      {2, "-000", 3, 3, 42, "{00"},
      {2, "-000", 18, 3, 42, "000"},
      {2, "-000", 6, 2, 42, std::string("\x00\x0c", 2)},
      {2, " 123", 4, 4, 42, "123+"},
      {2, "+12345", 2, 4, 73, "+345"},
      {2, "+00345", 2, 4, 42, "+345"},
      {2, "-2147483648", 8, 4, 42, std::string("\x00\x00\x00\x80", 4)},
      {2, "+2147483648", 8, 4, 72, std::string("\x00\x00\x00\x80", 4)},
      {2, "-9223372036854775808", 8, 8, 42, std::string(7, '\0') + "\x80"},
      {2, "-5", 1, 2, 1024, "05"},
      {2, "+1x", 2, 3, 83, "+00"},
  };
  check(cases, sizeof cases / sizeof cases[0]);
}

}  // namespace TALVANE_UNITY_ID
