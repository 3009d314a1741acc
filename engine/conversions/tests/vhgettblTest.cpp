// The translation tables against the outside converters: dd for the Unix table, iconv for the
// IBM code pages.
#include "engine/conversions/vhgettbl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/Generic/Utilities/tests/OutsideFilter.h"
#include "engine/api/tests/InvocationFixture.h"
#include "engine/api/tests/MessageCapture.h"

namespace TALVANE_UNITY_ID {

using Bytes = std::vector<unsigned char>;

Bytes through(const unsigned char* table, const Bytes& input) {
  Bytes out;
  for (unsigned char b : input) out.push_back(table[b]);
  return out;
}

Bytes allBytesExcept(int skipped) {
  Bytes bytes;
  for (int b = 0; b < 256; ++b)
    if (b != skipped) bytes.push_back(static_cast<unsigned char>(b));
  return bytes;
}

TEST(TranslationTables, UnixTableMatchesDdBothWays) {
  Bytes all = allBytesExcept(-1);
  EXPECT_EQ(through(vhgettbl(2, 1), all), runOutsideFilter("dd conv=ascii status=none", all));
  EXPECT_EQ(through(vhgettbl(2, 0), all), runOutsideFilter("dd conv=ebcdic status=none", all));
}

// Every byte of every code page against iconv, in both directions. Code page 285's overline has
// no Latin-1 form, so iconv cannot say what it becomes; that byte is checked on its own below.
TEST(TranslationTables, CodePagesMatchIconvBothWays) {
  struct Case {
    int code;
    const char* page;
    int ebcdicWithoutLatin1;
    int latin1WithoutEbcdic;
  } cases[] = {
      {3, "IBM037", -1, -1},  {4, "IBM297", -1, -1},     {5, "IBM500", -1, -1},
      {6, "IBM273", -1, -1},  {7, "IBM277", -1, -1},     {8, "IBM278", -1, -1},
      {9, "IBM280", -1, -1},  {10, "IBM284", -1, -1},    {11, "IBM285", 0xA1, 0xAF},
      {12, "IBM871", -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    Bytes ebcdic = allBytesExcept(c.ebcdicWithoutLatin1);
    Bytes latin1 = allBytesExcept(c.latin1WithoutEbcdic);
    std::string toLatin1 = std::string("iconv -f ") + c.page + " -t ISO-8859-1";
    std::string toEbcdic = std::string("iconv -f ISO-8859-1 -t ") + c.page;
    EXPECT_EQ(through(vhgettbl(c.code, 1), ebcdic), runOutsideFilter(toLatin1, ebcdic));
    EXPECT_EQ(through(vhgettbl(c.code, 0), latin1), runOutsideFilter(toEbcdic, latin1));
  }
  EXPECT_EQ(vhgettbl(11, 1)[0xA1], 0xAF);
  EXPECT_EQ(vhgettbl(11, 0)[0xAF], 0xA1);
}

TEST(TranslationTables, EachPairIsAPermutationAndItsInverse) {
  for (int code = 1; code <= 12; ++code) {
    SCOPED_TRACE(code);
    const unsigned char* toAscii = vhgettbl(code, 1);
    const unsigned char* toEbcdic = vhgettbl(code, 0);
    for (int b = 0; b < 256; ++b) {
      ASSERT_EQ(toEbcdic[toAscii[b]], b);
      ASSERT_EQ(toAscii[toEbcdic[b]], b);
    }
  }
}

TEST(TranslationTables, CodeOneIsOneIdentityTableForBothDirections) {
  const unsigned char* table = vhgettbl(1, 0);
  EXPECT_EQ(vhgettbl(1, 1), table);
  EXPECT_EQ(vhgettbl(1, 7), table);
  for (int b = 0; b < 256; ++b) ASSERT_EQ(table[b], b);
  // Any non-zero direction is the EBCDIC-to-ASCII side.
  EXPECT_EQ(vhgettbl(3, -1), vhgettbl(3, 1));
  EXPECT_EQ(vhgettbl(3, 1)[0xC1], 'A');
  EXPECT_EQ(vhgettbl(3, 0)['A'], 0xC1);
}

TEST(TranslationTablesDeathTest, CodesOutsideOneToTwelveStop) {
  for (int code : {0, 13, -1}) {
    EXPECT_DEATH(vhgettbl(code, 1), "\\(1 in VHGETTBL\\)") << code;
  }
}

class EbcdicEncodingIds : public InvocationTest {};

// The ids come from tasks and callers unchecked: one outside 0-20 is refused with a numbered
// message, never a stop of the process.
TEST_F(EbcdicEncodingIds, KnownIdsAnswerAndOthersAreRefusedWithAMessage) {
  struct Case {
    int id;
    int answer;  // 1 EBCDIC, 0 not, -1 refused
  };
  const Case cases[] = {{0, 0},   {8, 0},   {9, 0},    {10, 1},   {11, 1},
                        {20, 1},  {21, -1}, {-1, -1},  {1000, -1}, {-2147483647 - 1, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    bool answer = false;
    const int raised = raisedMessageNumber([&] { answer = vh_encoding_is_ebcdic(c.id); });
    if (c.answer < 0) {
      EXPECT_EQ(raised, 2306);
    } else {
      EXPECT_EQ(raised, 0);
      EXPECT_EQ(answer, c.answer == 1);
    }
  }
}

}  // namespace TALVANE_UNITY_ID
