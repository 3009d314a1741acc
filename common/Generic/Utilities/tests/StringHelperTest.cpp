/*
 * Checks the StringHelper functions for comparison, number parsing, replacing, splitting,
 * hexadecimal digits, dates and character conversion, mostly with tables of inputs and expected
 * results. Output variables and buffers are often preset to a marker value, so a write that should
 * not happen is noticed. Case mapping and conversion follow the process locale, so those tests
 * hold a ScopedLocale while they run. Some tests check functions against each other, such as split
 * against join, or against the external iconv program.
 */
#include "common/Generic/Utilities/StringHelper.h"

#include <gtest/gtest.h>
#include <locale.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/Generic/Utilities/DateTime.h"
#include "common/Generic/Utilities/tests/LocaleTestSupport.h"

namespace TALVANE_UNITY_ID {

// Reduces a comparison result to -1, 0 or 1, so the tables fix only its direction and not its
// size.
int sign(int v) { return (v > 0) - (v < 0); }

TEST(StringHelperTest, CompareIgnoringCase) {
  struct Case {
    std::string a, b;
    int expectedSign;
  } cases[] = {
      {"abc", "ABD", -1}, {"ab", "AB", 0},     {"ab", "abc", -1}, {"abc", "ab", 1},
      {"b", "A", 1},      {"", "", 0},         {"", "x", -1},
      {"\xe9", "z", 1},   // bytes compare unsigned: 0xE9 after 'Z'
      {"a_", "A[", 1},    // '_' (0x5F) after '[' (0x5B), after upper-casing both
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sign(StringHelper::compareIgnoringCase(c.a, c.b)), c.expectedSign) << c.a << " / " << c.b;
  }
  // Here the exact value counts: a text that is a prefix of the other gives -1, not the difference
  // in length.
  EXPECT_EQ(StringHelper::compareIgnoringCase("ab", "abc"), -1);
}

TEST(StringHelperTest, CaseFollowsTheProcessLocale) {
  {
    ScopedLocale plain("C");  // the C locale upper-cases ASCII letters only
    EXPECT_EQ(StringHelper::toUpperCase("abc\xe9 1z"), "ABC\xe9 1Z");
  }
  ScopedLocale latin1("de_DE.ISO-8859-1");
  ASSERT_TRUE(latin1.ok()) << "tools/install-deps.sh generates de_DE.ISO-8859-1";
  // In Latin-1 the byte E9 has the upper-case form C9, which the C locale above left alone.
  EXPECT_EQ(StringHelper::toUpperCase("abc\xe9"), "ABC\xc9");
  EXPECT_EQ(StringHelper::compareIgnoringCase("\xe9t\xe9", "\xc9T\xc9"), 0);
}

// The first differing element decides before the length does: {"a", "c"} comes after {"A", "b",
// "z"} although it is shorter. Length matters only when one vector is the beginning of the other.
TEST(StringHelperTest, CompareVectorsIgnoringCase) {
  using V = std::vector<std::string>;
  struct Case {
    V a, b;
    int expectedSign;
  } cases[] = {
      {{"a", "b"}, {"A", "B"}, 0}, {{"a"}, {"A", "B"}, -1}, {{"a", "b"}, {"A"}, 1},
      {{"a", "c"}, {"A", "b", "z"}, 1}, {{}, {}, 0}, {{"x"}, {"y"}, -1},
  };
  for (const auto& c : cases) EXPECT_EQ(sign(StringHelper::compareVectorsIgnoringCase(c.a, c.b)), c.expectedSign);
  EXPECT_TRUE(StringHelper::containsVectorIgnoringCase({{"x"}, {"a", "B"}}, {"A", "b"}));
  // The single-element vector {"a"} is only the beginning of the one sought; a vector has to match
  // in full.
  EXPECT_FALSE(StringHelper::containsVectorIgnoringCase({{"x"}, {"a"}}, {"a", "b"}));
}

TEST(StringHelperTest, ToStringCoversTheWholeRange) {
  // LONG_MIN has no positive counterpart in a long, so a conversion that simply negates the number
  // would overflow.
  EXPECT_EQ(StringHelper::toString(LONG_MIN), "-9223372036854775808");
  EXPECT_EQ(StringHelper::toString(0L), "0");
  EXPECT_EQ(StringHelper::toString(UINT64_MAX), "18446744073709551615");
}

