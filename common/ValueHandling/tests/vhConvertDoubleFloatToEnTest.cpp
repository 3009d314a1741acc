// Doubles written as decimal text and as scientific notation, and number texts read back.
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "common/Generic/Utilities/CNumberText.h"
#include "common/ValueHandling/vhConvertDoubleFloatToEn.h"
#include "common/ValueHandling/vhConvertToSn.h"

namespace TALVANE_UNITY_ID {

// The tests write doubles as plain decimal text and as scientific notation, cut the latter to a
// field width, and read number texts back. Two helpers wrap the writing routines: writeDouble
// returns status, text and the fraction digits used, and scientific returns the text alone.
// Expected results come from fixed tables, from printf, and from a random test that rounds the
// decimal text itself. The decimal point, and for reading the separator, are passed into the
// routines, and the last test checks that a changed process locale has no influence on them.
struct Written {
  int status;
  std::string text;
  int32_t fractionDigits;
};

Written writeDouble(double value, int32_t fraction, int32_t significant = 15) {
  // Large enough for the 309 integer digits of the largest double and for a value written with 322
  // fraction digits.
  char output[400];
  int32_t length = 0;
  // The fraction argument goes in as the most digits allowed and comes back as the number written,
  // so the copy held by this function is returned with the result.
  int status = vhConvertDoubleFloatToEn(&fraction, significant, output, ".", 1, &length, value);
  return Written{status, std::string(output, static_cast<size_t>(length)), fraction};
}

std::string scientific(double value, int32_t significant = 15) {
  char output[80];
  int32_t length = writeScientificNotation(-1, significant, output, ".", 1, value);
  return std::string(output, static_cast<size_t>(length));
}

TEST(DoubleText, RoundsHalfUpWithinFractionAndSignificantDigits) {
  // 0.145 is stored as a double slightly below that value and must still give 0.15. Halves move
  // away from zero, so -2.5 becomes -3. Trailing zeros go along with a bare point, which makes
  // -9.999 come out as -10, and a result of zero has no minus.
  struct Case {
    double value;
    int32_t fraction;
    std::string text;
  } cases[] = {
      {0.125, 2, "0.13"},   {0.145, 2, "0.15"},    {0.5, 5, "0.5"},      {-0.4, 0, "0"},
      {-0.6, 0, "-1"},      {-9.999, 2, "-10"},    {0.1, 322, "0.1"},    {2.5, 0, "3"},
      {-2.5, 0, "-3"},      {123.456, 1, "123.5"}, {-0.0, 3, "0"},
      {1e15 + 0.5, 3, "1000000000000001"},
      {1234567890123456.5, 2, "1234567890123457"},
  };
  for (const Case& c : cases) {
    Written w = writeDouble(c.value, c.fraction);
    EXPECT_EQ(w.status, kNumberTextOk);
    EXPECT_EQ(w.text, c.text) << c.value << " with " << c.fraction;
  }
  // 1e-300 with 322 fraction digits: 299 zeros after the point, then 1.
  Written tiny = writeDouble(1e-300, 322);
  EXPECT_EQ(tiny.text, "0." + std::string(299, '0') + "1");
  // 322 digits were allowed, but the count returned is that of the digits left after trimming: 299
  // zeros and the 1.
  EXPECT_EQ(tiny.fractionDigits, 300);
  // Integer parts are exact, as printf gives them.
  char printed[400];
  // 1e300 has no exact double, so the digits expected are those of the nearest one and not a 1
  // followed by zeros.
  std::snprintf(printed, sizeof printed, "%.0f", 1e300);
  EXPECT_EQ(writeDouble(1e300, 5).text, printed);
  // For a NaN the text is still a usable "0", so the status has to be checked to notice it.
  EXPECT_EQ(writeDouble(std::nan(""), 2).status, kNumberTextInvalid);
  EXPECT_EQ(writeDouble(std::nan(""), 2).text, "0");
  EXPECT_EQ(writeDouble(-std::numeric_limits<double>::infinity(), 2).status, kNumberTextOverflow);
}

// Decimal texts of at most 15 significant digits read into doubles and written back with F
// fraction digits come out as the text rounded half up at F digits, worked out on the text
// itself: the binary value's error never shows.
TEST(DoubleText, DecimalTextsRoundTripRoundedHalfUp) {
  // The fixed seed gives the same sequence on every run, so a failing text can be reproduced.
  std::mt19937_64 random(23);
  for (int n = 0; n < 20000; ++n) {
    // At most 7 digits on either side of the point, which stays within the 15 significant digits
    // that writeDouble asks for.
    const int integerDigits = static_cast<int>(random() % 8);
    const int fractionDigits = 1 + static_cast<int>(random() % 7);
    std::string integer;
    for (int i = 0; i < integerDigits; ++i) integer += static_cast<char>('0' + random() % 10);
    std::string fraction;
    for (int i = 0; i < fractionDigits; ++i) fraction += static_cast<char>('0' + random() % 10);
    if (random() % 4 == 0) fraction.back() = '5';  // many exact halves
    const bool negative = random() % 2 == 0;
    const std::string text = (negative ? "-" : "") + (integer.empty() ? "0" : integer) + "." +
                             fraction;
    // Less than fractionDigits, so at least one digit is dropped and fraction[keep] exists as the
    // first of them.
    const int32_t keep = static_cast<int32_t>(random() % fractionDigits);
    // Expected: the digits rounded half up at keep fraction digits, then trimmed.
    std::string digits = (integer.empty() ? "0" : integer) + fraction.substr(0, keep);
    // The carry runs left over nines. For 9.96 with keep 1 the digits are 99 and the next one is
    // 6, so they turn into 00 and a 1 goes in front: 100. The split below makes that 10 and 0, and
    // trimming leaves "10".
    if (fraction[keep] >= '5') {
      int i = static_cast<int>(digits.size()) - 1;
      while (i >= 0 && digits[i] == '9') digits[i--] = '0';
      if (i < 0) {
        digits.insert(digits.begin(), '1');
      } else {
        ++digits[i];
      }
    }
    // Counted from the end, because a carry may have added a digit at the front.
    std::string whole = digits.substr(0, digits.size() - keep);
    std::string part = digits.substr(digits.size() - keep);
    while (!part.empty() && part.back() == '0') part.pop_back();
    // The random integer part may begin with zeros or consist of nothing else; one zero is kept in
    // the latter case.
    size_t lead = whole.find_first_not_of('0');
    whole = lead == std::string::npos ? "0" : whole.substr(lead);
    std::string expected = whole + (part.empty() ? "" : "." + part);
    // A negative text that rounds to zero, such as -0.4 with no fraction digits, is expected
    // without its minus.
    if (negative && expected != "0") expected = "-" + expected;
    // The text has a period: read under the C locale, whatever the process locale is.
    EXPECT_EQ(writeDouble(c_locale_strtod(text.c_str(), nullptr), keep).text, expected)
        << text << " with " << keep;
  }
}

TEST(DoubleText, RoundUpOfADigitText) {
  // One is added to the last digit and trailing fraction zeros are dropped: 12.349 becomes 12.35.
  // When every digit is a nine the text does not grow; carry is set to 1 and the caller has to
  // supply the leading digit. The sign offset of 1 keeps the minus in "-199" out of the addition.
  struct Case {
    std::string text;
    int32_t signOffset, fraction;
    std::string after;
    int32_t carry, fractionAfter;
  } cases[] = {
      {"12.349", 0, 3, "12.35", 0, 2}, {"9.99", 0, 2, "0", 1, 0}, {"-199", 1, 0, "-200", 0, 0},
      {"99", 0, 0, "00", 1, 0},        {"1.9", 0, 1, "2", 0, 0},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    int32_t length = static_cast<int32_t>(text.size());
    // Starts at neither valid result, so the rows without a carry show that the routine itself
    // writes the 0.
    int32_t carry = -1;
    int32_t fraction = c.fraction;
    roundUpDigitText(text.data(), &length, c.signOffset, 1, &carry, &fraction);
    EXPECT_EQ(text.substr(0, static_cast<size_t>(length)), c.after) << c.text;
    EXPECT_EQ(carry, c.carry) << c.text;
    EXPECT_EQ(fraction, c.fractionAfter) << c.text;
  }
}

TEST(ScientificText, WritesMantissaAndExponent) {
  EXPECT_EQ(scientific(12345.678), "1.2345678E4");
  EXPECT_EQ(scientific(0.00123), "1.23E-3");
  EXPECT_EQ(scientific(5), "5");
  EXPECT_EQ(scientific(-250), "-2.5E2");
  EXPECT_EQ(scientific(-0.0), "0");
  // The 15 significant digits do not limit large values: this one keeps 17. Below,
  // 0.9999999999999999 has sixteen nines and does round up to 1.
  EXPECT_EQ(scientific(1.23456789012345678e17), "1.2345678901234568E17");
  EXPECT_EQ(scientific(1e300), "1.0000000000000001E300");
  EXPECT_EQ(scientific(0.9999999999999999), "1");
  // A float widened to double carries noise after its first digits, about 0.10000000149 here,
  // which six significant digits remove.
  EXPECT_EQ(scientific(static_cast<double>(0.1f), 6), "1E-1");
  EXPECT_EQ(scientific(std::nan("")), "NaN");
  EXPECT_EQ(scientific(-std::numeric_limits<double>::infinity()), "-INF");
  char out[40];
  // Rounding eighteen nines carries past the first digit, so the exponent has to rise from 17 to
  // 18.
  EXPECT_EQ(std::string(out, static_cast<size_t>(composeScientificNotation(
                                 '+', "999999999999999999", 18, "", 0, ".", 1, out))),
            "1E18");
}

TEST(ScientificText, FitsIntoAField) {
  // The exponent is kept and the mantissa is cut, not rounded: in 8 places E4 leaves room for
  // 1.2345, although a 6 follows. Where not even one digit and the exponent fit, a right-aligned 0
  // is written. Each shortened field reports overflow, while shorter texts are padded on the left.
  struct Case {
    std::string text;
    int32_t width;
    std::string field;
    int status;
  } cases[] = {
      {"1.2345678E4", 8, "1.2345E4", kNumberTextOverflow},
      {"1.2345678E4", 3, "1E4", kNumberTextOverflow},
      {"1.2345678E4", 2, " 0", kNumberTextOverflow},
      {"NaN", 2, " 0", kNumberTextOverflow},
      {"INF", 8, "     INF", kNumberTextOk},
      {"-2.5E2", 6, "-2.5E2", kNumberTextOk},
  };
  for (const Case& c : cases) {
    // Filled with x so that any position the routine leaves unwritten shows up in the comparison.
    std::string field(static_cast<size_t>(c.width), 'x');
    EXPECT_EQ(fitScientificNotation(c.text.data(), static_cast<int32_t>(c.text.size()),
                                    field.data(), c.width, ".", 1),
              c.status);
    EXPECT_EQ(field, c.field) << c.text;
  }
}

TEST(ScientificText, ReadsNumberTexts) {
  // Blanks may lead but not trail, and an empty text reads as 0. The range ends are treated
  // differently: 1e999 reports overflow and gives infinity, while 1e-999 quietly becomes 0.
  struct Case {
    std::string text;
    int status;
    double value;
  } cases[] = {
      {"1,234.5", kNumberTextOk, 1234.5},   {"1.5 ", kNumberTextInvalid, 0.0},
      {"  -INF", kNumberTextOk, -std::numeric_limits<double>::infinity()},
      {"1e999", kNumberTextOverflow, std::numeric_limits<double>::infinity()},
      {"1e-999", kNumberTextOk, 0.0},       {"", kNumberTextOk, 0.0},
      {"1.5E+02", kNumberTextOk, 150.0},    {"abc", kNumberTextInvalid, 0.0},
  };
  for (const Case& c : cases) {
    // Neither this 99 nor the errno below is an expected outcome of reading. An invalid text must
    // still set the value to 0, and errno must keep its 5 even when the number is out of range.
    double value = 99;
    errno = 5;
    EXPECT_EQ(vh_scan_float_text(c.text.data(), static_cast<int32_t>(c.text.size()), ".", 1, ",",
                                 1, &value),
              c.status)
        << c.text;
    EXPECT_EQ(value, c.value) << c.text;
    EXPECT_EQ(errno, 5);
  }
  double value = 0;
  // Tested outside the table because a NaN never compares equal, not even to itself.
  EXPECT_EQ(vh_scan_float_text("nan", 3, ".", 1, ",", 1, &value), kNumberTextOk);
  EXPECT_TRUE(std::isnan(value));
}

// A calling program that switched to a locale with a decimal comma after loading: texts are
// read and written with the decimal point and separator given, never the thread's.
TEST(ScientificText, TheGivenSeparatorsHoldUnderACallerLocale) {
  // Copied into a string because later setlocale calls may overwrite the storage behind the
  // returned pointer.
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  // A failed call leaves the locale as it was, so the skip has nothing to restore.
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no de_DE.UTF-8";
  struct Case {
    std::string text, point, separator;
    int status;
    double value;
  } cases[] = {
      {"1,234.5", ".", ",", kNumberTextOk, 1234.5},
      {"1.234,5", ",", ".", kNumberTextOk, 1234.5},
      {"-2,5E1", ",", "", kNumberTextOk, -25.0},
      {"2.5", ",", "", kNumberTextInvalid, 0.0},
  };
  for (const Case& c : cases) {
    double value = 99;
    EXPECT_EQ(vh_scan_float_text(c.text.data(), static_cast<int32_t>(c.text.size()), c.point.data(),
                                 static_cast<int32_t>(c.point.size()), c.separator.data(),
                                 static_cast<int32_t>(c.separator.size()), &value),
              c.status)
        << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
  // Both texts are written while the comma locale is active, and the old locale is restored before
  // they are checked. -0.0625 is an exact half at three digits, so it goes to -0.063.
  const Written w = writeDouble(-0.0625, 3);
  const std::string sci = scientific(1500);
  std::setlocale(LC_ALL, saved.c_str());
  EXPECT_EQ(w.text, "-0.063");
  EXPECT_EQ(sci, "1.5E3");
}

}  // namespace TALVANE_UNITY_ID
