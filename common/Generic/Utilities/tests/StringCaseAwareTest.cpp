/*
 * Checks StringCaseAware, a string that carries its own case rule. lessThan accepts two operands
 * with the same rule, which lets the type serve as a map key, while equals accepts only
 * case-insensitive ones. Other combinations end the process, so they run as death tests.
 */
#include "common/Generic/Utilities/StringCaseAware.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

TEST(StringCaseAwareTest, OrderingFollowsTheCaseRule) {
  struct Case {
    const char *a, *b;
    bool caseSensitive, less;
  } cases[] = {
      {"Name", "name", true, true},   {"name", "Name", true, false}, {"ab", "abc", true, true},
      {"Name", "name", false, false}, {"name", "NAME", false, false}, {"abc", "ABD", false, true},
      {"AB", "abc", false, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StringCaseAware::lessThan({c.a, c.caseSensitive}, {c.b, c.caseSensitive}), c.less) << c.a << c.b;
  }
  // As a map key, case-insensitive names collapse and case-sensitive ones do not.
  std::map<StringCaseAware, int> insensitive{{{"Id", false}, 1}, {{"ID", false}, 2}, {{"id", false}, 3}};
  // "Id", "ID" and "id" are equivalent under the ordering, so the map keeps only the first entry.
  EXPECT_EQ(insensitive.size(), 1u);
  std::map<StringCaseAware, int> sensitive{{{"Id", true}, 1}, {{"ID", true}, 2}};
  EXPECT_EQ(sensitive.size(), 2u);
  EXPECT_TRUE(StringCaseAware::equals({"Col", false}, {"cOL", false}));
  EXPECT_FALSE(StringCaseAware::equals({"Col", false}, {"Cols", false}));
}

TEST(StringCaseAwareTest, DefaultCopyAndConversion) {
  StringCaseAware d;
  EXPECT_EQ(static_cast<const std::string&>(d), "");
  EXPECT_TRUE(d.isCaseSensitive());
  StringCaseAware a("X", false);
  // The assignment must carry over the case rule as well as the text, since d was case-sensitive
  // before.
  d = a;
  EXPECT_EQ(d.getValue(), "X");
  EXPECT_FALSE(d.isCaseSensitive());
}

TEST(StringCaseAwareTest, MixedOrCaseSensitiveComparisonsStop) {
  EXPECT_DEATH(StringCaseAware::lessThan({"a", true}, {"a", false}), "in StringCaseAware\\)");
  EXPECT_DEATH(StringCaseAware::equals({"a", false}, {"a", true}), "in StringCaseAware\\)");
  // Equal rules are not enough for equals: two case-sensitive operands stop it too.
  EXPECT_DEATH(StringCaseAware::equals({"a", true}, {"a", true}), "in StringCaseAware\\)");
}

}  // namespace
