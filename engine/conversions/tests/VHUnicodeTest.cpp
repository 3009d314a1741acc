// The compare function of a Unicode field, and task-language UTF-8 into the locale.
#include "engine/conversions/VHUnicode.h"

#include <gtest/gtest.h>

#include <string>

#include "common/Generic/Utilities/UnicodeComparator.h"
#include "common/ValueHandling/FieldEncodingDescriptor.h"
#include "engine/api/tests/CallHarness.h"

namespace {

// Checks which compare and contains functions are chosen for a Unicode encoding or a field's
// charset descriptor, and which charsets can be compared byte by byte instead. The charset helper
// builds the descriptors from a code and a byte-order flag. The last test converts UTF-8 text to
// the locale's encoding inside a mapped call, once with valid and once with malformed input.
FieldEncodingDescriptor charset(int32_t code, bool native) {
  FieldEncodingDescriptor d{};
  d.code = code;
  d.characterByteOrder = native;
  return d;
}

TEST(VHUnicodeTest, CompareFunctionsByEncoding) {
  EXPECT_EQ(getUnicodeCompareFunction(kEncodingUtf8, true), unicode_compare_utf8);
  // False as the second argument asks for the byte order that is not the machine's, hence the
  // swapped function.
  EXPECT_EQ(getUnicodeCompareFunction(kEncodingUtf16, false), unicode_compare_utf16_swapped);
  EXPECT_EQ(getUnicodeCompareFunction(kEncodingUtf32, true), unicode_compare_utf32);
  EXPECT_EQ(getUnicodeContainsFunction(kEncodingUtf16), unicode_contains_utf16);

  FieldEncodingDescriptor utf8 = charset(13, true);
  FieldEncodingDescriptor utf16Native = charset(14, true);
  FieldEncodingDescriptor utf16Swapped = charset(14, false);
  EXPECT_TRUE(isBinaryComparableEncoding(0, &utf8));
  // Little-endian UTF-16 does not sort bytewise: U+00FF is FF 00 and U+0100 is 00 01, so the bytes
  // would put U+0100 first.
  EXPECT_FALSE(isBinaryComparableEncoding(0, &utf16Native));
  EXPECT_EQ(getFieldCompareFunction(0, &utf16Native), unicode_compare_utf16);
  EXPECT_EQ(getFieldCompareFunction(0, &utf16Swapped), unicode_compare_utf16_swapped);
}

TEST(VHUnicodeDeathTest, Utf32BigEndianFieldsCompareBytewise) {
  FieldEncodingDescriptor utf32Big = charset(15, false);
  // With the high byte first, byte order equals code point order. Such a field has no compare
  // function, and asking for one ends the process, so callers must test this first.
  EXPECT_TRUE(isBinaryComparableEncoding(0, &utf32Big));
  EXPECT_DEATH(getFieldCompareFunction(0, &utf32Big), "in VHUnicode");
}

TEST(VHUnicodeTest, TaskTextIntoTheLocale) {
  int handle = 0;
  int plain = 0, broken = 1;
  std::string text;
  callMapped(
      [&](StateRecord*) {
        const char* result;
        int32_t length;
        plain = vh_try_convert_utf8_to_locale("abc", 3, &result, &length);
        text.assign(result, length);
        // Malformed input is answered with 0, not with a failed call.
        broken = vh_try_convert_utf8_to_locale("\xC0\x80", 2, &result, &length);
      },
      StatePair{0, 7}, &handle);
  EXPECT_EQ(plain, 1);
  EXPECT_EQ(text, "abc");
  EXPECT_EQ(broken, 0);
  endAllInvocations();
}

}  // namespace
