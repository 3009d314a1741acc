// Encoding infos: what each id gives, code-unit walking, and the three conversion infos.
#include <gtest/gtest.h>

#include <memory>

#include "common/Generic/System/EncodingConvSystemObject.h"
#include "common/Generic/Utilities/EbcdicAsciiConverter.h"
#include "common/ValueHandling/AsciiUtf16EncodingConversionInfo.h"
#include "common/ValueHandling/CharValueArchitecture.h"
#include "common/ValueHandling/EbcdicAsciiEncodingConversionInfo.h"
#include "common/ValueHandling/UnicodeLocaleEncodingConversionInfo.h"
#include "common/ValueHandling/ValueFormatConversionEnvironment.h"

namespace {

// The layout expected for one id. An id may stand for another: encoding is the family without byte
// order, and withByteOrder is the exact form it settles on.
struct InfoCase {
  EncodingEnum id;
  EncodingEnum encoding, withByteOrder;
  // The lengths are in bytes. lowByte is the place within a code unit of the byte that holds a
  // plain character: 0 when the low byte comes first, 1 or 3 when it comes last in a unit of two
  // or four.
  int minimum, maximum, unit, lowByte;
};

TEST(CharBasedEncodingInfoTest, EachIdGetsItsLayout) {
  // Ids 1 and 4 name no byte order and settle on 3 and 6, the forms with the low byte first. Id 9
  // gives the same layout and answers as 8.
  const InfoCase cases[] = {
      {0, 0, 0, 1, 4, 1, 0},    {1, 1, 3, 2, 4, 2, 0},    {2, 1, 2, 2, 4, 2, 1},
      {3, 1, 3, 2, 4, 2, 0},    {4, 4, 6, 4, 4, 4, 0},    {5, 4, 5, 4, 4, 4, 3},
      {6, 4, 6, 4, 4, 4, 0},    {7, 7, 7, 1, 1, 1, 0},    {8, 8, 8, 1, 1, 1, 0},
      {9, 8, 8, 1, 1, 1, 0},    {13, 13, 13, 1, 1, 1, 0}, {20, 20, 20, 1, 1, 1, 0},
  };
  for (const auto& c : cases) {
    CharValueArchitecture architecture;
    architecture.setEncoding(c.id);
    const CharBasedEncodingInfo* info = architecture.getEncodingInfo();
    SCOPED_TRACE(c.id);
    EXPECT_EQ(info->getEncoding(), c.encoding);
    EXPECT_EQ(info->getEncodingWithByteOrder(), c.withByteOrder);
    EXPECT_EQ(info->getMinimumCharacterLength(), c.minimum);
    EXPECT_EQ(info->getMaximumCharacterLength(), c.maximum);
    EXPECT_EQ(info->getCodeUnitSize(), c.unit);
    EXPECT_EQ(info->getLowByteIndex(), c.lowByte);
  }
}

// An unknown id ends the process instead of returning an error. The DeathTest ending of the suite
// name makes GoogleTest run it before the ordinary suites.
TEST(CharBasedEncodingInfoDeathTest, UnknownIdStops) {
  CharValueArchitecture architecture;
  EXPECT_DEATH(architecture.setEncoding(21), "277 in CharBasedValueArchitecture");
}

// Sets the id and returns the info the holder then answers with. Comparing two infos takes two
// holders, because setting an id changes the holder.
const CharBasedEncodingInfo* infoOf(CharValueArchitecture& holder, EncodingEnum id) {
  holder.setEncoding(id);
  return holder.getEncodingInfo();
}

// Byte order alone separates 2 from 3, while 1 equals 3 because it settles on that order, and 9
// equals 8. Ids 7 and 8 differ although their lengths and units are the same.
TEST(CharBasedEncodingInfoTest, SameEncodingNeedsClassByteOrderAndPage) {
  CharValueArchitecture a, b;
  EXPECT_FALSE(infoOf(a, 2)->isSameEncoding(*infoOf(b, 3)));
  EXPECT_TRUE(infoOf(a, 1)->isSameEncoding(*infoOf(b, 3)));
  EXPECT_FALSE(infoOf(a, 11)->isSameEncoding(*infoOf(b, 12)));
  EXPECT_FALSE(infoOf(a, 7)->isSameEncoding(*infoOf(b, 8)));
  EXPECT_TRUE(infoOf(a, 9)->isSameEncoding(*infoOf(b, 8)));
}

TEST(CharBasedEncodingInfoTest, ReadDigitTakesOnlyWholeDigitUnits) {
  CharValueArchitecture holder;
  const CharBasedEncodingInfo* be = infoOf(holder, kEncodingUtf16BE);
  const unsigned char seven[] = {0x00, 0x37};
  const unsigned char* cursor = seven;
  std::uint32_t remaining = 2;
  char digit = 0;
  EXPECT_TRUE(be->readDigit(cursor, remaining, digit));
  EXPECT_EQ(digit, '7');
  EXPECT_EQ(cursor, seven + 2);
  EXPECT_EQ(remaining, 0u);

  // The low byte is the digit 7, but the high byte is not zero, so the unit is another character.
  // A failed read must leave the cursor where it was.
  const unsigned char wide[] = {0x01, 0x37};
  cursor = wide;
  remaining = 2;
  EXPECT_FALSE(be->readDigit(cursor, remaining, digit));
  EXPECT_EQ(cursor, wide);

  // The buffer holds a valid digit, but only one byte is declared, less than a unit, so nothing
  // may be read.
  cursor = seven;
  remaining = 1;
  EXPECT_FALSE(be->readDigit(cursor, remaining, digit));
  EXPECT_EQ(cursor, seven);
}

TEST(CharBasedEncodingInfoTest, SkipBlanksStopsAtTheFirstOtherUnit) {
  CharValueArchitecture holder;
  const CharBasedEncodingInfo* le = infoOf(holder, kEncodingUtf32LE);
  // Three blank units and a digit, four bytes each: skipping moves the cursor by 12 and leaves 4.
  // With only the first 12 bytes declared, the skip has to end at zero without looking at the
  // digit.
  const unsigned char text[] = {0x20, 0, 0, 0, 0x20, 0, 0, 0, 0x20, 0, 0, 0, '5', 0, 0, 0};
  const unsigned char* cursor = text;
  std::uint32_t remaining = sizeof text;
  le->skipBlanks(cursor, remaining);
  EXPECT_EQ(cursor, text + 12);
  EXPECT_EQ(remaining, 4u);

  cursor = text;
  remaining = 12;
  le->skipBlanks(cursor, remaining);
  EXPECT_EQ(remaining, 0u);

  // A blank byte beside a non-zero byte is not a blank unit.
  const unsigned char odd[] = {0x20, 0, 1, 0};
  cursor = odd;
  remaining = 4;
  le->skipBlanks(cursor, remaining);
  EXPECT_EQ(cursor, odd);
}

TEST(CharBasedEncodingInfoTest, WriteCharacterFillsOneUnit) {
  CharValueArchitecture holder;
  const CharBasedEncodingInfo* be = infoOf(holder, kEncodingUtf16BE);
  unsigned char out[3] = {0xAA, 0xAA, 0xAA};
  unsigned char* cursor = out;
  // Room for one two-byte unit and a half. The second write must fail as a whole, leaving the odd
  // byte untouched and the count at 1.
  std::uint32_t remaining = 3;
  EXPECT_TRUE(be->writeCharacter('4', cursor, remaining));
  EXPECT_FALSE(be->writeCharacter('2', cursor, remaining));
  EXPECT_EQ(out[0], 0x00);
  EXPECT_EQ(out[1], '4');
  EXPECT_EQ(out[2], 0xAA);
  EXPECT_EQ(remaining, 1u);
}

TEST(EncodingConversionInfoTest, EbcdicInfoTranslatesItsPair) {
  std::unique_ptr<EbcdicAsciiEncodingConversionInfo> info(newEbcdicAsciiEncodingConversionInfo());
  // There is no converter until setUp has chosen the pair of encodings.
  EXPECT_EQ(info->getConverter(), nullptr);
  info->setUp(kEncodingAscii, kEncodingCp37Usa);
  unsigned char out[1];
  // Passed by address with the room in the output buffer, here the single byte that the result
  // needs.
  std::uint32_t length = 1;
  ASSERT_TRUE(info->getConverter()->convert(reinterpret_cast<const unsigned char*>("A"), 1, out,
                                            &length));
  EXPECT_EQ(out[0], 0xC1);
}

TEST(EncodingConversionInfoTest, LocaleInfoAnswersTheOpenStatus) {
  std::unique_ptr<UnicodeLocaleEncodingConversionInfo> info(
      newUnicodeLocaleEncodingConversionInfo());
  // The outcome depends on the locale of the machine running the test, so two statuses are
  // accepted; a converter must exist after either.
  int status = info->setUp(kEncodingLocal, kEncodingUtf8);
  EXPECT_TRUE(status == EncodingConvSystemObject::kInitReady ||
              status == EncodingConvSystemObject::kInitLocaleIsUtf8)
      << status;
  EXPECT_NE(info->getConverter(), nullptr);
}

// A null environment and a newly created one stop setUp with the same message. Each EXPECT_DEATH
// runs its statement in a child process, so the info is still unchanged for the second attempt.
TEST(EncodingConversionInfoDeathTest, AsciiUtf16InfoNeedsTheUnicodeServices) {
  std::unique_ptr<AsciiUtf16EncodingConversionInfo> info(newAsciiUtf16EncodingConversionInfo());
  EXPECT_DEATH(info->setUp(8, 1, nullptr), "42 in AsciiUtf16EncodingConverter");
  std::unique_ptr<ValueFormatConversionEnvironment> environment(
      newValueFormatConversionEnvironment());
  EXPECT_DEATH(info->setUp(8, 1, environment.get()), "42 in AsciiUtf16EncodingConverter");
}

}  // namespace
