// Comparison by data type and the classification of sign half-bytes and sign bytes.
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "engine/conversions/tests/ConversionCases.h"
#include "engine/definitions/tests/DefinitionsFixture.h"
#include "engine/conversions/vhcmptyp.h"
#include "engine/conversions/vhgtssgn.h"

namespace TALVANE_UNITY_ID {

using Compare = int (*)(const void*, int32_t, const void*, int32_t);

// Operands are held as strings so that each carries its own length and may contain zero bytes; the
// loop passes both sizes to the routine.
struct Case {
  Compare compare;
  std::string a, b;
  int expected;
};

// Lays out a sign byte, the count of integer digits with its high byte first, then the digits.
// xen(0, 2, "12") gives 00 00 02 '1' '2', which stands for -12: the rows use sign 0 for negative
// and 1 for positive.
std::string xen(int sign, int integerDigits, const std::string& digits) {
  std::string value;
  value += static_cast<char>(sign);
  value += static_cast<char>(integerDigits >> 8);
  value += static_cast<char>(integerDigits & 0xFF);
  return value + digits;
}

// The parameter is a local copy, so its eight bytes can be read in the machine's own order.
std::string bytesOf(double value) { return std::string(reinterpret_cast<char*>(&value), 8); }

TEST(CompareByType, EachRepresentation) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Operands with zero bytes need the explicit length, since a plain literal would end at the
  // first zero. The bytes FF FF are -1 to vhcmpsi but 65535 to vhcmpui, so the same pair against 1
  // gives opposite answers. In the six-byte row the last byte is the most significant and
  // outweighs the FF bytes before it. NaN compares as equal, and so do the two zeros.
  const Case cases[] = {
      {vh_compare_bytes, "ab", "abc", -1},
      {vh_compare_bytes, "", "a", -1},
      {vh_compare_bytes, "abc", "abc", 0},
      {vh_compare_bytes, "\xff", "a", 1},
      {vh_compare_xen, xen(0, 1, "5"), xen(0, 2, "12"), 1},   // -5 > -12
      {vh_compare_xen, xen(1, 0, "5"), xen(0, 0, "5"), 1},    // 0.5 > -0.5
      {vh_compare_xen, xen(1, 1, "5"), xen(1, 1, "50"), 0},
      {vh_compare_xen, xen(1, 1, "5"), xen(1, 1, "51"), -1},
      {vh_compare_separate_sign, "+000", "-000", 1},
      {vh_compare_separate_sign, "-010", "-002", -1},
      {vh_compare_separate_sign, "+010", "+002", 1},
      {vh_compare_digit_strings, "0120", "0119", 1},
      {vh_compare_packed, "\x12\x3d", "\x12\x3c", -1},
      {vhcmpsi, "\xff\xff", std::string("\x01\x00", 2), -1},
      {vhcmpui, "\xff\xff", std::string("\x01\x00", 2), 1},
      {vhcmpui, std::string("\x00\xff\x00\x00\x00\x01", 6),
       std::string("\xff\x00\x00\x00\x00\x00", 6), 1},
      {vhcmpsi, littleEndian(static_cast<uint64_t>(-3), 3),
       littleEndian(static_cast<uint64_t>(-2), 3), -1},
      {vhcmpsi, littleEndian(5, 7), littleEndian(static_cast<uint64_t>(-9), 7), 1},
      {vhcmpui, littleEndian(0x0100000000ull, 5), littleEndian(0xFFFFFFFF, 5), 1},
      {vh_compare_double, bytesOf(nan), bytesOf(1.0), 0},
      {vh_compare_double, bytesOf(-0.0), bytesOf(0.0), 0},
      {vh_compare_double, bytesOf(-2.0), bytesOf(1.0), -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.compare(c.a.data(), static_cast<int32_t>(c.a.size()), c.b.data(),
                        static_cast<int32_t>(c.b.size())),
              c.expected)
        << hexOf(c.a) << " vs " << hexOf(c.b);
  }
  float x = 1.5f, y = 2.5f;
  EXPECT_EQ(vh_compare_float(&x, 4, &y, 4), -1);
  // 0xA0 is 1010 0000 and 0xB0 is 1011 0000: the leading three bits agree, and only a length of 4
  // reaches the difference.
  const unsigned char bitsA[] = {0xA0}, bitsB[] = {0xB0};
  EXPECT_EQ(vh_compare_bit_values(bitsA, 3, bitsB, 3), 0);  // the fourth bit lies beyond
  EXPECT_EQ(vh_compare_bit_values(bitsA, 4, bitsB, 4), -1);
}

