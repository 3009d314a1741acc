// Encoding tests of engine fields: which fields need a character-set conversion, and which are
// EBCDIC or Unicode, by data type and encoding descriptor.
#include "common/ValueHandling/UnicodeFieldTests.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "common/ValueHandling/FieldEncodingDescriptor.h"
#include "common/ValueHandling/tests/FakeLOBObject.h"

namespace {

FieldEncodingDescriptor withCode(int32_t code) {
  FieldEncodingDescriptor d{};
  d.code = code;
  return d;
}

// Only character data and numbers written as text carry a charset; the descriptor of any other
// type holds something else in its first word (a byte order, a date-format node's pointer), which
// never asks for a conversion.
TEST(UnicodeFieldTests, ConversionIsNeededOnlyForACharsetOfATypeThatCarriesOne) {
  struct Case {
    const char* what;
    int32_t dataType;
    int32_t code;
    int expected;
  };
  const Case cases[] = {
      {"character, default", 0, 0, 0},
      {"character, ASCII", 0, 1, 0},
      {"character, EBCDIC", 0, 2, 1},
      {"character, CP871", 0, 12, 1},
      {"character, UTF-8", 0, 13, 1},
      {"character, UTF-32", 0, 15, 1},
      {"character, the locale's charset", 0, 16, 1},
      {"zoned decimal, EBCDIC", 7, 2, 1},
      {"edited numeric, UTF-16", 16, 14, 1},
      {"zoned decimal, the locale's charset", 7, 16, 0},
      {"character, a code beyond the charsets", 0, 17, 0},
      {"big-endian integer", 8, 1, 0},
      {"unsigned integer, byte-order word 2", 9, 2, 0},
      {"double, its form word", 11, 3, 0},
      {"packed decimal", 6, 3, 0},
      {"bit field", 19, 2, 0},
  };
  for (const Case& c : cases) {
    FieldEncodingDescriptor d = withCode(c.code);
    EXPECT_EQ(unicode_field_needs_conversion(c.dataType, &d), c.expected) << c.what;
  }
  EXPECT_EQ(unicode_field_needs_conversion(0, nullptr), 0);
  EXPECT_EQ(unicode_field_needs_conversion(16, nullptr), 0);
}

// A datetime field's format settings are its date-format node, whose first word is a pointer:
// its bits are no charset code.
TEST(UnicodeFieldTests, DatetimeFormatNodeNeverAsksForAConversion) {
  struct DateNode {
    void* mask;
    int32_t words[2];
  };
  int mask = 0;
  DateNode node{&mask, {0, 0}};
  EXPECT_EQ(unicode_field_needs_conversion(15, &node), 0);
  EXPECT_EQ(unicode_field_is_utf(15, &node), 0);
  EXPECT_EQ(unicode_field_is_ebcdic(15, &node), 0);
}

// A large object's descriptor starts with its LOB object, whose encoding decides.
TEST(UnicodeFieldTests, LargeObjectAsksForAConversionWhenItsObjectHasAnExplicitEncoding) {
  FieldEncodingDescriptor empty{};
  EXPECT_EQ(unicode_field_needs_conversion(21, &empty), 0);
  struct Case {
    EncodingEnum encoding;
    int needs;
  } cases[] = {{kEncodingUtf8, 1}, {kEncodingLocal, 0}, {kEncodingDefaultAscii, 0}};
  for (const auto& c : cases) {
    FakeLOBObject object(true, c.encoding);
    FieldEncodingDescriptor held{};
    LOBObject* pointer = &object;
    std::memcpy(&held, &pointer, sizeof pointer);
    EXPECT_EQ(unicode_field_needs_conversion(21, &held), c.needs) << c.encoding;
    EXPECT_EQ(getFieldEncoding(21, &held), c.encoding);
  }
}

TEST(UnicodeFieldTests, EbcdicAndUtfTestsFollowTheCharsetOfTextTypes) {
  struct Case {
    int32_t dataType;
    int32_t code;
    int ebcdic;
    int utf;
  };
  const Case cases[] = {
      {0, 1, 0, 0},  {0, 2, 1, 0},  {0, 12, 1, 0}, {0, 13, 0, 1}, {0, 15, 0, 1},
      {0, 16, 0, 0}, {7, 3, 1, 0},  {22, 14, 0, 1}, {8, 2, 0, 0},  {11, 13, 0, 0},
  };
  for (const Case& c : cases) {
    FieldEncodingDescriptor d = withCode(c.code);
    EXPECT_EQ(unicode_field_is_ebcdic(c.dataType, &d), c.ebcdic) << c.dataType << "/" << c.code;
    EXPECT_EQ(unicode_field_is_utf(c.dataType, &d), c.utf) << c.dataType << "/" << c.code;
  }
}

// The default encoding read as data of a type: ASCII for character data and types without a
// charset, the locale's for numbers written as text and large objects; an explicit encoding of
// a type that carries one stays.
TEST(UnicodeFieldTests, TheDefaultEncodingResolvesByDataType) {
  struct Case {
    int32_t dataType;
    EncodingEnum id;
    EncodingEnum resolved;
  };
  const Case cases[] = {
      {0, kEncodingDefaultAscii, kEncodingAscii},  {0, kEncodingUtf16LE, kEncodingUtf16LE},
      {1, kEncodingDefaultAscii, kEncodingLocal},  {21, kEncodingDefaultAscii, kEncodingLocal},
      {1, kEncodingUtf8, kEncodingUtf8},           {6, kEncodingDefaultAscii, kEncodingAscii},
      {6, kEncodingUtf16BE, kEncodingAscii},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(resolveDefaultEncoding(c.dataType, c.id), c.resolved) << c.dataType << "/" << c.id;
  }
}

}  // namespace