// Leading blanks and a sign are accepted, but trailing blanks, other characters or an embedded NUL
// are not. The bounds are inclusive: 100 passes with a maximum of 100 and 101 fails.
TEST(StringHelperTest, ParseLongAcceptsOnlyWholeDecimalNumbersInRange) {
  struct Case {
    std::string text;
    long minimum, maximum;
    bool ok;
    long value;
  } cases[] = {
      {"42", 0, 100, true, 42},
      {"  -7", -10, 10, true, -7},
      {"+7", 0, 10, true, 7},
      {"100", 0, 100, true, 100},
      {"42x", 0, 100, false, 0},
      {"", 0, 100, false, 0},
      {" ", 0, 100, false, 0},
      {"-", -10, 100, false, 0},
      {"101", 0, 100, false, 0},
      {"-1", 0, 100, false, 0},
      {"42 ", 0, 100, false, 0},
      {"0x10", 0, 100, false, 0},
      {"12345678901234567890", LONG_MIN, LONG_MAX, false, 0},
      {"-9223372036854775808", LONG_MIN, LONG_MAX, true, LONG_MIN},
      {"-9223372036854775809", LONG_MIN, LONG_MAX, false, 0},
      {"9223372036854775806", LONG_MIN, LONG_MAX, true, 9223372036854775806L},
      {std::string("4\0" "2", 3), 0, 100, false, 0},
  };
  for (const auto& c : cases) {
    // A rejected text must leave the output variable as it was.
    long value = -999;
    // The marker must survive even numbers too large for a long, for which strtol would set errno
    // to ERANGE.
    errno = 1234;
    EXPECT_EQ(StringHelper::parseLong(c.text, value, c.minimum, c.maximum), c.ok) << c.text;
    EXPECT_EQ(errno, 1234) << c.text;
    EXPECT_EQ(value, c.ok ? c.value : -999) << c.text;
  }
}

// The search goes on behind the inserted text, so "aa" with each "a" doubled becomes "aaaa" and
// ends. Matches are taken from the left without overlap: in "aaa" the first "aa" becomes "b" and
// the last "a" stays.
TEST(StringHelperTest, ReplaceAllResumesAfterEachReplacement) {
  struct Case {
    std::string text, pattern, replacement, expected;
    bool replaced;
  } cases[] = {
      {"a#b#", "#", "xy", "axybxy", true},
      {"aa", "a", "aa", "aaaa", true},  // replacement holding the pattern does not loop
      {"aaa", "aa", "b", "ba", true},
      {"abc", "x", "y", "abc", false},
      {"abab", "ab", "", "", true},
  };
  // Each case is copied, not bound by const reference, because replaceAll changes the text in
  // place.
  for (auto c : cases) {
    EXPECT_EQ(StringHelper::replaceAll(c.text, c.pattern, c.replacement), c.replaced);
    EXPECT_EQ(c.text, c.expected);
  }
}

TEST(StringHelperTest, TrimAndRemove) {
  EXPECT_EQ(StringHelper::trimBlanks("\t  \t "), "");
  EXPECT_EQ(StringHelper::trimBlanks(" \ta b\t "), "a b");
  EXPECT_EQ(StringHelper::trimBlanks(""), "");
  // Only the ends are trimmed, so the inner "x" stays.
  EXPECT_EQ(StringHelper::trim("xxaxbxx", "x"), "axb");
  EXPECT_EQ(StringHelper::trim("abc", ""), "abc");
  std::string text = "a-b_c-";
  StringHelper::removeCharacters(text, "-_");
  EXPECT_EQ(text, "abc");
}

// split drops a single empty piece after the last separator, so "," gives one empty piece and an
// empty text gives none. tokenize treats each character of its second argument as a delimiter and
// skips runs of them.
TEST(StringHelperTest, SplitKeepsInnerEmptyPiecesAndTokenizeNever) {
  using L = std::list<std::string>;
  struct Case {
    std::string text, separator;
    L expected;
  } splits[] = {
      {"a,,b,", ",", {"a", "", "b"}},
      {",a", ",", {"", "a"}},
      {"", ",", {}},
      {",", ",", {""}},
      {"a::b::", "::", {"a", "b"}},
      {"abc", ",", {"abc"}},
  };
  for (const auto& c : splits) EXPECT_EQ(StringHelper::split(c.text, c.separator), c.expected) << c.text;

  struct TokenCase {
    std::string text, delimiters;
    L expected;
  } tokens[] = {
      {"  a  b ", " ", {"a", "b"}},
      {"a,b;;c", ",;", {"a", "b", "c"}},
      {"   ", " ", {}},
      {"abc", " ", {"abc"}},
  };
  for (const auto& c : tokens) EXPECT_EQ(StringHelper::tokenize(c.text, c.delimiters), c.expected) << c.text;

  EXPECT_EQ(StringHelper::join(L{"a", "", "b"}, ", "), "a, , b");
  EXPECT_EQ(StringHelper::join(std::vector<std::string>{"x"}, ","), "x");
  EXPECT_EQ(StringHelper::join(L{}, ","), "");
  // split undoes join when no element holds the separator (and the last is not empty).
  const L parts{"", "p", "", "q"};
  // The joined text is "|p||q"; its leading and inner empty pieces must come back.
  EXPECT_EQ(StringHelper::split(StringHelper::join(parts, "|"), "|"), parts);
}