TEST(CompareByType, PaddedComparison) {
  // The shorter operand counts as if filled with '0'. "12" therefore equals "1200" but is greater
  // than "12/", because '0' is 0x30 and '/' is 0x2F.
  struct PadCase {
    std::string a, b;
    int expected;
  } cases[] = {{"12", "1200", 0}, {"12", "1201", -1}, {"12", "12/", 1}, {"1201", "12", 1},
               {"13", "1200", 1}};
  for (const PadCase& c : cases) {
    int32_t unexamined = -1;
    EXPECT_EQ(vh_compare_padded(c.a.data(), static_cast<int32_t>(c.a.size()), c.b.data(),
                                static_cast<int32_t>(c.b.size()), '0', &unexamined),
              c.expected)
        << c.a << " vs " << c.b;
  }
  int32_t unexamined = -1;
  // The third byte decides the comparison, which leaves the last two of the five unexamined.
  EXPECT_EQ(vh_compare_padded("12", 2, "12/00", 5, '0', &unexamined), 1);
  EXPECT_EQ(unexamined, 2);
}

TEST(CompareByType, UnsupportedFormsAndLengthsStop) {
  double a = 0;
  // The pattern is a regular expression matched against the error output of the dying child
  // process, hence the escaped parentheses.
  EXPECT_DEATH(vhcmpgf(&a, 8, &a, 8), "\\(1 in VHCMPGF\\)");
  EXPECT_DEATH(vhcmptf(&a, 8, &a, 8), "\\(1 in VHCMPTF\\)");
  char wide[9] = {};
  // Nine bytes exceed the widest integer and zero bytes hold none; both lengths stop the program
  // instead of giving an order.
  EXPECT_DEATH(vhcmpsi(wide, 9, wide, 9), "\\(1 in VHCMPSI\\)");
  EXPECT_DEATH(vhcmpui(wide, 0, wide, 0), "\\(1 in VHCMPUI\\)");
}

TEST(SignClassification, HalfBytesAndBytesByLevel) {
  // Width is in bits: 4 for a half-byte, 8 for a whole byte. The answer is 0 for minus, 1 for plus
  // and 2 for no valid sign. The level decides what counts: 0xB is a minus at level 2 but no sign
  // at level 3, and a blank is a plus only at level 2.
  struct SignCase {
    int value, width, level, expected;
  } cases[] = {
      {0xF, 4, 1, 2}, {0xF, 4, 2, 1}, {0xB, 4, 3, 2}, {0xB, 4, 2, 0}, {0xD, 4, 1, 0},
      {0xC, 4, 3, 1}, {0x5, 4, 2, 2}, {' ', 8, 2, 1},  {' ', 8, 1, 2}, {'X', 8, 3, 1},
      {'X', 8, 1, 2}, {'-', 8, 4, 0}, {'+', 8, 1, 1},  {' ', 8, 4, 2},
  };
  for (const SignCase& c : cases) {
    EXPECT_EQ(vhgtssgn(c.value, c.width, c.level), c.expected)
        << c.value << " width " << c.width << " level " << c.level;
  }
  char sign = 0;
  // The return value tells which form the sign comes back in: 0 with the half-byte unchanged, 1
  // with a character sign.
  EXPECT_EQ(vhMVSDecimalFourBitSign(3, 0xD, &sign), 0);
  EXPECT_EQ(sign, 0xD);
  EXPECT_EQ(vhMVSDecimalFourBitSign(2, 0xD, &sign), 1);
  EXPECT_EQ(sign, '-');
  // Level 4 is accepted for whole bytes, as the '-' row shows, but not for half-bytes.
  EXPECT_DEATH(vhgtssgn(0xC, 4, 4), "vhMVSDecimalFourBitSign");
  EXPECT_DEATH(vhgtssgn('+', 5, 1), "\\(3 in vhgtssgn\\)");
}

}  // namespace TALVANE_UNITY_ID
