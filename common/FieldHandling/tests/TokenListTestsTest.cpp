// Token lists of date masks: the first token standing at a position wins, ASCII letters match
// without case in every locale, and the numeric test narrows its seeds token by token.
#include "common/FieldHandling/TokenListTests.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>
#include <vector>

namespace TALVANE_UNITY_ID {

// Checks the token matcher and the two token classifiers against short lists with hand-worked
// answers. Tokens turns a list of strings into the parallel pointer and length arrays those
// functions take. Its pointers aim into its own strings, so it has to stay alive during the call,
// and a copy would still point into the original. matchAt wraps the matcher for the table test,
// while the class tests call the classifiers directly.
struct Tokens {
  explicit Tokens(std::vector<std::string> t) : texts(std::move(t)) {
    for (const std::string& s : texts) {
      pointers.push_back(s.data());
      lengths.push_back(static_cast<int32_t>(s.size()));
    }
  }
  int32_t count() const { return static_cast<int32_t>(texts.size()); }
  std::vector<std::string> texts;
  std::vector<const char*> pointers;
  std::vector<int32_t> lengths;
};

int32_t matchAt(const Tokens& tokens, const std::string& value) {
  // The length starts at -1, which no case expects, so a matcher that writes nothing cannot pass
  // for a failed match, which gives 0.
  int32_t length = -1;
  matchTokenAt(value.data(), value.data() + value.size(), tokens.lengths.data(),
               tokens.pointers.data(), tokens.count(), &length);
  return length;
}

TEST(TokenMatch, TheFirstTokenStandingThereWins) {
  struct Case {
    std::vector<std::string> tokens;
    std::string value;
    int32_t length;
  };
  const std::vector<Case> cases = {
      {{"MAR", "MARCH"}, "MARCH", 3}, {{"MARCH", "MAR"}, "MARCH", 5}, {{"May"}, "MAY", 3},
      {{"May"}, "may", 3},            {{"May"}, "mAy", 3},            {{"MARCH"}, "MAR", 0},
      {{"JUN", "JUL"}, "jul 1", 3},   {{}, "x", 0},                   {{"A"}, "", 0},
      // Only ASCII letters fold: 0xE9 is not 0xC9.
      {{"\xC9T\xC9"}, "\xE9t\xE9", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(matchAt(Tokens(c.tokens), c.value), c.length);
  }
}

TEST(TokenClasses, AlphabeticAndNumericTokens) {
  const Tokens months({"Jan", "FEB"});
  EXPECT_EQ(tokensAreAlphabetic(months.pointers.data(), months.lengths.data(), months.count()),
            1);
  const Tokens mixed({"Jan", "F3B"});
  EXPECT_EQ(tokensAreAlphabetic(mixed.pointers.data(), mixed.lengths.data(), mixed.count()), 0);
  // An empty list counts as alphabetic, even with null arrays.
  EXPECT_EQ(tokensAreAlphabetic(nullptr, nullptr, 0), 1);
  // A byte above 127 is no letter, whatever the locale says.
  const char* previous = std::setlocale(LC_CTYPE, nullptr);
  // The name is copied because a later setlocale call may overwrite the string that was returned.
  const std::string saved = previous != nullptr ? previous : "C";
  std::setlocale(LC_CTYPE, "C.UTF-8");
  const Tokens accented({"\xE9t\xE9"});
  EXPECT_EQ(tokensAreAlphabetic(accented.pointers.data(), accented.lengths.data(), 1), 0);
  std::setlocale(LC_CTYPE, saved.c_str());

  const Tokens numbers({"01", "12", "9"});
  int32_t shortest = 100;
  uint64_t smallest = UINT64_MAX;
  uint64_t largest = 0;
  EXPECT_EQ(tokensAreNumeric(numbers.pointers.data(), numbers.lengths.data(), numbers.count(),
                             &shortest, &smallest, &largest),
            1);
  EXPECT_EQ(shortest, 1);
  // The bytes of a token form one number, first byte highest: "12" gives 0x3132 and "9" gives
  // 0x39, so the shorter token is the smallest here.
  EXPECT_EQ(smallest, 0x39u);
  EXPECT_EQ(largest, 0x3132u);

  const Tokens failing({"01", "1a", "5"});
  shortest = 100;
  smallest = UINT64_MAX;
  largest = 0;
  EXPECT_EQ(tokensAreNumeric(failing.pointers.data(), failing.lengths.data(), failing.count(),
                             &shortest, &smallest, &largest),
            0);
  // The test ends at "1a", so just "01" has narrowed the seeds; had "5" counted, shortest would be
  // 1 and smallest 0x35.
  EXPECT_EQ(shortest, 2);
  EXPECT_EQ(smallest, 0x3031u);
  EXPECT_EQ(largest, 0x3031u);
  EXPECT_EQ(tokensAreNumeric(nullptr, nullptr, 0, &shortest, &smallest, &largest), 1);
}

}  // namespace TALVANE_UNITY_ID
