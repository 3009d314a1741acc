// Normalised number texts and protected conversions.
#include <cstring>
#include <string>

#include "common/Generic/Utilities/LocaleConventions.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/tests/DefinitionsFixture.h"
#include "engine/definitions/vhnumtxt.h"

namespace {

// The result points at the caller's texts without copying them, so they must outlive it. An empty
// grouping text gives length 0, which means that no separator is accepted.
LocaleConventions conventions(const char* decimal, const char* grouping) {
  LocaleConventions c{};
  c.decimalPoint = const_cast<char*>(decimal);
  c.decimalPointLength = static_cast<int32_t>(std::strlen(decimal));
  c.thousandsSeparator = const_cast<char*>(grouping);
  c.thousandsSeparatorLength = static_cast<int32_t>(std::strlen(grouping));
  return c;
}

// The result is '*' for a valid text and 'S' for an invalid one. The sign is 1 for zero and above
// and 0 for negative numbers; the scale counts the decimals as written.
struct Parsed {
  int result;
  int sign;
  int integerCount;
  std::string digits;
  int32_t scale;
};

Parsed parse(const char* text, const LocaleConventions& c, int strip) {
  unsigned char out[64];
  // Starts at -1 so that a scale of 0 in the result shows that the parser has set it.
  int32_t scale = -1;
  int32_t length = 0;
  int result = vh_parse_number_text(text, static_cast<int32_t>(std::strlen(text)), out, &scale, &c,
                                    &length, strip, 0);
  // Byte 0 holds the sign, bytes 1 and 2 the count of integer digits with the high byte first, and
  // the digits follow. The length includes these three bytes, hence the - 3; it is at least 3 even
  // for an invalid text.
  return Parsed{result, out[0], (out[1] << 8) | out[2],
                std::string(reinterpret_cast<char*>(out) + 3, static_cast<size_t>(length - 3)),
                scale};
}

}  // namespace

TEST(NumberText, ParsesIntoTheNormalisedForm) {
  struct Case {
    const char* text;
    const char* decimal;
    const char* grouping;
    int strip;
    Parsed expected;
  };
  // Stripping removes trailing zeros of the fraction but leaves the scale alone: "0012.3400"
  // becomes digits "1234" with scale 4. Leading zeros go in either mode. A negative zero gets sign
  // 1, blank texts count as zero, and leading blanks are accepted where a trailing one is not.
  // Invalid texts leave the empty form of zero.
  const Case cases[] = {
      {"  -0012.3400", ".", "", 1, {'*', 0, 2, "1234", 4}},
      {"  -0012.3400", ".", "", 0, {'*', 0, 2, "123400", 4}},
      {"-0.000", ".", "", 0, {'*', 1, 0, "000", 3}},
      {"-0.000", ".", "", 1, {'*', 1, 0, "", 3}},
      {"1,234.5", ".", ",", 0, {'*', 1, 4, "12345", 1}},
      {"1.234,5", ",", ".", 0, {'*', 1, 4, "12345", 1}},
      {"+42", ".", "", 0, {'*', 1, 2, "42", 0}},
      {"", ".", "", 0, {'*', 1, 0, "", 0}},
      {"   ", ".", "", 0, {'*', 1, 0, "", 0}},
      {"12a", ".", "", 0, {'S', 1, 0, "", 0}},
      {"1,234", ".", "", 0, {'S', 1, 0, "", 0}},
      {"1.2.3", ".", "", 0, {'S', 1, 0, "", 0}},
      {"12 ", ".", "", 0, {'S', 1, 0, "", 0}},
      {"--1", ".", "", 0, {'S', 1, 0, "", 0}},
  };
  for (const Case& c : cases) {
    LocaleConventions conv = conventions(c.decimal, c.grouping);
    Parsed got = parse(c.text, conv, c.strip);
    EXPECT_EQ(got.result, c.expected.result) << c.text;
    EXPECT_EQ(got.sign, c.expected.sign) << c.text;
    EXPECT_EQ(got.integerCount, c.expected.integerCount) << c.text;
    EXPECT_EQ(got.digits, c.expected.digits) << c.text;
    EXPECT_EQ(got.scale, c.expected.scale) << c.text;
  }
}

TEST(NumberText, LongIntegerPartsKeepTheirCountInBothBytes) {
  std::string text(300, '7');
  unsigned char out[400];
  int32_t scale = 0, length = 0;
  LocaleConventions conv = conventions(".", "");
  ASSERT_EQ(vh_parse_number_text(text.data(), 300, out, &scale, &conv, &length, 0, 0), '*');
  // 300 is 1 * 256 + 44, so a count kept in a single byte would come back as 44.
  EXPECT_EQ((out[1] << 8) | out[2], 300);
  EXPECT_EQ(length, 303);
}

