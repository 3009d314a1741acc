#include "common/Generic/Utilities/RabinKarpStringSearch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <list>
#include <random>
#include <string>

namespace {

// Runs one search with a fresh malloc'ed buffer of the given capacity; returns (length, found).
std::pair<uint32_t, std::string> search(const std::list<std::string>& patterns, const std::string& text,
                                        size_t capacity = 64) {
  auto s = newRabinKarpStringSearch(patterns);
  char* buffer = static_cast<char*>(malloc(capacity == 0 ? 1 : capacity));
  uint32_t n = s->findFirst(text.data(), text.size(), buffer, capacity);
  std::string found(buffer, n);
  free(buffer);
  return {n, found};
}

// The answer by definition: the leftmost position at which some pattern occurs; at that
// position the first pattern of the list that occurs there.
std::string bruteForce(const std::list<std::string>& patterns, const std::string& text) {
  for (size_t start = 0; start < text.size(); ++start) {
    for (const auto& p : patterns) {
      if (!p.empty() && text.compare(start, p.size(), p) == 0 && start + p.size() <= text.size()) return p;
    }
  }
  return "";
}

TEST(RabinKarpStringSearchTest, FindsTheLeftmostOccurrenceOfAnyPattern) {
  struct Case {
    std::list<std::string> patterns;
    std::string text;
    std::string expected;
  } cases[] = {
      {{"abc", "bcd"}, "xbcdabc", "bcd"},           // leftmost window wins over list order
      {{"ab", "abcd"}, "zabcd", "ab"},              // same bucket: the one added first
      {{"abcd", "ab"}, "zabcd", "abcd"},            // longer pattern found by its first m bytes
      {{"", "needle"}, "haystack with a needle", "needle"},  // empty pattern skipped
      {{"long pattern"}, "short", ""},             // text shorter than the window
      {{"abc"}, "ab", ""},
      {{"xyz"}, "abcabc", ""},
      {{"c"}, "abc", "c"},                          // match in the last window
      {{"bcd"}, "abc", ""},                         // pattern would run past the end
      {{}, "anything", ""},
      {{"", ""}, "anything", ""},
      {{std::string("\xff\x80", 2)}, std::string("a\xff\x80z", 4), std::string("\xff\x80", 2)},
  };
  for (const auto& c : cases) {
    auto [n, found] = search(c.patterns, c.text);
    EXPECT_EQ(found, c.expected) << c.text;
    EXPECT_EQ(n, c.expected.size()) << c.text;
  }
}

TEST(RabinKarpStringSearchTest, AgreesWithADirectSearchOnRandomTexts) {
  std::mt19937 random(12345);
  auto randomText = [&](size_t length, int alphabet) {
    std::string s;
    for (size_t i = 0; i < length; ++i) s += static_cast<char>('a' + random() % alphabet);
    return s;
  };
  for (int round = 0; round < 400; ++round) {
    const int alphabet = 2 + round % 3;
    std::list<std::string> patterns;
    const int count = 1 + random() % 5;
    for (int i = 0; i < count; ++i) patterns.push_back(randomText(1 + random() % 6, alphabet));
    // Long windows make the rolling hash wrap the modulus many times.
    if (round % 4 == 0) patterns.push_back(randomText(40, alphabet));
    const std::string text = randomText(random() % 200, alphabet);
    auto [n, found] = search(patterns, text);
    const std::string expected = bruteForce(patterns, text);
    ASSERT_EQ(found, expected) << "round " << round << " text " << text;
  }
}

TEST(RabinKarpStringSearchTest, RegrowsASmallResultBufferAndReusesALargeOne) {
  auto s = newRabinKarpStringSearch({"abcdef"});
  size_t capacity = 2;
  char* buffer = static_cast<char*>(malloc(capacity));
  ASSERT_EQ(s->findFirst("xxabcdefxx", 10, buffer, capacity), 6u);
  EXPECT_EQ(capacity, 12u);
  EXPECT_EQ(std::string(buffer, 6), "abcdef");
  char* kept = buffer;
  // A miss clears the buffer; a second hit fits and keeps it.
  EXPECT_EQ(s->findFirst("nothing", 7, buffer, capacity), 0u);
  EXPECT_EQ(std::string(buffer, capacity), std::string(12, '\0'));
  EXPECT_EQ(s->findFirst("abcdef", 6, buffer, capacity), 6u);
  EXPECT_EQ(buffer, kept);
  free(buffer);
}

TEST(RabinKarpStringSearchTest, AddingBeforeTheWindowIsSetStops) {
  EXPECT_DEATH(
      {
        RabinKarpStringSearch s(1);
        s.addPattern("abc", 3);
      },
      "internal error has occurred \\([0-9]+ in RabinKarpStringSearch\\)");
}

TEST(RabinKarpStringSearchTest, DumpListsEachBucketsPatterns) {
  auto s = newRabinKarpStringSearch({"ab", "ab"});
  testing::internal::CaptureStdout();
  s->dump();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("-->ab-->ab--||\n"), std::string::npos);
  EXPECT_EQ(out.size(), 10007 * 5 + 10 + 1);
}

}  // namespace