// The result counts two digits for each byte begun, even if the second one no longer fits. With
// capacity 3, bytes AB CD give "ABC" and the result 4, so the result can exceed the digits
// written.
TEST(StringHelperTest, BytesToHexadecimalStopsAtTheCapacity) {
  const unsigned char bytes[] = {0xAB, 0xCD, 0x01};
  struct Case {
    size_t count, capacity;
    std::string written;
    size_t result;
  } cases[] = {
      {2, 3, "ABC", 4}, {3, 1, "A", 2}, {3, 6, "ABCD01", 6}, {3, 10, "ABCD01", 6}, {3, 0, "", 0}, {0, 4, "", 0},
  };
  for (const auto& c : cases) {
    char out[16];
    // The dots make a digit or a terminating NUL written behind the expected digits visible.
    memset(out, '.', sizeof out);
    EXPECT_EQ(StringHelper::bytesToHexadecimal(bytes, c.count, out, c.capacity), c.result);
    EXPECT_EQ(std::string(out, c.written.size()), c.written);
    EXPECT_EQ(out[c.written.size()], '.') << "wrote past the digits";
  }
}

// The result is the number of complete bytes, or -1 if a bad digit is reached. Digits that the
// capacity leaves unread are not checked.
TEST(StringHelperTest, HexadecimalToBytesReportsInvalidDigits) {
  struct Case {
    std::string digits;
    size_t capacity;
    long result;
    std::string bytes;  // the bytes expected at the start of the buffer
  } cases[] = {
      {"0aFf", 8, 2, "\x0a\xff"},
      {"0aF", 8, 1, "\x0a\xf0"},  // odd digit: high half of the next byte, not counted
      {"0aFf", 1, 1, "\x0a"},
      {"", 8, 0, ""},
      {"0g", 8, -1, ""},
      {"0aFg", 8, -1, ""},
      {"0aF ", 8, -1, ""},
      {"0aFfz", 2, 2, "\x0a\xff"},  // the capacity ends before the bad digit is read
  };
  for (const auto& c : cases) {
    unsigned char out[8] = {};
    EXPECT_EQ(StringHelper::hexadecimalToBytes(c.digits.data(), c.digits.size(), out, c.capacity), c.result)
        << c.digits;
    // The comparison uses the expected length, not the result, so it also covers the half-filled
    // byte: "0aF" returns 1 but leaves F0 in the second place.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), c.bytes.size()), c.bytes) << c.digits;
  }
}

TEST(StringHelperTest, HexadecimalRoundTripsEveryByte) {
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  std::string digits = all;
  // toHexadecimal replaces the text by its digits, which is why it works on a copy and the
  // original bytes remain for the comparisons below.
  StringHelper::toHexadecimal(digits);
  ASSERT_EQ(digits.size(), 512u);
  EXPECT_EQ(digits.substr(0, 6), "000102");
  EXPECT_EQ(digits.substr(506), "FDFEFF");
  char viaBytes[512];
  EXPECT_EQ(StringHelper::bytesToHexadecimal(reinterpret_cast<const unsigned char*>(all.data()), 256, viaBytes, 512),
            512u);
  EXPECT_EQ(std::string(viaBytes, 512), digits);
  unsigned char back[256];
  EXPECT_EQ(StringHelper::hexadecimalToBytes(digits.data(), digits.size(), back, sizeof back), 256);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(back), 256), all);
}

