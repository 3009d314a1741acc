// Parsing and writing edited numeric text, and the engine's decimal text routines beside it.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "common/ValueHandling/BitLengthConversion.h"
#include "common/ValueHandling/EditedNumericText.h"
#include "common/ValueHandling/EditedNumericWriting.h"
#include "common/ValueHandling/vhProcessDoubleFloatToEn.h"

namespace TALVANE_UNITY_ID {

// The sign and the two digit texts count only when status is ConversionOk; after a refusal they
// keep their empty start values.
struct Parsed {
  ConversionStatus status;
  char sign;
  std::string integer;
  std::string fraction;
};

Parsed parse(const std::string& text, int32_t grouping = 1) {
  // Only four bytes, so an integer part with separators and more digits than that needs the buffer
  // to grow; the limit passed next leaves it free to do so.
  unsigned char local[4];
  WorkBuffer work(local, sizeof local, 0xFFFFFFFFu);
  Parsed p{};
  const char* integer = nullptr;
  const char* fraction = nullptr;
  uint32_t integerCount = 0;
  uint32_t fractionCount = 0;
  p.status = parseEditedNumeric('.', ',', grouping, text.data(),
                                static_cast<uint32_t>(text.size()), work, p.sign, integer,
                                integerCount, fraction, fractionCount);
  if (p.status == ConversionOk) {
    // The parser returns pointers and counts, not terminated strings. The digits are copied here
    // because the pointers may refer to work, which ends with this function.
    p.integer.assign(integer, integerCount);
    // The fraction pointer can be null when there are no fraction digits, and a string must not be
    // built from null.
    p.fraction.assign(fraction == nullptr ? "" : fraction, fractionCount);
  }
  return p;
}

// Without a width the target's capacity alone limits the text.
EditedNumericEncodingOptions freeLayout(bool rightJustified, uint32_t width = 0xFFFFFFFFu) {
  EditedNumericEncodingOptions options;
  options.decimalCharacter = '.';
  options.setFreeLayout(rightJustified ? 1 : 0, width);
  return options;
}

EditedNumericEncodingOptions fixedLayout(uint32_t width, int32_t integers, int32_t fractions) {
  EditedNumericEncodingOptions options;
  options.decimalCharacter = '.';
  options.setFixedLayout(width, integers, fractions);
  return options;
}

// The text as long as the encoder reported it, including the blanks it put in front.
struct Written {
  ConversionStatus status;
  std::string text;
};

// Writes a text like "-12.345" through the layout into a target of capacity bytes.
Written write(const std::string& value, uint32_t capacity,
              const EditedNumericEncodingOptions& options) {
  char sign = '+';
  size_t p = 0;
  if (value[0] == '-') {
    sign = '-';
    p = 1;
  }
  const size_t point = value.find('.');
  // Takes what lies between the sign and the point. The loop after it removes leading zeros, so
  // "-0.004" reaches the encoder as an empty integer part with the fraction "004".
  std::string integer = value.substr(p, point == std::string::npos ? std::string::npos : point - p);
  while (!integer.empty() && integer[0] == '0') integer.erase(0, 1);
  std::string fraction = point == std::string::npos ? "" : value.substr(point + 1);
  char target[64];
  std::memset(target, '#', sizeof target);
  // In as the capacity, out as the length. The capacity must stay below 64, because the byte after
  // it is compared with the filler.
  uint32_t length = capacity;
  Written w;
  w.status = encodeEditedNumeric(sign, integer.data(), static_cast<uint32_t>(integer.size()),
                                 fraction.data(), static_cast<uint32_t>(fraction.size()), target,
                                 length, options);
  EXPECT_LE(length, capacity);
  EXPECT_EQ(target[capacity], '#') << "wrote past the target for " << value;
  w.text.assign(target, length);
  return w;
}

// Blanks and tabs may stand before the sign, but not after it or at the end. Separators may stand
// anywhere in the integer part, even doubled or first, but not in the fraction. Leading integer
// zeros are dropped while fraction zeros stay, so "-0012.500" gives "12" and "500". A text without
// digits is accepted as empty, and a lone "-" keeps its sign.
TEST(EditedNumericParse, AcceptsTheGrammarAndRefusesTheRest) {
  struct Case {
    const char* text;
    // With 0 the separator is an ordinary wrong character, so "1,234" is refused.
    int32_t grouping;
    ConversionStatus status;
    char sign;
    const char* integer;
    const char* fraction;
  } cases[] = {
      {"  -1,234.50", 1, ConversionOk, '-', "1234", "50"},
      {"0,012", 1, ConversionOk, '+', "12", ""},
      {"1,,2", 1, ConversionOk, '+', "12", ""},
      {",5", 1, ConversionOk, '+', "5", ""},
      {"\t -7", 1, ConversionOk, '-', "7", ""},
      {"-0012.500", 1, ConversionOk, '-', "12", "500"},
      {".5", 1, ConversionOk, '+', "", "5"},
      {"5.", 1, ConversionOk, '+', "5", ""},
      {"", 1, ConversionOk, '+', "", ""},
      {"   ", 1, ConversionOk, '+', "", ""},
      {"+", 1, ConversionOk, '+', "", ""},
      {"-", 1, ConversionOk, '-', "", ""},
      {".", 1, ConversionOk, '+', "", ""},
      {"1,2.3,4", 1, ConversionInvalid, 0, "", ""},
      {"1.2.3", 1, ConversionInvalid, 0, "", ""},
      {"12-", 1, ConversionInvalid, 0, "", ""},
      {"12 ", 1, ConversionInvalid, 0, "", ""},
      {"- 12", 1, ConversionInvalid, 0, "", ""},
      {"+-1", 1, ConversionInvalid, 0, "", ""},
      {"1e5", 1, ConversionInvalid, 0, "", ""},
      {"1,234", 0, ConversionInvalid, 0, "", ""},
  };
  for (const Case& c : cases) {
    Parsed p = parse(c.text, c.grouping);
    EXPECT_EQ(p.status, c.status) << '"' << c.text << '"';
    // In the refused rows the sign and digits are only fillers and are not compared.
    if (c.status != ConversionOk) continue;
    EXPECT_EQ(p.sign, c.sign) << c.text;
    EXPECT_EQ(p.integer, c.integer) << c.text;
    EXPECT_EQ(p.fraction, c.fraction) << c.text;
  }
}

TEST(EditedNumericParse, GroupedDigitsBeyondTheWorkBufferParseAgainIntoALargerOne) {
  std::string digits(100, '7');
  // The comma after the first 7 splits the 100 digits, so they cannot be taken from the text as
  // one run and must be joined in the work buffer, which starts at four bytes.
  std::string text = digits.substr(0, 1) + "," + digits.substr(1) + ".25";
  Parsed p = parse(text);
  EXPECT_EQ(p.status, ConversionOk);
  EXPECT_EQ(p.integer, digits);
  EXPECT_EQ(p.fraction, "25");
}

// This parse also drops the fraction's trailing zeros, so "007.250" gives "7" and "25". The
// counted zeros stay in the digits: "100" is returned whole with a count of 2, and ".0050" gives
// "005" with 2. A zero value has no digits at all, and only isZero shows it.
TEST(EditedNumericParse, NormalizedParseCountsZeros) {
  struct Case {
    const char* text;
    const char* integer;
    const char* fraction;
    uint32_t integerTrailingZeros;
    uint32_t fractionLeadingZeros;
    bool isZero;
  } cases[] = {
      {"007.250", "7", "25", 0, 0, false},
      {"100.000", "100", "", 2, 0, false},
      {"-0.0", "", "", 0, 0, true},
      {".0050", "", "005", 0, 2, false},
  };
  for (const Case& c : cases) {
    unsigned char local[64];
    WorkBuffer work(local, sizeof local, 0xFFFFFFFFu);
    char sign;
    const char* integer;
    const char* fraction;
    uint32_t integerCount, fractionCount, trailing, leading;
    bool isZero;
    // The pointers and counts have no start values, so the test must stop here if the parse fails.
    ASSERT_EQ(parseEditedNumericNormalized('.', ',', 1, c.text,
                                           static_cast<uint32_t>(std::strlen(c.text)), work, sign,
                                           integer, integerCount, fraction, fractionCount,
                                           trailing, leading, isZero),
              ConversionOk);
    EXPECT_EQ(std::string(integer, integerCount), c.integer) << c.text;
    EXPECT_EQ(std::string(fraction == nullptr ? "" : fraction, fractionCount), c.fraction);
    EXPECT_EQ(trailing, c.integerTrailingZeros) << c.text;
    EXPECT_EQ(leading, c.fractionLeadingZeros) << c.text;
    EXPECT_EQ(isZero, c.isZero) << c.text;
  }
}

// Lost fraction digits are rounded half up and give ConversionInexact; lost integer digits give
// ConversionOverflow and leave the low-order ones, so -123.4 in three places is "-23". A carry can
// lengthen the number: 99.96 in four places becomes 100, while in two it no longer fits and turns
// into "0". A value rounded to zero loses its sign, as -0.004 does.
TEST(EditedNumericWriting, FreeLayoutFitsRoundsAndCarries) {
  struct Case {
    const char* value;
    uint32_t capacity;
    bool rightJustified;
    // Below the capacity, the width decides: 7 with width 3 in a target of 5 gives three
    // characters.
    uint32_t width;
    const char* text;
    ConversionStatus status;
  } cases[] = {
      {"123.456", 6, false, 0xFFFFFFFFu, "123.46", ConversionInexact},
      {"-123.4", 3, false, 0xFFFFFFFFu, "-23", ConversionOverflow},
      {"-0.004", 4, false, 0xFFFFFFFFu, "0", ConversionInexact},
      {"12.345", 10, false, 0xFFFFFFFFu, "12.345", ConversionOk},
      {"12.345", 5, false, 0xFFFFFFFFu, "12.35", ConversionInexact},
      {"12.345", 2, false, 0xFFFFFFFFu, "12", ConversionInexact},
      {"12.345", 1, false, 0xFFFFFFFFu, "2", ConversionOverflow},
      {"-9.96", 4, true, 4, " -10", ConversionInexact},
      {"-", 8, false, 0xFFFFFFFFu, "-0", ConversionOk},
      {"99.96", 4, false, 0xFFFFFFFFu, "100", ConversionInexact},
      {"99.96", 2, false, 0xFFFFFFFFu, "0", ConversionOverflow},
      {"7", 5, true, 3, "  7", ConversionOk},
      // An empty integer part takes its '0' position: -0.5 in 3 bytes rounds to -1.
      {"-.5", 3, false, 0xFFFFFFFFu, "-1", ConversionInexact},
      {".25", 3, false, 0xFFFFFFFFu, "0.3", ConversionInexact},
  };
  for (const Case& c : cases) {
    Written w = write(c.value, c.capacity, freeLayout(c.rightJustified, c.width));
    EXPECT_EQ(w.text, c.text) << c.value << " into " << c.capacity;
    EXPECT_EQ(w.status, c.status) << c.value << " into " << c.capacity;
  }
}

// One place is kept for the sign even when the value is positive, so 123 in width 3 comes out as "
// 23". Width 7 with 3 and 2 digits is exactly sign, digits, point and fraction. If 999.996 carries
// to a fourth integer digit, the field gets a right-justified "0". With width 3 and two fraction
// digits only the point fits before them, hence ".46". Unlike in the free layout, -0.3 keeps its
// sign as "-0".
TEST(EditedNumericWriting, FixedLayoutReservesTheSignAndCarriesIntoBlanks) {
  struct Case {
    const char* value;
    uint32_t width;
    int32_t integers;
    int32_t fractions;
    const char* text;
    ConversionStatus status;
  } cases[] = {
      {"12.345", 7, 3, 2, "  12.35", ConversionInexact},
      {"99.996", 7, 3, 2, " 100.00", ConversionInexact},
      {"999.996", 7, 3, 2, "      0", ConversionOverflow},
      {"5", 7, 3, 2, "   5.00", ConversionOk},
      {"0.456", 3, 3, 2, ".46", ConversionInexact},
      {"5", 3, 2, 0, "  5", ConversionOk},
      {"123", 3, 2, 0, " 23", ConversionOverflow},
      {"-0.3", 3, 2, 0, " -0", ConversionInexact},
      {"-12.5", 7, 3, 2, " -12.50", ConversionOk},
      // The carry moves the sign one place left.
      {"-99.996", 8, 3, 2, " -100.00", ConversionInexact},
      // A negative value has no position when the fraction takes the whole width.
      {"-0.456", 3, 3, 2, "  0", ConversionOverflow},
  };
  for (const Case& c : cases) {
    // The width serves as the capacity too, so the layout fills the target exactly.
    Written w = write(c.value, c.width, fixedLayout(c.width, c.integers, c.fractions));
    EXPECT_EQ(w.text, c.text) << c.value << " I=" << c.integers << " F=" << c.fractions;
    EXPECT_EQ(w.status, c.status) << c.value;
  }
}

TEST(EditedNumericWriting, LayoutTextAndScaledDigitText) {
  char target[32];
  uint32_t length = 6;
  // The blanks in front do not count. "-12.345" needs seven places and has six, so the last digit
  // is rounded away.
  EXPECT_EQ(layoutText("  -12.345", 9, target, length, '.', true), ConversionInexact);
  EXPECT_EQ(std::string(target, length), "-12.35");
  // The call changed length to what it wrote, so it must be set again before the next one.
  length = 8;
  EXPECT_EQ(layoutText("7.50", 4, target, length, '.', false), ConversionOk);
  EXPECT_EQ(std::string(target, length), "    7.50");

  // The value is the magnitude divided by ten to the scale: 12345 with scale 2 is 123.45. Fraction
  // zeros at the end disappear, so 12300 gives "123". With scale 100 the 7 lies far behind the
  // last place and leaves an inexact "0".
  struct Case {
    uint64_t magnitude;
    int32_t scale;
    uint32_t width;
    const char* text;
    ConversionStatus status;
  } cases[] = {
      {12345, 2, 8, "  123.45", ConversionOk},
      {12300, 2, 8, "     123", ConversionOk},
      {5, 3, 6, " 0.005", ConversionOk},
      {12345, 2, 5, "123.5", ConversionInexact},
      {0, 4, 3, "  0", ConversionOk},
      {18446744073709551615u, 0, 20, "18446744073709551615", ConversionOk},
      {7, 100, 4, "   0", ConversionInexact},
  };
  for (const Case& c : cases) {
    uint32_t start = 0;
    EXPECT_EQ(fitScaledDigitText(c.magnitude, target, c.width, start, c.scale, '.'), c.status)
        << c.magnitude << " scale " << c.scale;
    // The whole width is compared, so the blanks before the number must be written as well.
    EXPECT_EQ(std::string(target, c.width), c.text) << c.magnitude << " scale " << c.scale;
    EXPECT_EQ(target[start], c.text[start]);
  }
}

// The first place holds the sign, a plus included, and the rest is filled with zeros. 12345 in
// four places has three left for digits and keeps "345" with the overflow status.
TEST(EditedNumericWriting, LargeFloatDigitsKeepTheLowOrderDigits) {
  char target[8];
  EXPECT_EQ(writeLargeFloatDigits(15, target, 6, -12345.0), ConversionOk);
  EXPECT_EQ(std::string(target, 6), "-12345");
  EXPECT_EQ(writeLargeFloatDigits(15, target, 4, 12345.0), ConversionOverflow);
  EXPECT_EQ(std::string(target, 4), "+345");
  EXPECT_EQ(writeLargeFloatDigits(15, target, 5, 7.0), ConversionOk);
  EXPECT_EQ(std::string(target, 5), "+0007");
}

// Fraction zeros left by the rounding are dropped, so 0.0099999 with three decimals gives "0.01".
// Halves round away from zero, as -2.5 to -3. Beyond 16 significant digits zeros follow: the
// 24-digit value has 16 digits of its own and eight zeros.
TEST(DecimalTextRoutines, FixedDecimalsRoundHalfUpWithinSixteenDigits) {
  struct Case {
    double value;
    int32_t fraction;
    const char* text;
    // Characters before the point, the sign included: 2 for "-3". It is taken after rounding, so
    // 9.96 written as "10" also gives 2.
    int32_t integerPart;
  } cases[] = {
      {0.0099999, 3, "0.01", 1},
      {0.006, 2, "0.01", 1},
      {0.004, 2, "0", 1},
      {0.39999, 1, "0.4", 1},
      {-2.5, 0, "-3", 2},
      {123.456, 2, "123.46", 3},
      {1.2345678901234568e23, 2, "123456789012345700000000", 24},
      {9.96, 1, "10", 2},
  };
  for (const Case& c : cases) {
    char output[700];
    int32_t integerPart = 0;
    int32_t length = 0;
    EXPECT_EQ(writeDoubleFixedDecimals(c.fraction, output, integerPart, ".", 1, length, c.value),
              ConversionOk);
    EXPECT_EQ(std::string(output, length), c.text) << c.value;
    // The text is terminated, but length does not count the terminator.
    EXPECT_EQ(output[length], '\0');
    EXPECT_EQ(integerPart, c.integerPart) << c.value;
  }
  char output[16];
  int32_t integerPart = 0;
  int32_t length = 0;
  // As in the converters, NaN and infinity both write "0" and differ only in the status.
  EXPECT_EQ(writeDoubleFixedDecimals(2, output, integerPart, ".", 1, length, __builtin_nan("")),
            ConversionInvalid);
  EXPECT_EQ(std::string(output, length), "0");
  EXPECT_EQ(writeDoubleFixedDecimals(2, output, integerPart, ".", 1, length, __builtin_inf()),
            ConversionOverflow);
  // The smallest subnormal: 330 fraction digits leave room for its first 7 significant ones.
  char tiny[800];
  EXPECT_EQ(writeDoubleFixedDecimals(330, tiny, integerPart, ".", 1, length, 4.9406564584124654e-324),
            ConversionOk);
  // The 323 zeros and seven digits make up the 330 places asked for.
  EXPECT_EQ(std::string(tiny, length), "0." + std::string(323, '0') + "4940656");
}

TEST(DecimalTextRoutines, TruncateDecimalTextCutsWithoutRounding) {
  struct Case {
    const char* text;
    int32_t integerPart;
    // A positive count keeps that many fraction digits. A negative one clears places before the
    // point: -2 turns 123.45 into 100, and "-12.5" into "0" without its sign.
    int32_t keep;
    const char* result;
  } cases[] = {
      {"123.456", 3, 1, "123.4"}, {"123.400", 3, 2, "123.4"}, {"123.004", 3, 2, "123"},
      {"123.45", 3, -2, "100"},   {"-12.5", 3, -2, "0"},      {"1.5", 1, 3, "1.5"},
  };
  for (const Case& c : cases) {
    char text[32];
    // The routine cuts the text in place, so it works on a writable copy.
    std::strcpy(text, c.text);
    int32_t length = static_cast<int32_t>(std::strlen(text));
    truncateDecimalText(text, length, c.integerPart, c.keep, 1);
    EXPECT_EQ(std::string(text, length), c.result) << c.text << " keep " << c.keep;
    EXPECT_EQ(text[length], '\0');
  }
}

// Rounding up adds one to the last fraction place: 1.25 becomes 1.26, and 99.9 becomes 100.0,
// written as "100". If the carry needs a place the field lacks, as 99 in two places, the field
// becomes "0" and the function returns true.
TEST(DecimalTextRoutines, RoundUpAndNormalizeTextInItsField) {
  struct Case {
    bool left;
    const char* field;
    uint32_t width;
    // The right-justified rows count the blanks in front too, so here it equals the width.
    uint32_t textLength;
    int32_t fraction;
    const char* result;
    bool noRoom;
  } cases[] = {
      {true, "99.9  ", 6, 4, 1, "100", false},
      {true, "99", 2, 2, 0, "0", true},
      {false, " 9.99", 5, 5, 2, "   10", false},
      {false, " -9.9", 5, 5, 1, "  -10", false},
      {true, "1.25", 4, 4, 2, "1.26", false},
  };
  for (const Case& c : cases) {
    char field[16];
    // Copies just the field without a terminator, so its end is known only from the width.
    std::memcpy(field, c.field, c.width);
    uint32_t length = c.textLength;
    EXPECT_EQ(roundUpEditedNumericText(c.left, field, c.width, length, '.', c.fraction), c.noRoom)
        << c.field;
    // A left-justified text ends at length, while a right-justified one is compared over the whole
    // field, blanks included.
    EXPECT_EQ(std::string(field, c.left ? length : c.width), c.result) << c.field;
  }
  // Normalizing drops outer zeros, a point with nothing behind it and the sign of a zero.
  struct Normal {
    const char* text;
    const char* result;
  } normals[] = {{"007.250", "7.25"}, {"-0.000", "0"}, {"-0.50", "-0.5"},
                 {"12.", "12"},       {"", "0"},       {"123.45", "123.45"}};
  for (const Normal& n : normals) {
    char field[16] = {};
    std::strcpy(field, n.text);
    uint32_t length = static_cast<uint32_t>(std::strlen(n.text));
    // An empty field has room for the '0' it becomes.
    normalizeEditedNumericText(field, length, true, '.');
    EXPECT_EQ(std::string(field, length), n.result) << n.text;
  }
  char right[] = "  -0.50";
  uint32_t length = 7;
  normalizeEditedNumericText(right, length, false, '.');
  // Dropping the last zero frees a place, and the text moves right to fill it, so the field keeps
  // its seven characters.
  EXPECT_EQ(std::string(right, 7), "   -0.5");
}

TEST(BitLengthCopy, PadsWithZeroBytes) {
  BitLengthConverter converter;
  const unsigned char source[2] = {0xAB, 0xCD};
  // Filled with nonzero bytes, so the two zeros after the source bytes must come from the
  // converter.
  unsigned char target[4] = {1, 2, 3, 4};
  uint32_t sourceLength = 2;
  uint32_t targetLength = 4;
  EXPECT_EQ(converter.convert(source, sourceLength, target, targetLength), ConversionOk);
  const unsigned char expected[4] = {0xAB, 0xCD, 0, 0};
  EXPECT_EQ(std::memcmp(target, expected, 4), 0);
  EXPECT_EQ(targetLength, 4u);
  uint32_t out = 0;
  // The converter gives no output length for two source bytes, so the caller has to know the
  // target's length itself.
  EXPECT_FALSE(converter.getOutputLength(2, out));
}

}  // namespace TALVANE_UNITY_ID
