/*
 * Checks the text helpers against tables of literal inputs and expected results, each run under a
 * UTF-8 character locale because the multibyte functions depend on it. Texts are written as byte
 * escapes, so expected offsets and lengths can be counted by hand; they are in bytes, while
 * repetition counts are in characters. Helpers that return new text hand over a buffer the test
 * must free. Wrong arguments to some helpers stop the process, which the death tests at the end
 * check in a child process.
 */
#include "common/Generic/Utilities/StringUtilityFunctions.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <locale.h>
#include <stdlib.h>

#include <string>

#include "common/Generic/Utilities/LockedSetlocale.h"
#include "common/Generic/Utilities/CountedText.h"

namespace {

// Runs each test in the C.UTF-8 locale and restores the previous one.
class StringUtilityFunctionsTest : public testing::Test {
 protected:
  void SetUp() override {
    const char* current = locked_setlocale(LC_CTYPE, nullptr);
    // The name is copied into a string because a later locale call may overwrite the text that
    // this query returned.
    saved_ = current ? current : "C";
    ASSERT_NE(locked_setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  }
  void TearDown() override { locked_setlocale(LC_CTYPE, saved_.c_str()); }

  // Takes ownership: the text is copied and its buffer released, so it must come from malloc and
  // must not be used afterwards. A null result becomes "<null>", which makes a failed conversion
  // show up as an ordinary mismatch.
  static std::string take(char* text) {
    std::string s = text ? text : "<null>";
    free(text);
    return s;
  }

 private:
  std::string saved_;
};

// In the third case é fills bytes 0-1, the first slash is byte 2, € fills bytes 3-5 and the last
// slash is byte 6. Nothing found gives -1 with length 0, and so does text with an invalid byte,
// even though a slash follows it.
TEST_F(StringUtilityFunctionsTest, SearchesReturnByteOffsetsOfWholeCharacters) {
  struct Case {
    const char* text;
    const char* set;
    long last, lastLength, first, firstLength;
  } cases[] = {
      {"a/b/c", "/", 3, 1, 1, 1},
      {"a/b/c", "x", -1, 0, -1, 0},
      {"\xC3\xA9/\xE2\x82\xAC/z", "/", 6, 1, 2, 1},
      {"x\xE2\x82\xAC" "y\xE2\x82\xAC", "\xE2\x82\xAC", 5, 3, 1, 3},
      {"ab\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80" "b", 2, 4, 1, 1},
      {"", "/", -1, 0, -1, 0},
      {"a\xFF/", "/", -1, 0, -1, 0},  // not valid in the locale
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Preset to a value that no case expects, so a search that finds nothing must still write the
    // 0.
    size_t length = 99;
    EXPECT_EQ(find_last_of_any_mb(c.text, c.set, &length), c.last);
    EXPECT_EQ(static_cast<long>(length), c.lastLength);
    length = 99;
    EXPECT_EQ(find_first_of_any_mb(c.text, c.set, &length), c.first);
    EXPECT_EQ(static_cast<long>(length), c.firstLength);
  }
}

// The unit is the whole character: ééxé has two leading and one trailing, though each é is two
// bytes. Text made only of the character counts in full from both ends.
TEST_F(StringUtilityFunctionsTest, CountingRepeatedCharacters) {
  struct Case {
    const char* character;
    const char* text;
    long leading, trailing;
  } cases[] = {
      {"*", "**a**", 2, 2},
      {"*", "*****", 5, 5},
      {"*", "", 0, 0},
      {"\xC3\xA9", "\xC3\xA9\xC3\xA9x\xC3\xA9", 2, 1},
      {"\xC3\xA9", "\xC3\xA8\xC3\xA9", 0, 1},  // shares the lead byte, not the character
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(count_leading_char_mb(c.character, c.text), c.leading);
    EXPECT_EQ(count_trailing_char_mb(c.character, c.text), c.trailing);
  }
}

TEST_F(StringUtilityFunctionsTest, UpperCasingAndWideRoundTrip) {
  // ß stays as it is, since it has no single-character capital in this mapping. The literals are
  // split after \x9F because a following e or E would be read as another hex digit.
  EXPECT_EQ(take(upper_case_multibyte("stra\xC3\x9F" "e \xC3\xA9t\xC3\xA9")),
            "STRA\xC3\x9F" "E \xC3\x89T\xC3\x89");
  EXPECT_EQ(take(upper_case_multibyte("abc\xFF")), "abc\xFF");  // invalid: unchanged copy
  EXPECT_EQ(take(upper_case_multibyte("")), "");
  wchar_t* wide = to_wide_text("x\xE2\x82\xAC");
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(std::wstring(wide), L"x\u20AC");
  EXPECT_EQ(take(to_multibyte_text(wide)), "x\xE2\x82\xAC");
  free(wide);
  // A lead byte without its continuation is refused with null instead of being converted in part.
  EXPECT_EQ(to_wide_text("\xC3"), nullptr);
}

// The result is the largest byte count up to the maximum that cuts no character. In a€b the €
// fills bytes 1-3, so a maximum of 3 would split it and 1 remains; a maximum of 1 on é leaves 0.
TEST_F(StringUtilityFunctionsTest, WholeCharacterPrefix) {
  struct Case {
    const char* text;
    long maximum, bytes;
  } cases[] = {
      {"\xC3\xA9\xC3\xA9\xC3\xA9", 5, 4},
      {"\xC3\xA9\xC3\xA9\xC3\xA9", 1, 0},
      {"abcdef", 3, 3},
      {"a\xE2\x82\xAC" "b", 3, 1},
      {"ab\xFF" "cd", 3, 3},  // not valid in the locale: the maximum itself
  };
  for (const auto& c : cases)
    EXPECT_EQ(whole_character_prefix_bytes(c.text, c.maximum), c.bytes) << c.text;
}

// A bad digit, a sign or a value above INT_MAX gives INT_MAX with error 1. The value alone is
// ambiguous, since "2147483647" gives the same number with error 0. Empty text, and "12" in base
// 2, give 0 without an error.
TEST_F(StringUtilityFunctionsTest, ParsingIntegers) {
  struct Case {
    const char* text;
    int base, value, error;
  } cases[] = {
      {"7fffffff", 16, 2147483647, 0}, {"80000000", 16, INT_MAX, 1}, {"12a", 10, INT_MAX, 1},
      {"FF", 16, 255, 0},              {"ff", 16, 255, 0},           {"777", 8, 511, 0},
      {"8", 8, INT_MAX, 1},            {"2147483647", 10, INT_MAX, 0},
      {"2147483648", 10, INT_MAX, 1},  {"99999999999x", 10, INT_MAX, 1},
      {"", 10, 0, 0},                  {"12", 2, 0, 0},              {"-1", 10, INT_MAX, 1},
      {"0042", 10, 42, 0},
  };
  for (const auto& c : cases) {
    int error = -1;
    EXPECT_EQ(parse_integer_in_base(c.text, strlen(c.text), c.base, &error), c.value) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

// The size is the room for digits, with no terminator needed: FF fits in 2. If the digits do not
// fit, as with 255 in 1 byte, the count is 0 rather than a shortened number; base 2 also gives 0.
TEST_F(StringUtilityFunctionsTest, FormattingIntegers) {
  struct Case {
    long value;
    int base, size, count;
    const char* digits;
  } cases[] = {
      {255, 16, 2, 2, "FF"},   {255, 16, 1, 0, ""},       {0, 10, 1, 1, "0"},
      {511, 8, 8, 3, "777"},   {2147483647, 10, 10, 10, "2147483647"},
      {10, 2, 8, 0, ""},       {10, 10, 0, 0, ""},        {48879, 16, 4, 4, "BEEF"},
  };
  for (const auto& c : cases) {
    char buffer[16] = {0};
    int count = format_integer_in_base(c.value, c.base, buffer, c.size);
    EXPECT_EQ(count, c.count) << c.value;
    EXPECT_EQ(std::string(buffer, count), c.digits) << c.value;
  }
}

// The hash computed independently, straight from its definition.
long referenceHash(const std::string& name) {
  unsigned long long h = 0;
  for (char ch : name) {
    // Bytes are taken as signed, so \xC3 adds -61, and the negative value wraps in the 64-bit sum.
    h = h * 16 + (long long)(signed char)ch;
    unsigned long long g = h & 0xF0000000ull;
    // Bits 28-31 are folded into bits 4-7 and then cleared: 0x12345678 gives g = 0x10000000 and
    // becomes 0x02345668. Bits above 31 are left alone.
    if (g) h = h ^ (g >> 24) ^ g;
  }
  return (long)(h % 211);
}

TEST_F(StringUtilityFunctionsTest, SymbolTableHash) {
  EXPECT_EQ(hash_pjw(32, "", 0), 0);
  std::string names[] = {"a", "FIELD_NAME", "averyveryverylongsymbolname_1234567", "\xC3\xA9t\xC3\xA9"};
  for (const auto& n : names) EXPECT_EQ(hash_pjw(100, n.data(), n.size()), referenceHash(n)) << n;
  EXPECT_EQ(hash_pjw(1, "a", 1), 'a' % 211);
  // The first argument caps how many bytes are hashed. With 4 the texts agree; with 5 the sums
  // differ by 'X' - 'Q' = 7, too little to vanish modulo 211.
  EXPECT_EQ(hash_pjw(4, "abcdXYZ", 7), hash_pjw(4, "abcdQQQ", 7));
  EXPECT_NE(hash_pjw(5, "abcdXYZ", 7), hash_pjw(5, "abcdQQQ", 7));
}

TEST_F(StringUtilityFunctionsTest, ReplacingInABuffer) {
  struct Case {
    std::string text, pattern, replacement, result;
  } cases[] = {
      {"a#b#", "#", "xy", "axybxy"},
      {"@{P} and @{P}", "@{P}", "Talvane", "Talvane and Talvane"},
      {"nothing", "#", "x", "nothing"},
      {"##", "##", "", ""},
  };
  for (const auto& c : cases) {
    char buffer[64] = {0};
    memcpy(buffer, c.text.data(), c.text.size());
    int length = c.text.size();
    // The call receives no capacity, so the caller must leave room for growth: the second case
    // goes from 13 to 19 bytes. The length is read and then updated in place.
    replace_all_in_buffer(buffer, &length, c.pattern.data(), c.pattern.size(),
                          c.replacement.data(), c.replacement.size());
    EXPECT_EQ(std::string(buffer, length), c.result);
  }
}

TEST_F(StringUtilityFunctionsTest, CountedTextChecks) {
  char blanks[] = "    ";
  CountedText allBlank{4, blanks};
  EXPECT_EQ(count_leading_blanks(&allBlank), 4);
  trim_trailing_blanks(&allBlank);
  EXPECT_EQ(allBlank.length, 0);
  char padded[] = "  ab  ";
  CountedText text{6, padded};
  EXPECT_EQ(count_leading_blanks(&text), 2);
  trim_trailing_blanks(&text);
  // Trimming shortens the length from 6 to 4; the two leading blanks still count.
  EXPECT_EQ(text.length, 4);

  struct Case {
    std::string bytes;
    int expected;
  } cases[] = {{"plain text ~", 0}, {"tab\there", 1}, {"del\x7F", 1}, {"\xC3\xA9", 1}, {"", 0}};
  // Not const, so that data() yields a writable pointer. The record borrows the string's bytes,
  // which outlive it here.
  for (auto& c : cases) {
    CountedText t{static_cast<int32_t>(c.bytes.size()), c.bytes.data()};
    EXPECT_EQ(has_non_printable_ascii(&t), c.expected) << c.bytes;
  }
  EXPECT_EQ(has_non_printable_ascii(nullptr), 0);
}

using StringUtilityFunctionsDeathTest = StringUtilityFunctionsTest;

// The counting functions need exactly one character, so both "ab" and "" stop. The prefix function
// stops on text that already fits its maximum, and the conversion to multibyte stops on empty wide
// text.
TEST_F(StringUtilityFunctionsDeathTest, ContractViolationsStop) {
  EXPECT_DEATH(count_leading_char_mb("ab", "aab"), "INERR.*242 in StringUtilityFunctions");
  EXPECT_DEATH(count_trailing_char_mb("", "aab"), "INERR.*278 in StringUtilityFunctions");
  EXPECT_DEATH(whole_character_prefix_bytes("abc", 3), "409 in StringUtilityFunctions");
  EXPECT_DEATH(to_multibyte_text(L""), "311 in StringUtilityFunctions");
}

}  // namespace
