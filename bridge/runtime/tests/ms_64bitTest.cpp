/*
 * Checks unsigned 64-bit arithmetic carried out on pairs of 32-bit words, first with hand-picked
 * edges and then with random pairs judged by Python's unbounded integers. The helpers v and u
 * convert between a native 64-bit number and the pair, so expected values can be written as plain
 * numbers. The status contract is the same throughout: 0 for an exact result, -1 for overflow, -2
 * for a subtraction below zero and -3 for a division by zero. Add, subtract and multiply still
 * deliver the wrapped result when they report a failure, whereas division by zero leaves its
 * outputs alone.
 */
#include "cmake/TestSupport.h"

#include <cstdio>
#include <random>

#include "bridge/runtime/ms_64bit.h"

namespace TALVANE_UNITY_ID {

// The low word comes first in the braces; the cast drops the upper 32 bits, so 2^32 becomes the
// pair {0, 1}.
vlong_vr v(unsigned long long x) { return vlong_vr{static_cast<ulong_vr>(x), static_cast<ulong_vr>(x >> 32)}; }
// The high word is widened before the shift, because shifting a 32-bit value by 32 is undefined.
unsigned long long u(const vlong_vr& x) { return x.low | (static_cast<unsigned long long>(x.high) << 32); }
constexpr unsigned long long kMax = ~0ull;

TEST(TwoWordArithmetic, EdgesOfAddSubtractMultiply) {
  struct Case {
    char op;
    unsigned long long a, b, want;
    int status;
  };
  // The wanted value is the result modulo 2^64. 5 * 2^62 is 2^64 + 2^62, so 2^62 remains with
  // status -1, while 3 * 2^62 still fits. 0xFFFFFFFF * 0x100000001 is exactly 2^64 - 1, the
  // largest product that does not overflow.
  const Case cases[] = {
      {'+', kMax, 1, 0, -1},
      {'+', 0xFFFF, 1, 0x10000, 0},
      {'-', 0, 1, kMax, -2},
      {'-', 0x10000, 1, 0xFFFF, 0},
      {'*', 1ull << 32, 1ull << 32, 0, -1},
      {'*', 0xFFFFFFFFull, 0x100000001ull, kMax, 0},
      {'*', 1ull << 48, 1ull << 16, 0, -1},
      {'*', 5, 1ull << 62, 1ull << 62, -1},
      {'*', 3, 1ull << 62, 3ull << 62, 0},
      {'*', 12345, 0, 0, 0},
  };
  for (const Case& c : cases) {
    vlong_vr a = v(c.a), b = v(c.b), out{};
    int status = c.op == '+' ? VARN_add_vlong_vr(&a, &b, &out)
                 : c.op == '-' ? VARN_sub_vlong_vr(&a, &b, &out)
                               : VARN_mult_vlong_vlong_vr(&a, &b, &out);
    EXPECT_EQ(u(out), c.want) << c.a << c.op << c.b;
    EXPECT_EQ(status, c.status) << c.a << c.op << c.b;
  }
  // A result may be one of its operands.
  vlong_vr a = v(0xFFFFFFFFull);
  // Doubling 0xFFFFFFFF carries into the high word, so the sum comes out wrong if an operand is
  // read again after its low word has been overwritten.
  EXPECT_EQ(VARN_add_vlong_vr(&a, &a, &a), 0);
  EXPECT_EQ(u(a), 0x1FFFFFFFEull);
  vlong_vr zero = v(0);
  EXPECT_EQ(VARN_incr_vlong_vr(&zero, -1), 0);
  EXPECT_EQ(u(zero), 4294967295ull) << "-1 is added as an unsigned 32-bit value";
  // Taking off the same unsigned 4294967295 leads back to 0 without a borrow, hence status 0.
  EXPECT_EQ(VARN_decr_vlong_vr(&zero, -1), 0);
  EXPECT_EQ(u(zero), 0u);
}

TEST(TwoWordArithmetic, DivisionConversionsAndTexts) {
  // The results start at 99 and 98 so that outputs left alone by the failing division can be
  // recognised.
  vlong_vr q = v(99), r = v(98), n = v(100), d = v(7), zero = v(0);
  EXPECT_EQ(VARN_div_vlong_vr(&n, &zero, &q, &r), -3);
  EXPECT_EQ(u(q), 99u) << "a division by 0 leaves the results";
  EXPECT_EQ(u(r), 98u);
  EXPECT_EQ(VARN_div_vlong_vr(&n, &d, &q, &r), 0);
  EXPECT_EQ(u(q), 14u);
  EXPECT_EQ(u(r), 2u);
  vlong_vr five = v(5);
  ulong_vr r32 = 0;
  EXPECT_EQ(VARN_div_vlong_long_vr(&five, 7, &q, &r32), 0);
  EXPECT_EQ(u(q), 0u);
  EXPECT_EQ(r32, 5u);

  ulong_vr out = 77;
  vlong_vr big = v(4294967296ull), fits = v(4294967295ull);
  // 2^32 is the first value that does not fit 32 bits, and the refused conversion leaves the 77 in
  // place.
  EXPECT_EQ(VARN_vlong_to_long_vr(&big, &out), -1);
  EXPECT_EQ(out, 77u);
  EXPECT_EQ(VARN_vlong_to_long_vr(&fits, &out), 0);
  EXPECT_EQ(out, 4294967295u);
  double dbl = 0;
  // 2^53 + 1 is the smallest whole number a double cannot hold, so the two words must be rounded
  // together, just as a direct cast does it.
  vlong_vr exact = v((1ull << 53) + 1);
  VARN_vlong_to_double_vr(&exact, &dbl);
  EXPECT_EQ(dbl, static_cast<double>((1ull << 53) + 1));

  char text[32];
  struct Hex {
    unsigned long long value;
    short full;
    const char* want;
  };
  // Without the full flag a zero high word is left out but the low word keeps its eight digits;
  // zero alone shortens to "0x0". With the flag all sixteen digits appear.
  for (const Hex& h : {Hex{0x12345, 0, "0x00012345"}, Hex{0x12345, 1, "0x0000000000012345"}, Hex{0, 0, "0x0"},
                       Hex{kMax, 0, "0xffffffffffffffff"}}) {
    vlong_vr x = v(h.value);
    VARN_print_vlong_vr(text, &x, h.full);
    EXPECT_STREQ(text, h.want);
  }
  vlong_vr x = v(0);
  // The return value is the number of characters written, without the terminating zero.
  EXPECT_EQ(VARN_print_dec_vlong_vr(text, &x), 1);
  EXPECT_STREQ(text, "0");
  x = v(kMax);
  EXPECT_EQ(VARN_print_dec_vlong_vr(text, &x), 20);
  EXPECT_STREQ(text, "18446744073709551615");

  struct Parse {
    const char* text;
    unsigned long long want;
    int status;
  };
  // Parsing stops at the first character that is not a digit and still succeeds. On overflow the
  // result is the value before the digit that did not fit: twenty nines give nineteen nines and
  // status -1.
  for (const Parse& p : {Parse{"12ab", 12, 0}, Parse{"", 0, 0}, Parse{nullptr, 0, 0},
                         Parse{"18446744073709551615", kMax, 0}, Parse{"18446744073709551616", 1844674407370955161ull, -1},
                         Parse{"99999999999999999999", 9999999999999999999ull, -1}}) {
    vlong_vr got = v(5);
    EXPECT_EQ(VARN_string_to_vlong_vr(&got, p.text), p.status) << (p.text ? p.text : "null");
    EXPECT_EQ(u(got), p.want) << (p.text ? p.text : "null");
  }
}

// Ten thousand random pairs of every magnitude, checked by python3's integers.
TEST(TwoWordArithmetic, RandomPairsAgreeWithPythonIntegers) {
  std::string dir = testing::TempDir();
  std::string data = dir + "/vlong_pairs.txt", script = dir + "/vlong_check.py";
  FILE* out = std::fopen(data.c_str(), "w");
  ASSERT_NE(out, nullptr);
  // The fixed seed gives the same pairs on every run, so a mismatch can be reproduced.
  std::mt19937_64 random(20261214);
  for (int i = 0; i < 10000; ++i) {
    // Shifting by 0 to 63 bits spreads the numbers over all magnitudes; unshifted ones would
    // nearly all be close to 2^64.
    unsigned long long a = random() >> (random() % 64), b = random() >> (random() % 64);
    // Random values are hardly ever zero, so every 97th divisor is forced to 0 to reach the -3
    // path.
    if (i % 97 == 0) b = 0;
    // The quotient and remainder start as recognisable pairs: the script expects 1 + 2 * 2^32 and
    // 3 + 4 * 2^32 to survive a division by zero.
    vlong_vr va = v(a), vb = v(b), sum, diff, prod, q{1, 2}, r{3, 4};
    int s1 = VARN_add_vlong_vr(&va, &vb, &sum), s2 = VARN_sub_vlong_vr(&va, &vb, &diff);
    int s3 = VARN_mult_vlong_vlong_vr(&va, &vb, &prod), s4 = VARN_div_vlong_vr(&va, &vb, &q, &r);
    char dec[32], digits[32];
    VARN_print_dec_vlong_vr(dec, &va);
    // Parsing: the decimal text of a with a random digit appended may overflow.
    std::snprintf(digits, sizeof digits, "%llu%d", a, static_cast<int>(random() % 10));
    vlong_vr parsed;
    int s5 = VARN_string_to_vlong_vr(&parsed, digits);
    std::fprintf(out, "%llu %llu %llu %d %llu %d %llu %d %llu %llu %d %s %s %llu %d\n", a, b, u(sum), s1, u(diff), s2,
                 u(prod), s3, u(q), u(r), s4, dec, digits, u(parsed), s5);
  }
  // Closing flushes the pairs to disk before the script reads them.
  std::fclose(out);
  FILE* py = std::fopen(script.c_str(), "w");
  ASSERT_NE(py, nullptr);
  // The script recomputes each line modulo 2^64. Since a itself fits, an overflowing parse must
  // stop with everything but the appended last digit. It prints at most four mismatches but exits
  // with 1 for any.
  std::fputs(R"(import sys
M = 1 << 64
bad = 0
for line in open(sys.argv[1]):
    f = line.split()
    a, b = int(f[0]), int(f[1])
    s, ss, d, ds, p, ps = int(f[2]), int(f[3]), int(f[4]), int(f[5]), int(f[6]), int(f[7])
    q, r, qs = int(f[8]), int(f[9]), int(f[10])
    dec, digits, parsed, pst = f[11], f[12], int(f[13]), int(f[14])
    ok = s == (a + b) % M and ss == (-1 if a + b >= M else 0)
    ok = ok and d == (a - b) % M and ds == (-2 if a < b else 0)
    ok = ok and p == (a * b) % M and ps == (-1 if a * b >= M else 0)
    if b == 0:
        ok = ok and qs == -3 and q == 1 + (2 << 32) and r == 3 + (4 << 32)
    else:
        ok = ok and qs == 0 and q == a // b and r == a % b
    ok = ok and dec == str(a)
    value = int(digits)
    if value < M:
        ok = ok and pst == 0 and parsed == value
    else:
        ok = ok and pst == -1 and parsed == int(digits[:-1])
    if not ok:
        bad += 1
        if bad < 5:
            print("mismatch:", line.strip())
print("checked")
sys.exit(1 if bad else 0)
)",
             py);
  std::fclose(py);
  // Errors of the interpreter join the output, so a failing check shows its traceback.
  std::string command = "python3 " + script + " " + data + " 2>&1";
  FILE* run = popen(command.c_str(), "r");
  ASSERT_NE(run, nullptr);
  char line[512];
  std::string output;
  while (std::fgets(line, sizeof line, run)) output += line;
  int status = pclose(run);
  EXPECT_EQ(status, 0) << output;
  // The word is printed after the loop, so it proves the script got through all lines.
  EXPECT_NE(output.find("checked"), std::string::npos) << output;
  std::remove(data.c_str());
  std::remove(script.c_str());
}

}  // namespace TALVANE_UNITY_ID