TEST(StringHelperTest, MembershipAndSearch) {
  EXPECT_TRUE(StringHelper::contains("b", {"a", "b"}));
  EXPECT_FALSE(StringHelper::contains("B", {"a", "b"}));
  EXPECT_TRUE(StringHelper::containsIgnoringCase({"a", "b"}, "B"));
  EXPECT_FALSE(StringHelper::containsIgnoringCase({"a", "b"}, "bb"));
  // Counts the pieces between delimiters, including empty ones: two commas would give 2, three
  // commas give 3.
  EXPECT_EQ(StringHelper::countOccurrences("a,b,,c", ','), 3u);

  const std::list<std::string> entries{"ab", "zz", "bc", "abc"};
  const std::string* found = StringHelper::findContainedEntry("xabcx", entries);
  ASSERT_NE(found, nullptr);
  // "ab", "bc" and "abc" all occur in "xabcx", so the order of the list decides.
  EXPECT_EQ(*found, "abc");  // the last contained entry
  EXPECT_EQ(StringHelper::findContainedEntry("q", entries), nullptr);
}

// A text counts as quoted only if it both starts and ends with the quote. "'abc" lacks the closing
// one and gets a full pair, and "[[x]]" ends in "]]", not in the quote "[[".
TEST(StringHelperTest, EncloseQuotesOnlyUnquotedTexts) {
  struct Case {
    std::string text, quote, expected;
  } cases[] = {
      {"abc", "'", "'abc'"}, {"'abc'", "'", "'abc'"}, {"'abc", "'", "''abc'"},
      {"", "\"", "\"\""},    {"[[x]]", "[[", "[[[[x]][["}, {"--x--", "--", "--x--"},
  };
  for (const auto& c : cases) EXPECT_EQ(StringHelper::enclose(c.text, c.quote), c.expected);
}

// The last argument selects the order in which the date parts reach the format: 1 passes month,
// day, year, and 0 passes year, month, day. The time parts follow in both cases.
TEST(StringHelperTest, FormatDateTimeOrdersTheParts) {
  DateTime t;
  t.setYear(2024);
  t.setMonth(2);
  t.setDay(29);
  t.setHour(23);
  t.setMinute(5);
  t.setSecond(9);
  EXPECT_EQ(StringHelper::formatDateTime(t, "%02d/%02d/%04d %02d:%02d:%02d", 1), "02/29/2024 23:05:09");
  EXPECT_EQ(StringHelper::formatDateTime(t, "%04d-%02d-%02d %02d:%02d:%02d", 0), "2024-02-29 23:05:09");
  DateTime partial;
  partial.setYear(2024);
  // Only the year is set, and formatting a date with unset parts ends the process.
  EXPECT_DEATH(StringHelper::formatDateTime(partial, "%d", 0), "in StringHelper\\)");
}

TEST(StringHelperTest, LocaleConversionsAgreeWithTheIconvProgram) {
  std::string all;
  for (int i = 1; i < 256; ++i) all += static_cast<char>(i);
  {
    ScopedLocale latin1("de_DE.ISO-8859-1");
    ASSERT_TRUE(latin1.ok());
    const std::string utf8 = StringHelper::convertLocaleToUtf8(all);
    // The external program gives an independent result, so an error shared by both conversion
    // directions cannot cancel out in the round trip.
    EXPECT_EQ(utf8, iconvProgram(all, "ISO-8859-1", "UTF-8"));
    EXPECT_EQ(StringHelper::convertUtf8ToLocale(utf8), all);
    // Texts that cannot be converted come back unchanged.
    EXPECT_EQ(StringHelper::convertUtf8ToLocale("\xe2\x82\xac"), "\xe2\x82\xac");  // no euro sign in Latin-1
    EXPECT_EQ(StringHelper::convertUtf8ToLocale("a\xc3"), "a\xc3");
    EXPECT_EQ(StringHelper::convertLocaleToUtf8(""), "");
  }
  {
    ScopedLocale utf8("C.UTF-8");
    ASSERT_TRUE(utf8.ok());
    // The bytes 1 to 255 in sequence are not valid UTF-8, so getting them back unchanged shows
    // that a UTF-8 locale does not make invalid text fail or alter it.
    EXPECT_EQ(StringHelper::convertLocaleToUtf8(all), all);  // already UTF-8: unchanged
    EXPECT_EQ(StringHelper::convertUtf8ToLocale(all), all);
  }
  {
    ScopedLocale ascii("C");
    EXPECT_EQ(StringHelper::convertLocaleToUtf8("plain"), "plain");
    EXPECT_EQ(StringHelper::convertLocaleToUtf8("caf\xe9"), "caf\xe9");  // not ASCII: unchanged
  }
}

}  // namespace TALVANE_UNITY_ID
