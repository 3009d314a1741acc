// Arithmetic on field values: additions by type, multiplication and division by a count.
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/conversions/tests/ConversionCases.h"
#include "engine/definitions/tests/DefinitionsFixture.h"
#include "engine/conversions/vharith.h"

namespace TALVANE_UNITY_ID {

// Status code of an addition together with the target bytes it left behind, since failing
// additions also have a defined target.
struct Added {
  int code;
  std::string target;
};

// Additions work in place: the target is both first operand and result. It is taken by value, so
// the caller's case stays intact for the failure message. One length serves both operands, so the
// source must be at least as long as the target.
Added add(int32_t code, std::string target, const std::string& source) {
  ConversionStatus status{0, -1, -1};
  // A copy of the bytes taken before the call, because the source is a reference and the routine
  // gets its address.
  const std::string before = source;
  int result = vhadfix(code, static_cast<int32_t>(target.size()))(
      target.data(), source.data(), static_cast<int32_t>(target.size()), &status);
  EXPECT_EQ(source, before) << "the source was changed";
  return Added{result, target};
}

// Builds an exact decimal: a sign byte (1 plus, 0 minus), the number of integer digits as two
// bytes with the high byte first, then the digits. The point is implied by the count: xen(0, 2,
// "125") is -12.5 and xen(1, 0, "25") is 0.25.
std::string xen(int sign, int integerDigits, const std::string& digits) {
  std::string value;
  value += static_cast<char>(sign);
  value += static_cast<char>(integerDigits >> 8);
  value += static_cast<char>(integerDigits & 0xFF);
  return value + digits;
}

using Arithmetic = DefinitionsTest;

// Status 42 means done. An integer overflow gives 72 and keeps the target: 100 + 28 does not fit a
// signed byte, 100 + 27 = 127 does. A decimal overflow gives 73 and bad digits or signs give 83,
// and both leave a zero in the target's own format, such as "+000" or 00 0C for packed.
TEST_F(Arithmetic, AdditionByType) {
  // In the decimal rows a blank sign counts as plus and a zero result gets a plus sign, even for
  // -0 + -0. Packed digits fill half-bytes with the sign last: 12 3C is +123 and 00 5D is -5,
  // which add up to 11 8C, +118. Packed 12 37 fails because 7 is no sign, 1A 3C because A is no
  // digit.
  struct Case {
    int32_t code;
    std::string target, source;
    int status;
    std::string result;
  } cases[] = {
      {8, littleEndian(100, 1), littleEndian(27, 1), 42, littleEndian(127, 1)},
      {8, littleEndian(100, 1), littleEndian(28, 1), 72, littleEndian(100, 1)},
      {8, littleEndian(static_cast<uint64_t>(-100), 1), littleEndian(static_cast<uint64_t>(-28), 1),
       42, littleEndian(static_cast<uint64_t>(-128), 1)},
      {8, littleEndian(0x7FFFFF, 3), littleEndian(1, 3), 72, littleEndian(0x7FFFFF, 3)},
      {8, littleEndian(static_cast<uint64_t>(-1), 6), littleEndian(1, 6), 42, littleEndian(0, 6)},
      {8, littleEndian(0x7FFFFFFFFFFFFFFFull, 8), littleEndian(1, 8), 72,
       littleEndian(0x7FFFFFFFFFFFFFFFull, 8)},
      {8, littleEndian(0xFFFFFFFFull, 5), littleEndian(1, 5), 42, littleEndian(0x100000000ull, 5)},
      {9, littleEndian(16777214, 3), littleEndian(1, 3), 42, littleEndian(16777215, 3)},
      {9, littleEndian(16777215, 3), littleEndian(1, 3), 72, littleEndian(16777215, 3)},
      {9, littleEndian(0xFFFFFFFFFFull, 5), littleEndian(1, 5), 72,
       littleEndian(0xFFFFFFFFFFull, 5)},
      {2, "+999", "+001", 73, "+000"},
      {2, "-005", "+003", 42, "-002"},
      {2, "-003", "+003", 42, "+000"},
      {2, " 012", "+001", 42, "+013"},
      {2, "+012", " 001", 42, "+013"},
      {2, "-000", "-000", 42, "+000"},
      {2, "+01x", "+001", 83, "+000"},
      {1, "0099", "0001", 42, "0100"},
      {1, "12a4", "0001", 83, "0000"},
      {1, "0001", "12a4", 83, "0000"},
      {1, "99", "01", 73, "00"},
      {3, "J23", "A00", 42, "}23"},     // -123 + 100
      {3, "I99", "A00", 73, "{00"},
      {5, "12L", "12L", 42, "24O"},
      {4, "123-", "023+", 42, "100-"},
      {18, "q23", "123", 42, "000"},
      {7, "12s", "003", 42, "12p"},
      {6, "\x12\x3c", std::string("\x00\x5d", 2), 42, "\x11\x8c"},
      {6, "\x12\x3c", "\x12\x3d", 42, std::string("\x00\x0c", 2)},
      {6, "\x12\x3d", std::string("\x00\x5d", 2), 42, "\x12\x8d"},
      {6, std::string("\x00\x5d", 2), "\x12\x3c", 42, "\x11\x8c"},
      {6, "\x99\x9c", std::string("\x00\x1c", 2), 73, std::string("\x00\x0c", 2)},
      {6, "\x12\x37", std::string("\x00\x1c", 2), 83, std::string("\x00\x0c", 2)},
      {6, "\x1a\x3c", std::string("\x00\x1c", 2), 83, std::string("\x00\x0c", 2)},
  };
  for (const Case& c : cases) {
    Added result = add(c.code, c.target, c.source);
    // Status and target are both checked, so a routine that reports a failure but leaves a
    // half-written sum is caught too.
    EXPECT_EQ(result.code, c.status)
        << c.code << " " << hexOf(c.target) << " + " << hexOf(c.source);
    EXPECT_EQ(hexOf(result.target), hexOf(c.result)) << c.code << " " << c.target;
  }
}

// Floating-point overflow gives 74 and leaves the target untouched, as with integers and unlike
// decimals. An infinite operand counts as overflow as well.
TEST_F(Arithmetic, FloatingPointAdditionKeepsTheTargetOnOverflow) {
  ConversionStatus status{0, -1, -1};
  double target = 5;
  double infinity = INFINITY;
  EXPECT_EQ(vh_add_double(&target, &infinity, 8, &status), 74);
  EXPECT_EQ(target, 5.0);
  // 3e38 + 1e38 is 4e38, above the largest float of about 3.4e38. The same magnitudes with
  // opposite signs stay in range.
  float single = 3e38f;
  float more = 1e38f;
  EXPECT_EQ(vh_add_float(&single, &more, 4, &status), 74);
  EXPECT_EQ(single, 3e38f);
  more = -1e38f;
  EXPECT_EQ(vh_add_float(&single, &more, 4, &status), 42);
  // The expected value is formed in double and rounded to float once, so the float routine has to
  // match that exact result.
  EXPECT_EQ(single, static_cast<float>(static_cast<double>(3e38f) - static_cast<double>(1e38f)));
}

TEST_F(Arithmetic, ExactDecimalAddition) {
  struct Case {
    std::string a, b, sum;
  } cases[] = {
      {xen(1, 2, "125"), xen(0, 2, "1250"), xen(1, 0, "00")},
      {xen(1, 2, "999"), xen(1, 1, "11"), xen(1, 3, "1010")},
      {xen(0, 1, "5"), xen(1, 2, "12"), xen(1, 1, "7")},
      {xen(0, 2, "12"), xen(1, 1, "5"), xen(0, 1, "7")},
      {xen(1, 0, ""), xen(0, 1, "35"), xen(0, 1, "35")},
      {xen(1, 0, "5"), xen(0, 0, "25"), xen(1, 0, "25")},
      // A zero in front of the point, or none, leaves the magnitudes as they are.
      {xen(1, 0, "75"), xen(0, 1, "05"), xen(1, 0, "25")},
      {xen(0, 1, "05"), xen(1, 0, "75"), xen(1, 0, "25")},
      {xen(0, 0, "75"), xen(1, 1, "05"), xen(0, 0, "25")},
      {xen(1, 2, "005"), xen(0, 0, "7"), xen(0, 0, "2")},
      {xen(1, 1, "05"), xen(0, 0, "50"), xen(1, 0, "00")},
  };
  for (const Case& c : cases) {
    unsigned char result[32];
    // Set by vhaddxen to the bytes used; the room in the result goes in separately as 32.
    // Comparing just that many bytes also checks the reported length.
    int32_t length = 0;
    EXPECT_EQ(vhaddxen(c.a.data(), static_cast<int32_t>(c.a.size()), c.b.data(),
                       static_cast<int32_t>(c.b.size()), result, 32, &length),
              42);
    EXPECT_EQ(hexOf(std::string(reinterpret_cast<char*>(result), static_cast<size_t>(length))),
              hexOf(c.sum));
  }
}

TEST_F(Arithmetic, MultiplicationByACount) {
  uint32_t three = 3;
  // Signed integers of every length: the product stays within the operand's bytes.
  for (int32_t length = 1; length <= 8; ++length) {
    // The factor is small enough for one byte: -5 x 3 = -15, so the same case runs for every
    // length from 1 to 8.
    std::string value = littleEndian(static_cast<uint64_t>(-5), length);
    // One byte more than the product needs, filled with 0x77, so that a write past the end shows.
    std::string product(static_cast<size_t>(length) + 1, '\x77');
    int32_t productLength = 0;
    ConversionStatus status{0, -1, -1};
    EXPECT_EQ(vh_multiply_signed(value.data(), length, &three, 4, product.data(), &productLength,
                                 &status),
              42);
    EXPECT_EQ(productLength, length);
    EXPECT_EQ(hexOf(product.substr(0, static_cast<size_t>(length))),
              hexOf(littleEndian(static_cast<uint64_t>(-15), length)));
    EXPECT_EQ(product.back(), '\x77') << "written past a product of " << length << " bytes";
    // The second-highest bit alone, which is 64 for one byte. Times 3 it is 192, above 127, so the
    // product overflows at each length, up to 2^62 x 3 for 8 bytes.
    std::string large = littleEndian(uint64_t{1} << (8 * length - 2), length);
    EXPECT_EQ(vh_multiply_signed(large.data(), length, &three, 4, product.data(), &productLength,
                                 &status),
              72);
  }
  // The product length is an input here: it gives the digits available, including the sign byte of
  // the signed form. 125 x 8 fills 6 places as "001000", while 999 x 999 = 998001 needs 6 and
  // fails with 73 in 5. As in addition, a zero product has a plus sign.
  struct DigitCase {
    std::string value;
    uint32_t count;
    int32_t productLength;
    int status;
    std::string product;
  } digits[] = {
      {"0125", 8, 6, 42, "001000"}, {"0125", 0, 4, 42, "0000"}, {"999", 999, 6, 42, "998001"},
      {"999", 999, 5, 73, "98001"}, {"+012", 3, 4, 42, "+036"}, {"-000", 3, 4, 42, "+000"},
      {"-012", 3, 4, 42, "-036"},
  };
  for (const DigitCase& c : digits) {
    std::string product(static_cast<size_t>(c.productLength), 'x');
    int32_t length = c.productLength;
    ConversionStatus status{0, -1, -1};
    // The first character tells which routine the case is meant for, because the two take the same
    // arguments.
    bool signedValue = c.value[0] == '+' || c.value[0] == '-';
    int code = signedValue
                   ? vh_multiply_separate_sign(c.value.data(), static_cast<int32_t>(c.value.size()),
                                               &c.count, 4, product.data(), &length, &status)
                   : vh_multiply_digits(c.value.data(), static_cast<int32_t>(c.value.size()),
                                        &c.count, 4, product.data(), &length, &status);
    EXPECT_EQ(code, c.status) << c.value;
    // The product is compared for successful cases alone; on overflow just the status counts here.
    if (code == 42) EXPECT_EQ(product, c.product) << c.value;
  }
  // Exact decimals keep their fraction digits.
  std::string value = xen(0, 1, "25");  // -2.5
  unsigned char product[16];
  // The room on entry and the bytes used on return. It has to be set again before the next call,
  // or the length of the last product would act as the new limit.
  int32_t length = 16;
  // The operand length 5 is the 3 leading bytes plus 2 digits. -2.5 x 3 = -7.5 keeps one fraction
  // digit.
  EXPECT_EQ(vh_multiply_xen(value.data(), 5, &three, 4, product, &length, nullptr), 42);
  EXPECT_EQ(hexOf(std::string(reinterpret_cast<char*>(product), static_cast<size_t>(length))),
            hexOf(xen(0, 1, "75")));
  uint32_t zero = 0;
  length = 16;
  EXPECT_EQ(vh_multiply_xen(value.data(), 5, &zero, 4, product, &length, nullptr), 42);
  // The multiplicand is negative, yet a product of zero must carry the plus sign byte.
  EXPECT_EQ(product[0], 1);
  double d = 2.5, p = 0;
  // The double form works with 0 passed in here, unlike the digit and exact decimal forms, where
  // the length states the room.
  length = 0;
  EXPECT_EQ(vh_multiply_double(&d, 8, &three, 4, &p, &length, nullptr), 42);
  EXPECT_EQ(p, 7.5);
}

// One call yields both quotients. Truncation goes towards zero and rounding takes halves away from
// zero: -7 / 2 = -3.5 gives -3 and -4, and 7 / 3 = 2.33 gives 2 twice.
TEST_F(Arithmetic, DivisionTruncatedAndRounded) {
  struct Case {
    int64_t value;
    uint32_t divisor;
    int64_t truncated, rounded;
  } cases[] = {{-7, 2, -3, -4}, {7, 2, 3, 4}, {7, 3, 2, 2}, {-8, 3, -2, -3}, {0, 5, 0, 0}};
  for (const Case& c : cases) {
    // The results are 4 bytes wide whatever the dividend's width, so a negative quotient from 1 or
    // 3 bytes must be sign-extended and one from 8 bytes narrowed.
    for (int32_t length : {1, 3, 4, 8}) {
      std::string dividend = littleEndian(static_cast<uint64_t>(c.value), length);
      std::string t(4, 'x'), r(4, 'x');
      int32_t tl = 4, rl = 4;
      EXPECT_EQ(vhdvsiui(dividend.data(), length, &c.divisor, 4, t.data(), &tl, r.data(), &rl),
                42);
      EXPECT_EQ(t, littleEndian(static_cast<uint64_t>(c.truncated), 4)) << c.value;
      EXPECT_EQ(r, littleEndian(static_cast<uint64_t>(c.rounded), 4)) << c.value;
    }
  }
  // The divisor is passed by address with its width, here 2 bytes. In the unsigned routine the
  // byte 0xFF is 255, not -1, so the quotient 127.5 gives 127 and 128.
  uint16_t two = 2;
  std::string dividend = littleEndian(255, 1);
  std::string t(1, 'x'), r(1, 'x');
  int32_t tl = 1, rl = 1;
  EXPECT_EQ(vhdvuiui(dividend.data(), 1, &two, 2, t.data(), &tl, r.data(), &rl), 42);
  EXPECT_EQ(t, littleEndian(127, 1));
  EXPECT_EQ(r, littleEndian(128, 1));

  // Dividends may be longer than a 64-bit integer holds, such as the 30-digit one. Rounding 23
  // nines halved carries through every digit to 5 and 22 zeros. A signed quotient that becomes
  // zero turns plus: -1 / 8 gives "+0000000" both ways.
  struct DigitCase {
    std::string dividend;
    uint32_t divisor;
    std::string truncated, rounded;
  } digitCases[] = {
      {"0000000100", 8, "0000000012", "0000000013"},
      {"123456789012345678901234567890", 7, "017636684144620811271604938270",
       "017636684144620811271604938270"},
      {"99999999999999999999999", 2, "49999999999999999999999", "50000000000000000000000"},
      {"+0000100", 8, "+0000012", "+0000013"},
      {"-0000100", 8, "-0000012", "-0000013"},
      {"-0000001", 8, "+0000000", "+0000000"},
  };
  for (const DigitCase& c : digitCases) {
    std::string truncated(c.truncated.size(), 'x'), rounded(c.rounded.size(), 'x');
    int32_t tLength = static_cast<int32_t>(truncated.size());
    int32_t rLength = static_cast<int32_t>(rounded.size());
    bool signedValue = c.dividend[0] == '+' || c.dividend[0] == '-';
    // Both routines have the same signature, so one pointer serves the signed and the unsigned
    // cases.
    auto divide = signedValue ? vh_divide_separate_sign : vh_divide_digits;
    EXPECT_EQ(divide(c.dividend.data(), static_cast<int32_t>(c.dividend.size()), &c.divisor, 4,
                     truncated.data(), &tLength, rounded.data(), &rLength),
              42);
    EXPECT_EQ(truncated, c.truncated);
    EXPECT_EQ(rounded, c.rounded);
  }
  // The exact quotient is -3.125. One fraction digit is kept as in the dividend, and the next
  // digit, 2, does not round it up.
  std::string value = xen(0, 2, "125");  // -12.5 / 4: -3.1 and -3.1 (rounded on the digit)
  unsigned char tq[16], rq[16];
  // Both lengths still hold the values of the one-byte division above and must be raised to the
  // size of the new buffers.
  tl = 16;
  rl = 16;
  uint32_t four = 4;
  EXPECT_EQ(vh_divide_xen(value.data(), 6, &four, 4, tq, &tl, rq, &rl), 42);
  EXPECT_EQ(hexOf(std::string(reinterpret_cast<char*>(tq), static_cast<size_t>(tl))),
            hexOf(xen(0, 1, "31")));
  EXPECT_EQ(hexOf(std::string(reinterpret_cast<char*>(rq), static_cast<size_t>(rl))),
            hexOf(xen(0, 1, "31")));
}

// An average over more values than 32 bits count divides by its 64-bit count.
TEST_F(Arithmetic, CountsAboveThirtyTwoBitsDivide) {
  const uint64_t count = 5000000000ull;  // above 4294967295
  // Integers: 15000000001 / 5000000000 is 3, rounded 3; 17500000000 rounds to 4.
  struct Case {
    // INT64_MIN is the extreme case: its magnitude 2^63 does not fit a signed 64-bit integer, so
    // negating it as one would overflow. The quotient is -1844674407.37, the same truncated and
    // rounded. 4999999999 is one below the count and rounds from 0 to 1.
    int64_t value, truncated, rounded;
  } cases[] = {{15000000001, 3, 3}, {17500000000, 3, 4}, {-17500000000, -3, -4},
               {4999999999, 0, 1}, {INT64_MIN, -1844674407, -1844674407}};
  for (const Case& c : cases) {
    std::string dividend = littleEndian(static_cast<uint64_t>(c.value), 8);
    std::string t(8, 'x'), r(8, 'x');
    int32_t tl = 8, rl = 8;
    EXPECT_EQ(vhdvsiui(dividend.data(), 8, &count, 8, t.data(), &tl, r.data(), &rl), 42);
    EXPECT_EQ(t, littleEndian(static_cast<uint64_t>(c.truncated), 8)) << c.value;
    EXPECT_EQ(r, littleEndian(static_cast<uint64_t>(c.rounded), 8)) << c.value;
  }
  // A divisor above the largest signed 64-bit value.
  const uint64_t huge = 0xF000000000000000ull;
  std::string dividend = littleEndian(static_cast<uint64_t>(INT64_MAX), 8);
  std::string t(8, 'x'), r(8, 'x');
  int32_t tl = 8, rl = 8;
  // 2^63-1 is more than half of 0xF0...0: the quotient 0 rounds to 1.
  EXPECT_EQ(vhdvsiui(dividend.data(), 8, &huge, 8, t.data(), &tl, r.data(), &rl), 42);
  EXPECT_EQ(t, littleEndian(0, 8));
  EXPECT_EQ(r, littleEndian(1, 8));
  EXPECT_EQ(vhdvuiui(dividend.data(), 8, &huge, 8, t.data(), &tl, r.data(), &rl), 42);
  EXPECT_EQ(t, littleEndian(0, 8));
  EXPECT_EQ(r, littleEndian(1, 8));
  // Digit strings and exact decimals: 27500000000 / 5000000000 is 5.5.
  std::string truncated(4, 'x'), rounded(4, 'x');
  tl = rl = 4;
  EXPECT_EQ(vh_divide_digits("00027500000000", 14, &count, 8, truncated.data(), &tl,
                             rounded.data(), &rl),
            42);
  EXPECT_EQ(truncated, "0005");
  EXPECT_EQ(rounded, "0006");
  // Of the 12 digits 11 stand before the point, leaving one fraction digit. That digit holds 5.5
  // exactly, whereas the digit string above had to choose between 5 and 6.
  std::string value = xen(1, 11, "275000000000");  // 27500000000.0
  unsigned char tq[32], rq[32];
  tl = rl = 32;
  EXPECT_EQ(vh_divide_xen(value.data(), static_cast<int32_t>(value.size()), &count, 8, tq, &tl,
                          rq, &rl),
            42);
  EXPECT_EQ(hexOf(std::string(reinterpret_cast<char*>(tq), static_cast<size_t>(tl))),
            hexOf(xen(1, 1, "55")));
  double sum = 7.5e9;
  double quotient = 0;
  // The double form is given no place for a rounded quotient; 1.5 is returned as it is.
  EXPECT_EQ(vh_divide_double(&sum, 8, &count, 8, &quotient, &tl, nullptr, &rl), 42);
  EXPECT_EQ(quotient, 1.5);
}

// A zero divisor gives the overflow status of its type, 72, 73 or 74, sets the quotients to zero
// and raises the same number as an error. The divisions run inside a call because raising needs an
// active invocation.
TEST_F(Arithmetic, ZeroDivisorsAreRaised) {
  uint32_t zero = 0;
  std::string dividend = littleEndian(9, 4);
  std::vector<int> raised;
  setState(2, &handle_);
  call([&](StateRecord*) {
    raised = raisedWhile([&] {
      std::string t(4, 'x'), r(4, 'x');
      int32_t tl = 4, rl = 4;
      EXPECT_EQ(vhdvsiui(dividend.data(), 4, &zero, 4, t.data(), &tl, r.data(), &rl), 72);
      EXPECT_EQ(t, std::string(4, '\0'));
      EXPECT_EQ(r, std::string(4, '\0'));
      // t and r are reused, so the "0000" seen afterwards replaces the zero bytes of the integer
      // division: a zero quotient is written in the format of its type.
      EXPECT_EQ(vh_divide_digits("12", 2, &zero, 4, t.data(), &tl, r.data(), &rl), 73);
      EXPECT_EQ(t, "0000");
      // q starts at 5 so that the 0 found later must have been written by the division.
      double d = 1, q = 5;
      EXPECT_EQ(vh_divide_double(&d, 8, &zero, 4, &q, &tl, nullptr, &rl), 74);
      EXPECT_EQ(q, 0.0);
    });
  });
  // One error for each division, in the order of the calls; a second report from the same division
  // would make the list longer.
  EXPECT_EQ(raised, (std::vector<int>{72, 73, 74}));
}

}  // namespace TALVANE_UNITY_ID