TEST(NumberText, FormatsTheNormalisedForm) {
  struct Case {
    std::string normalised;
    const char* decimal;
    const char* text;
  };
  // The explicit lengths are needed because the zero bytes would end a plain C string. The
  // literals are split before the digits so that "5" is not read as part of the hexadecimal
  // escape. An integer count of 0 still prints a "0" before the decimal point.
  const Case cases[] = {
      {std::string("\x01\x00\x00", 3), ".", "0"},
      {std::string("\x01\x00\x00" "5", 4), ".", "0.5"},
      {std::string("\x00\x00\x02" "1234", 7), ".", "-12.34"},
      {std::string("\x01\x00\x03" "123", 6), ",", "123"},
      {std::string("\x01\x00\x01" "15", 5), ",", "1,5"},
  };
  for (const Case& c : cases) {
    LocaleConventions conv = conventions(c.decimal, "");
    char out[32];
    int32_t length =
        vh_format_number_text(reinterpret_cast<const unsigned char*>(c.normalised.data()),
                              static_cast<int32_t>(c.normalised.size()), out, &conv);
    EXPECT_EQ(std::string(out), c.text);
    // The returned length leaves out the terminating zero that the formatter writes.
    EXPECT_EQ(length, static_cast<int32_t>(std::strlen(c.text)));
  }
}

TEST(NumberText, ParseAndFormatRoundTrip) {
  LocaleConventions conv = conventions(".", ",");
  // "-0.001" has no integer digits but keeps "001" as its fraction, so the zeros behind the
  // decimal point must survive both directions.
  for (const char* text : {"0.5", "-12.34", "123", "9,876,543.21", "-0.001"}) {
    unsigned char normalised[64];
    int32_t scale = 0, length = 0;
    ASSERT_EQ(vh_parse_number_text(text, static_cast<int32_t>(std::strlen(text)), normalised,
                                   &scale, &conv, &length, 0, 0),
              '*');
    char out[64];
    vh_format_number_text(normalised, length, out, &conv);
    std::string expected;
    for (const char* p = text; *p != '\0'; ++p) {
      // The normalised form does not record grouping, so the separators cannot come back:
      // "9,876,543.21" returns as "9876543.21".
      if (*p != ',') expected += *p;
    }
    EXPECT_EQ(std::string(out), expected);
  }
}

using NumberTextMessages = DefinitionsTest;

TEST_F(NumberTextMessages, AnInvalidTextRaises83WhenAsked) {
  unsigned char out[16];
  int32_t scale = 0, length = 0;
  CallOutcome outcome = call([&](StateRecord*) {
    // The final 1 asks for the message instead of the 'S' result. The position in its text counts
    // from 1, so the "a" of "12a" is at position 3.
    vh_parse_number_text("12a", 3, out, &scale, nullptr, &length, 0, 1);
  });
  EXPECT_EQ(outcome.result.errorNumber, 1083);
  EXPECT_NE(std::string(outcome.result.text).find("12a"), std::string::npos)
      << outcome.result.text;
  EXPECT_NE(std::string(outcome.result.text).find("position 3"), std::string::npos)
      << outcome.result.text;
}

namespace {

// Raises the message whose number the caller placed in the status. No return statement follows
// because vhperr_raise does not come back here.
int raising(const void*, int32_t, void*, int32_t, ConversionStatus* status) {
  vhperr_raise(status->raise, 1024, 0);
}

// Copies sourceLength bytes without looking at the target length, so the target must be large
// enough; 42 reports success.
int copying(const void* source, int32_t sourceLength, void* target, int32_t, ConversionStatus*) {
  std::memcpy(target, source, static_cast<size_t>(sourceLength));
  return 42;
}

}  // namespace

TEST_F(NumberTextMessages, ProtectedConversionsStopQuietlyOnlyOnTheirMessages) {
  // For these three numbers the protection absorbs the message: the conversion gives 0, and the
  // surrounding call ends normally with no error number.
  for (int number : {33, 137, 139}) {
    int result = -1;
    ConversionStatus status{number, -1, -1};
    CallOutcome outcome = call([&](StateRecord*) {
      result = vh_protected_convert(raising, "x", 1, nullptr, 0, &status);
    });
    EXPECT_EQ(result, 0) << number;
    EXPECT_EQ(outcome.returned, 0) << number;
    EXPECT_EQ(outcome.result.errorNumber, 0) << number;
  }
  // The zeroed fourth byte terminates the three copied ones for the string comparison below.
  char target[4] = {};
  int result = -1;
  call([&](StateRecord*) { result = vh_protected_convert(copying, "abc", 3, target, 4, nullptr); });
  // Success is reported as 1, not as the routine's own 42, and the status may be null.
  EXPECT_EQ(result, 1);
  EXPECT_EQ(std::string(target), "abc");

  // 74 is not one of the absorbed messages, so it passes through the protection and ends the whole
  // call; the line that sets "after" is not reached.
  ConversionStatus other{74, -1, -1};
  bool after = false;
  CallOutcome outcome = call([&](StateRecord*) {
    vh_protected_convert(raising, "x", 1, nullptr, 0, &other);
    after = true;
  });
  EXPECT_FALSE(after);
  EXPECT_EQ(outcome.result.errorNumber, 1074);
}
