/*
 * Exercises RegularExpression with ordinary, malformed and multibyte patterns. Two tests go
 * through match, which builds a new instance for a single search. The other two keep an instance,
 * to see that a failed compilation persists and that one compiled object can be shared by threads.
 * The UTF-8 test switches the locale before each group of checks, since the expected character
 * counts depend on it.
 */
#include "common/Generic/Utilities/RegularExpression.h"

#include <gtest/gtest.h>
#include <locale.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "common/Generic/Utilities/tests/LocaleTestSupport.h"

namespace TALVANE_UNITY_ID {

using Result = RegularExpression::Result;

// Calls matches without compile, so the first search has to compile the pattern itself. Passing
// the size along lets a text with an embedded NUL through whole.
Result match(const char* pattern, const std::string& text, int utf8 = 0) {
  RegularExpression re(pattern, utf8);
  return re.matches(text.data(), text.size());
}

TEST(RegularExpressionTest, DotMatchesLineEndsAndDollarOnlyTheVeryEnd) {
  struct Case {
    const char* pattern;
    std::string text;
    Result expected;
  } cases[] = {
      {"^a.b$", "a\nb", Result::Match},
      {"^a.b$", "a\nb\n", Result::NoMatch},
      {"b$", "ab\n", Result::NoMatch},
      {"[0-9]+", "abc 42", Result::Match},  // anywhere in the text
      {"^[0-9]+$", "abc 42", Result::NoMatch},
      {"x", "", Result::NoMatch},
      {"^$", "", Result::Match},
      {"a\\0b", std::string("a\0b", 3), Result::Match},  // the length counts, not a NUL
      {"(a)(b)(c)(d)", "abcd", Result::Match},         // more groups than the match block holds
  };
  for (const auto& c : cases) EXPECT_EQ(match(c.pattern, c.text), c.expected) << c.pattern;
}

TEST(RegularExpressionTest, APatternThatDoesNotCompileIsAFailureNotAStop) {
  for (const char* bad : {"a(b", "[z-a]", "*", "a{2,1}"}) {
    RegularExpression re(bad, 0);
    EXPECT_EQ(re.matches("a(b", 3), Result::InvalidPattern) << bad;
    EXPECT_EQ(re.matches("", 0), Result::InvalidPattern) << bad;  // stays failed
    EXPECT_FALSE(re.compile());
    EXPECT_NE(re.getErrorText().find("at offset"), std::string::npos) << re.getErrorText();
  }
  RegularExpression good("a", 0);
  EXPECT_TRUE(good.compile());
  EXPECT_TRUE(good.getErrorText().empty());
}

TEST(RegularExpressionTest, Utf8ModeCountsCharactersOfTheLocaleText) {
  const std::string cafeUtf8 = "caf\xc3\xa9";
  {
    ScopedLocale latin1("de_DE.ISO-8859-1");
    ASSERT_TRUE(latin1.ok());
    // Pattern and text are Latin-1; converted to UTF-8, the e-acute is one character.
    EXPECT_EQ(match("^caf\xe9$", "caf\xe9", 1), Result::Match);
    // The text is four Latin-1 bytes but five bytes once converted to UTF-8, so four dots fit only
    // if the search counts characters.
    EXPECT_EQ(match("^.{4}$", "caf\xe9", 1), Result::Match);
    EXPECT_EQ(match("^caf.$", "caf\xe9", 0), Result::Match);  // bytes without the flag
  }
  {
    ScopedLocale utf8("C.UTF-8");
    ASSERT_TRUE(utf8.ok());
    EXPECT_EQ(match("^.{4}$", cafeUtf8, 1), Result::Match);
    EXPECT_EQ(match("^.{4}$", cafeUtf8, 0), Result::NoMatch);  // five bytes
    EXPECT_EQ(match("^.{5}$", cafeUtf8, 0), Result::Match);
    // The literal is split because a hex escape takes every hex digit that follows, and the letter
    // a would become part of it.
    EXPECT_EQ(match("a", "\xff" "a", 1), Result::NoMatch);  // invalid UTF-8 subject
  }
}

TEST(RegularExpressionTest, ACompiledInstanceServesManyThreads) {
  // Compiled before the threads start, so they share a finished pattern and only run searches on
  // it.
  RegularExpression number("^[+-]?[0-9]+(\\.[0-9]*)?$", 0);
  ASSERT_TRUE(number.compile());
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 2000; ++i) {
        // With t = 1 and i = 3 this gives "6.5", which matches; the "x" in front then breaks the
        // anchored pattern.
        const std::string yes = std::to_string(i * (t + 1)) + ".5";
        const std::string no = "x" + yes;
        if (number.matches(yes.data(), yes.size()) != Result::Match) ++wrong;
        if (number.matches(no.data(), no.size()) != Result::NoMatch) ++wrong;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace TALVANE_UNITY_ID
