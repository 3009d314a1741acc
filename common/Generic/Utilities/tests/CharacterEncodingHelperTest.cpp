/*
 * Checks functions that describe character encodings by number: names, classes, byte order, unit
 * sizes, charset codes and growth, and the counting, skipping and cutting of characters in text.
 * Ids run from 0 to 20, and most tests walk a table of them. For numbers they do not accept, some
 * functions return a neutral answer and others stop the process; the last test covers the latter.
 * The counting test switches the locale of the process and restores it afterwards.
 */
#include "common/Generic/Utilities/CharacterEncodingHelper.h"

#include <gtest/gtest.h>
#include <locale.h>
#include <string.h>

#include <string>

#include "common/Generic/Utilities/LockedSetlocale.h"

namespace {

using namespace CharacterEncodingHelper;

// Id 9 has a name and a class but does not count as valid. The UTF-16 forms share code 14 and the
// UTF-32 forms code 15, so a charset code does not tell the byte order. For ids 10 to 20 the code
// is the id minus 8.
TEST(CharacterEncodingHelperTest, NamesAndClassificationOfEveryId) {
  struct Case {
    int id;
    const char* name;
    bool valid, unicode, ebcdic, fixed, generic;
    int charset;
  } cases[] = {
      {0, "UTF-8", true, true, false, false, false, 13},
      {1, "UTF-16", true, true, false, false, true, 14},
      {2, "UTF-16BE", true, true, false, false, false, 14},
      {3, "UTF-16LE", true, true, false, false, false, 14},
      {4, "UTF-32", true, true, false, true, true, 15},
      {5, "UTF-32BE", true, true, false, true, false, 15},
      {6, "UTF-32LE", true, true, false, true, false, 15},
      {7, "LOCAL", true, false, false, false, false, 16},
      {8, "ASCII", true, false, false, true, false, 1},
      {9, "Default ASCII", false, false, false, true, true, 0},
      {10, "EBCDIC", true, false, true, true, false, 2},
      {11, "CP37USA", true, false, true, true, false, 3},
      {12, "CP297FRANCE", true, false, true, true, false, 4},
      {13, "CP500GLOBAL", true, false, true, true, false, 5},
      {14, "CP273GERMANY", true, false, true, true, false, 6},
      {15, "CP277DENMARK", true, false, true, true, false, 7},
      {16, "CP278SWEDEN", true, false, true, true, false, 8},
      {17, "CP280ITALY", true, false, true, true, false, 9},
      {18, "CP284SPAIN", true, false, true, true, false, 10},
      {19, "CP285UK", true, false, true, true, false, 11},
      {20, "CP871ICELAND", true, false, true, true, false, 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_STREQ(character_encoding_get_name(c.id), c.name);
    EXPECT_EQ(character_encoding_is_valid(c.id), c.valid);
    EXPECT_EQ(character_encoding_is_unicode(c.id), c.unicode);
    EXPECT_EQ(character_encoding_is_ebcdic(c.id), c.ebcdic);
    EXPECT_EQ(isFixedWidth(c.id), c.fixed);
    EXPECT_EQ(isGenericForm(c.id), c.generic);
    EXPECT_EQ(getCharsetCode(c.id), c.charset);
  }
  EXPECT_FALSE(character_encoding_is_valid(-1));
  EXPECT_FALSE(character_encoding_is_valid(21));
}

// Order 1 is big-endian, 2 is little-endian and 0 means that the encoding fixes none. Order 0
// counts as native, so on this host id 1 and id 3 are both native and id 2 is not. Id 9 is left
// out because asking for its unit size stops the process.
TEST(CharacterEncodingHelperTest, ByteOrderAndUnitSizeFollowTheHost) {
  // Written for a little-endian host, as the whole system is.
  ASSERT_EQ(__BYTE_ORDER__, __ORDER_LITTLE_ENDIAN__);
  struct Case {
    int id, order;
    bool native;
    int unitSize;
  } cases[] = {
      {0, 0, true, 1}, {1, 0, true, 2}, {2, 1, false, 2}, {3, 2, true, 2}, {4, 0, true, 4},
      {5, 1, false, 4}, {6, 2, true, 4}, {7, 0, true, 1}, {8, 0, true, 1}, {10, 0, true, 1},
      {20, 0, true, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(character_encoding_get_byte_order(c.id), c.order);
    EXPECT_EQ(character_encoding_is_native_order(c.id), c.native);
    EXPECT_EQ(character_encoding_get_code_unit_size(c.id), c.unitSize);
  }
  // Outside the range this function answers 0, whereas isNativeByteOrder stops on the same 21.
  EXPECT_EQ(getByteOrder(21), 0);
  EXPECT_EQ(getByteOrder(-5), 0);
  // The generic UTF-16 id becomes the little-endian one on this host.
  EXPECT_EQ(getNativeForm(1), 3);
}

// In these cases the ratio is the unit size of the target divided by that of the source: from 5 to
// 0 it is 1 / 4 = 0.25. The factor is a whole number that covers the worst case: a 2-byte UTF-16
// unit can need 3 bytes in UTF-8, and 1.5 is rounded up to 2.
TEST(CharacterEncodingHelperTest, GrowthTablesByEncodingClass) {
  struct Case {
    int from, to, factor;
    double ratio;
  } cases[] = {
      {0, 1, 2, 2.0},   {0, 6, 4, 4.0},   {0, 7, 4, 1.0},  {0, 13, 1, 1.0}, {3, 0, 2, 0.5},
      {2, 5, 2, 2.0},   {1, 7, 2, 0.5},   {5, 0, 1, 0.25}, {4, 1, 1, 0.5},  {7, 0, 4, 1.0},
      {7, 7, 1, 1.0},   {7, 20, 1, 1.0},  {8, 0, 4, 1.0},  {11, 3, 4, 2.0}, {10, 7, 4, 1.0},
      {20, 8, 1, 1.0},  {9, 4, 4, 4.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << "->" << c.to);
    EXPECT_EQ(character_encoding_get_expansion_factor(c.from, c.to), c.factor);
    // Exact comparison of doubles works here because the ratios are powers of two.
    EXPECT_EQ(character_encoding_get_size_ratio(c.from, c.to), c.ratio);
  }
}

// For codes 14 and 15 the flag chooses the byte order: true gives the native ids 3 and 6, false
// gives 2 and 5. Codes outside the known range, such as 17 and -1, give id 9, just as 0 does.
TEST(CharacterEncodingHelperTest, CharsetCodesBackToIds) {
  struct Case {
    int code;
    int nativeId, foreignId;
  } cases[] = {
      {0, 9, 9},   {1, 8, 8},   {2, 10, 10}, {3, 11, 11}, {12, 20, 20}, {13, 0, 0},
      {14, 3, 2},  {15, 6, 5},  {16, 7, 7},  {17, 9, 9},  {-1, 9, 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(getEncodingOfCharset(c.code, true), c.nativeId);
    EXPECT_EQ(getEncodingOfCharset(c.code, false), c.foreignId);
  }
  // This lookup leaves the byte order open and returns ids 1 and 4 where the one above settles on
  // a definite order.
  struct Generic {
    int code, id;
  } generic[] = {{1, 8}, {13, 0}, {14, 1}, {15, 4}, {16, 7}};
  for (const auto& g : generic) EXPECT_EQ(getGenericEncodingOfCharset(g.code), g.id);
  // Every id survives the trip to its code and back (generic forms become the native form).
  for (int id = 0; id <= 20; ++id) {
    // The flag carries the byte order that the code has lost: id 2 gives code 14 and false, which
    // leads back to 2, while id 1 gives 14 and true, which leads to 3.
    int back = getEncodingOfCharset(getCharsetCode(id), isNativeByteOrder(id));
    int expected = id == 1 ? 3 : id == 4 ? 6 : id;
    EXPECT_EQ(back, expected) << id;
  }
}

// The count is -1 when the text ends inside a character or is not a whole number of units, as with
// three bytes of UTF-16. A surrogate pair is one character. LOCAL counting stops at a zero byte,
// so "ab", a zero byte and "cd" give 2. Texts with zero bytes are built with an explicit length,
// since a plain literal would be cut at the first one.
TEST(CharacterEncodingHelperTest, CountingCharacters) {
  struct Case {
    std::string bytes;
    int id;
    long count;
  } cases[] = {
      {"\xE2\x82\xAC" "A", 0, 2},
      {"\xE2\x82", 0, -1},
      {"", 0, 0},
      {"\xF0\x9F\x98\x80", 0, 1},
      {"\x80\x80", 0, 2},  // stray continuation bytes count as characters
      {std::string("abc", 3), 3, -1},
      {std::string("\x3D\xD8\x00\xDE", 4), 3, 1},
      {std::string("\xD8\x3D\xDE\x00", 4), 2, 1},
      {std::string("\x3D\xD8", 2), 3, -1},  // a high surrogate in the last unit
      {std::string("A\0B\0", 4), 1, 2},
      {std::string(6, 'x'), 5, -1},
      {std::string(8, 'x'), 6, 2},
      {std::string("ab\0cd", 5), 7, 2},
      {"hello", 8, 5},
      {"\xC1\xC2", 10, 2},
  };
  const char* saved = locked_setlocale(LC_CTYPE, nullptr);
  // Copied before the switch below, because the next call may overwrite the string that saved
  // points to.
  std::string savedName = saved ? saved : "C";
  // The LOCAL cases need a UTF-8 locale; where it cannot be set, the test ends here with the old
  // locale still in force.
  ASSERT_NE(locked_setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "id " << c.id << " length " << c.bytes.size());
    EXPECT_EQ(countCharacters(c.bytes.data(), c.bytes.size(), c.id), c.count);
  }
  // LOCAL follows the process locale: in UTF-8 the euro sign is one character.
  EXPECT_EQ(countCharacters("\xE2\x82\xAC" "x", 4, 7), 2);
  EXPECT_EQ(countCharacters("\xE2\x82", 2, 7), -1);
  // The locale belongs to the whole process, so later tests would otherwise run under C.UTF-8.
  locked_setlocale(LC_CTYPE, savedName.c_str());
}

TEST(CharacterEncodingHelperTest, SkippingCharactersOnMisalignedUtf16) {
  // The unit is assembled from bytes when the text is not 2-byte aligned.
  alignas(4) unsigned char buffer[16] = {0};
  const unsigned char text[] = {'a', 0, 0x3D, 0xD8, 0x00, 0xDE, 'b', 0};
  // The array is 4-byte aligned, so buffer + 1 is certain to be an odd address.
  memcpy(buffer + 1, text, sizeof text);
  const char* start = reinterpret_cast<const char*>(buffer + 1);
  // The first argument is a 1-based character position. The letter takes 2 bytes and the surrogate
  // pair 4, so the third character starts at 2 + 4 = 6. Positions 1 and 0 both give the start.
  EXPECT_EQ(skipCharacters(3, start, 8, 3), start + 6);
  EXPECT_EQ(skipCharacters(1, start, 8, 3), start);
  EXPECT_EQ(skipCharacters(0, start, 8, 3), start);
  const unsigned char big[] = {0, 'a', 0xD8, 0x3D, 0xDE, 0x00, 0, 'b'};
  memcpy(buffer + 1, big, sizeof big);
  EXPECT_EQ(skipCharacters(3, start, 8, 2), start + 6);
  const char* utf8 = "a\xE2\x82\xAC" "bc";
  EXPECT_EQ(skipCharacters(3, utf8, 6, 0), utf8 + 4);
}

// The result is the longest length within the limit that ends between characters. With "ab" and a
// 2-byte letter, a limit of 3 has room for only half the letter and gives 2. In the surrogate case
// 2 + 4 = 6 is above 5, so the pair is left out whole.
TEST(CharacterEncodingHelperTest, WholeCharacterPrefixesNeverCutACharacter) {
  struct Case {
    EncodingEnum id;
    std::string text;
    long limit;
    long expected;
  };
  const Case cases[] = {
      {kEncodingUtf8, "ab\xC3\xA4", 3, 2},                       // a 2-byte character not cut
      {kEncodingUtf8, "ab\xC3\xA4", 4, 4},                       // fits whole
      {kEncodingUtf8, "\xE2\x82\xAC\xE2\x82\xAC", 5, 3},       // 3-byte characters
      {kEncodingUtf16LE, std::string("a\0\x3D\xD8\x00\xDE", 6), 5, 2},  // surrogate pair kept whole
      {kEncodingUtf16BE, std::string("\0a\0b\0c", 6), 5, 4},
      {kEncodingUtf32LE, std::string(12, 'x'), 10, 8},
      {kEncodingAscii, "abcdef", 4, 4},
      {kEncodingEbcdic, "abcdef", 6, 6},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(wholeCharacterPrefix(c.text.data(), static_cast<long>(c.text.size()), c.limit, c.id),
              c.expected)
        << getEncodingName(c.id) << " limit " << c.limit;
  }
}

// Numbers inside 0 to 20 can stop as well: id 9 for the unit size, id 4 for the native form, id 11
// for counting, and charset code 2 for the generic lookup.
TEST(CharacterEncodingHelperDeathTest, RangeViolationsStop) {
  EXPECT_DEATH(getCodeUnitSize(9), "INERR");
  EXPECT_DEATH(isUnicodeEncoding(21), "INERR");
  EXPECT_DEATH(isEbcdicEncoding(-1), "INERR");
  EXPECT_DEATH(isNativeByteOrder(21), "INERR");
  EXPECT_DEATH(getNativeForm(4), "INERR");
  EXPECT_DEATH(countCharacters("ab", 2, 11), "INERR");
  EXPECT_DEATH(getMaximumExpansionFactor(0, 21), "INERR");
  EXPECT_DEATH(getGenericEncodingOfCharset(2), "INERR");
}

}  // namespace
