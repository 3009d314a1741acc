/*
 * Tests a converter between the locale's character set and UTF-8, picked by a pair of number
 * codes. Where the locale matters, a ScopedLocale is set up first, then make builds the converter
 * and init reports whether conversion is ready, already open or not needed. Only a converter that
 * reported ready is asked to convert. Expected bytes for Latin-1 come from the iconv program or
 * are spelled out as escapes.
 */
#include "common/Generic/System/EncodingConvSystemObject.h"

#include <gtest/gtest.h>
#include <locale.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "common/Generic/Utilities/tests/LocaleTestSupport.h"

namespace {

using Converter = std::unique_ptr<EncodingConvSystemObject>;

Converter make(int from, int to) { return Converter(EncodingConvSystemObject::create(from, to)); }

TEST(EncodingConvSystemObjectTest, OnlyTheTwoLocaleUtf8PairsExist) {
  // Code 7 stands for the locale's character set and 0 for UTF-8: under Latin-1 the pair 7 to 0
  // turns e9 into c3 a9. For the other pairs tried, even two equal codes, create gives null, so
  // the pointer has to be tested before init when the codes are not known.
  struct Case {
    int from, to;
    bool exists;
  } cases[] = {{7, 0, true}, {0, 7, true}, {7, 7, false}, {0, 0, false}, {8, 0, false}, {0, 1, false}, {-1, 0, false}};
  for (const auto& c : cases) EXPECT_EQ(make(c.from, c.to) != nullptr, c.exists) << c.from << "->" << c.to;
}

TEST(EncodingConvSystemObjectTest, AUtf8LocaleNeedsNoConversion) {
  ScopedLocale utf8("de_DE.UTF-8");
  ASSERT_TRUE(utf8.ok());
  EXPECT_EQ(make(7, 0)->init(), EncodingConvSystemObject::kInitLocaleIsUtf8);
  EXPECT_EQ(make(0, 7)->init(), EncodingConvSystemObject::kInitLocaleIsUtf8);
}

TEST(EncodingConvSystemObjectTest, Latin1LocaleAgreesWithTheIconvProgram) {
  ScopedLocale latin1("de_DE.ISO-8859-1");
  ASSERT_TRUE(latin1.ok());
  std::string all;
  // Byte 0 is part of the input, so the strings below are built from explicit lengths and never
  // from a terminator.
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  const std::string expected = iconvProgram(all, "ISO-8859-1", "UTF-8");

  Converter toUtf8 = make(7, 0);
  ASSERT_EQ(toUtf8->init(), EncodingConvSystemObject::kInitReady);
  // A second init reports its own status and leaves the converter usable, as the conversion that
  // follows shows.
  EXPECT_EQ(toUtf8->init(), EncodingConvSystemObject::kInitAlreadyOpen);
  char out[1024];
  // outLength goes in as the capacity and comes back as the bytes written. Here 128 ASCII bytes
  // stay single and 128 others become two bytes each, so 384 of the 1024 are used.
  uint32_t inLength = 256, outLength = sizeof out;
  ASSERT_EQ(toUtf8->convert(all.data(), inLength, out, outLength), EncodingConvSystemObject::kConvertDone);
  EXPECT_EQ(inLength, 256u);  // the input length is not touched
  EXPECT_EQ(std::string(out, outLength), expected);

  uint32_t oneLength = 1, twoOut = 8;
  ASSERT_EQ(toUtf8->convert("\xe9", oneLength, out, twoOut), EncodingConvSystemObject::kConvertDone);
  EXPECT_EQ(std::string(out, twoOut), "\xc3\xa9");

  Converter back = make(0, 7);
  ASSERT_EQ(back->init(), EncodingConvSystemObject::kInitReady);
  char latin[512];
  uint32_t backIn = static_cast<uint32_t>(expected.size()), backOut = sizeof latin;
  ASSERT_EQ(back->convert(expected.data(), backIn, latin, backOut), EncodingConvSystemObject::kConvertDone);
  EXPECT_EQ(std::string(latin, backOut), all);
}

TEST(EncodingConvSystemObjectTest, FailuresAreStatuses) {
  ScopedLocale latin1("de_DE.ISO-8859-1");
  ASSERT_TRUE(latin1.ok());
  // capacity is what outLength holds before the call and produced what it holds after, also on
  // failure. For a, e9 with room for 2, the a is written, the two bytes of e9 no longer fit, and 1
  // byte is reported.
  struct Case {
    int from, to;
    std::string input;
    uint32_t capacity;
    int status;
    uint32_t produced;
    int error;
  } cases[] = {
      {0, 7, "\xc3", 8, EncodingConvSystemObject::kConvertInvalidInput, 0, EINVAL},   // ends inside a character
      {0, 7, "a\xff", 8, EncodingConvSystemObject::kConvertInvalidInput, 1, EILSEQ},  // invalid UTF-8
      {0, 7, "a\xe2\x82\xac", 8, EncodingConvSystemObject::kConvertInvalidInput, 1, EILSEQ},  // no euro in Latin-1
      {7, 0, "\xe9", 1, EncodingConvSystemObject::kConvertOutputFull, 0, E2BIG},
      {7, 0, "a\xe9", 2, EncodingConvSystemObject::kConvertOutputFull, 1, E2BIG},
      {7, 0, "", 0, EncodingConvSystemObject::kConvertDone, 0, 0},
  };
  for (const auto& c : cases) {
    Converter conv = make(c.from, c.to);
    ASSERT_EQ(conv->init(), EncodingConvSystemObject::kInitReady);
    char out[16];
    uint32_t inLength = static_cast<uint32_t>(c.input.size()), outLength = c.capacity;
    EXPECT_EQ(conv->convert(c.input.data(), inLength, out, outLength), c.status);
    EXPECT_EQ(outLength, c.produced);
    std::string text;
    int number = -1;
    EXPECT_EQ(conv->getLastError(text, number), c.error);
  }
}

TEST(EncodingConvSystemObjectTest, CloseAndOpenAgain) {
  ScopedLocale latin1("de_DE.ISO-8859-1");
  ASSERT_TRUE(latin1.ok());
  Converter conv = make(7, 0);
  ASSERT_EQ(conv->init(), EncodingConvSystemObject::kInitReady);
  EXPECT_TRUE(conv->close());
  // Ready, and not already open, is expected here: close has to forget the open state for a new
  // init to work.
  ASSERT_EQ(conv->init(), EncodingConvSystemObject::kInitReady);
  char out[4];
  uint32_t inLength = 1, outLength = sizeof out;
  EXPECT_EQ(conv->convert("\xfc", inLength, out, outLength), EncodingConvSystemObject::kConvertDone);
  EXPECT_EQ(std::string(out, outLength), "\xc3\xbc");
}

}  // namespace
