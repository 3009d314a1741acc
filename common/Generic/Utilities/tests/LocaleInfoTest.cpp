/*
 * Checks how locale settings are taken from the environment and turned into category names and
 * formatting conventions. ScopedLocaleEnvironment first gives a test a known set of variables,
 * then a LocaleInfo is built from them, and the test reads the outcome through getCategoryInfo or
 * getConventions. localeProgram supplies expected values from outside the tested code. A
 * LocaleInfo made without arguments leaves the process locale as it was, while Scope::Process
 * changes it, so that case runs in a forked child.
 */
#include "common/Generic/Utilities/LocaleInfo.h"

#include <gtest/gtest.h>
#include <locale.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/Generic/Utilities/LocaleCategoryInfo.h"
#include "common/Generic/Utilities/LockedSetlocale.h"
#include "common/Generic/Utilities/tests/LocaleTestSupport.h"

namespace {

// LC_MESSAGES has no entry in kCategories but is cleared and restored with the rest.
const char* const kVariables[] = {"LC_ALL", "LC_COLLATE", "LC_CTYPE", "LC_MONETARY", "LC_NUMERIC", "LC_TIME",
                                  "LC_MESSAGES", "LANG"};
using Env = std::map<std::string, std::string>;
// The order matters: a position here selects the expected entry in the case table and agrees with
// getCategoryIndex.
const char* const kCategories[] = {"LC_ALL", "LC_COLLATE", "LC_CTYPE", "LC_MONETARY", "LC_NUMERIC", "LC_TIME"};

// Clears the locale variables for one test, sets the given ones, restores all afterwards.
class ScopedLocaleEnvironment {
 public:
  explicit ScopedLocaleEnvironment(const std::map<std::string, std::string>& values) {
    for (const char* v : kVariables) {
      const char* old = getenv(v);
      // The value is copied before unsetenv, as the pointer from getenv may not survive it;
      // nullopt remembers that the variable was unset.
      saved_[v] = old ? std::optional<std::string>(old) : std::nullopt;
      unsetenv(v);
    }
    for (const auto& [name, value] : values) setenv(name.c_str(), value.c_str(), 1);
  }
  ~ScopedLocaleEnvironment() {
    for (const auto& [name, value] : saved_) {
      if (value) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

// Turns null into text, so that a missing name can be compared and printed; a std::string must not
// be built from null.
std::string orNull(const char* s) { return s ? s : "(null)"; }

// The `locale` program's value of a keyword under a locale: the independent answer.
std::vector<std::string> localeProgram(const char* localeName, const char* keyword) {
  // LC_ALL in front of the command overrides the variables the test has set, so the program
  // answers for localeName.
  std::string out = commandOutput(std::string("LC_ALL=") + localeName + " locale " + keyword);
  if (!out.empty() && out.back() == '\n') out.pop_back();
  std::vector<std::string> items;
  // Splits at semicolons and keeps empty items: "a;;b" gives a, an empty item and b. Even empty
  // output gives one empty item, so callers may read item 0.
  size_t start = 0;
  for (size_t semi; (semi = out.find(';', start)) != std::string::npos; start = semi + 1)
    items.push_back(out.substr(start, semi - start));
  items.push_back(out.substr(start));
  return items;
}

// A refused name does not hand the choice on to LANG: with LANG German and LC_NUMERIC unknown,
// that category becomes C and keeps the refused name and its variable. An empty LC_ALL still hides
// LANG and gives C. The LC_ALL entry does not reflect the single categories, so LC_TIME set alone
// leaves it at C.
TEST(LocaleInfoTest, CategoriesFollowLcAllThenTheirOwnVariableThenLang) {
  const std::string de = "de_DE.UTF-8";
  const std::string latin = "de_DE.ISO-8859-1";
  struct Expected {
    std::string effective;
    std::string requested;  // "(null)" when nothing was refused
    std::string variable;
  };
  struct Case {
    const char* title;
    std::map<std::string, std::string> environment;
    Expected categories[6];  // in index order
  } cases[] = {
      {"LANG only",
       {{"LANG", de}},
       {{de, "(null)", "(null)"}, {de, "(null)", "(null)"}, {de, "(null)", "(null)"},
        {de, "(null)", "(null)"}, {de, "(null)", "(null)"}, {de, "(null)", "(null)"}}},
      {"nothing set",
       {},
       {{"C", "(null)", "(null)"}, {"C", "(null)", "(null)"}, {"C", "(null)", "(null)"},
        {"C", "(null)", "(null)"}, {"C", "(null)", "(null)"}, {"C", "(null)", "(null)"}}},
      {"LC_ALL empty wins over LANG",
       {{"LC_ALL", ""}, {"LANG", de}},
       {{"C", "(null)", "(null)"}, {"C", "(null)", "(null)"}, {"C", "(null)", "(null)"},
        {"C", "(null)", "(null)"}, {"C", "(null)", "(null)"}, {"C", "(null)", "(null)"}}},
      {"LC_NUMERIC not installed",
       {{"LANG", de}, {"LC_NUMERIC", "xx_YY.nowhere"}},
       {{de, "(null)", "(null)"}, {de, "(null)", "(null)"}, {de, "(null)", "(null)"},
        {de, "(null)", "(null)"}, {"C", "xx_YY.nowhere", "LC_NUMERIC"}, {de, "(null)", "(null)"}}},
      {"LC_ALL wins over a category variable",
       {{"LC_ALL", latin}, {"LC_TIME", de}, {"LANG", "C"}},
       {{latin, "(null)", "(null)"}, {latin, "(null)", "(null)"}, {latin, "(null)", "(null)"},
        {latin, "(null)", "(null)"}, {latin, "(null)", "(null)"}, {latin, "(null)", "(null)"}}},
      {"LC_ALL refused everywhere",
       {{"LC_ALL", "bogus"}, {"LANG", de}},
       {{"C", "bogus", "LC_ALL"}, {"C", "bogus", "LC_ALL"}, {"C", "bogus", "LC_ALL"},
        {"C", "bogus", "LC_ALL"}, {"C", "bogus", "LC_ALL"}, {"C", "bogus", "LC_ALL"}}},
      {"one category variable, no LANG",
       {{"LC_TIME", de}, {"LC_CTYPE", ""}},
       {{"C", "(null)", "(null)"}, {"C", "(null)", "(null)"}, {"C", "(null)", "(null)"},
        {"C", "(null)", "(null)"}, {"C", "(null)", "(null)"}, {de, "(null)", "(null)"}}},
      {"LANG refused",
       {{"LANG", "bogus.UTF-8"}, {"LC_COLLATE", de}},
       {{"C", "bogus.UTF-8", "LANG"}, {de, "(null)", "(null)"}, {"C", "bogus.UTF-8", "LANG"},
        {"C", "bogus.UTF-8", "LANG"}, {"C", "bogus.UTF-8", "LANG"}, {"C", "bogus.UTF-8", "LANG"}}},
  };
  for (const auto& c : cases) {
    ScopedLocaleEnvironment environment(c.environment);
    LocaleInfo info;
    for (int i = 0; i < 6; ++i) {
      const LocaleCategoryInfo& got = LocaleInfo::getCategoryInfo(&info, kCategories[i]);
      EXPECT_EQ(got.getEffectiveName(), c.categories[i].effective) << c.title << " " << kCategories[i];
      EXPECT_EQ(orNull(got.getRequestedName()), c.categories[i].requested) << c.title << " " << kCategories[i];
      EXPECT_EQ(orNull(got.getVariableName()), c.categories[i].variable) << c.title << " " << kCategories[i];
    }
  }
}

TEST(LocaleInfoTest, ConventionsOfTheCLocale) {
  // With the variables cleared, the result does not depend on the settings of the machine that
  // runs the test.
  ScopedLocaleEnvironment environment(Env{});
  LocaleInfo info;
  const LocaleConventions& k = info.getConventions();
  EXPECT_STREQ(k.decimalPoint, ".");
  EXPECT_EQ(k.decimalPointLength, 1);
  EXPECT_STREQ(k.thousandsSeparator, "");
  EXPECT_EQ(k.thousandsSeparatorLength, 0);
  EXPECT_STREQ(k.currencySymbol, "");
  ASSERT_EQ(k.dayNamesPresent, 1);
  EXPECT_STREQ(k.dayNames[0], "Sunday");
  EXPECT_STREQ(k.dayAbbreviations[0], "Sun");
  EXPECT_STREQ(k.dayNames[6], "Saturday");
  EXPECT_EQ(k.longestDayName, 9);  // Wednesday
  EXPECT_EQ(k.longestDayAbbreviation, 3);
  ASSERT_EQ(k.monthNamesPresent, 1);
  EXPECT_STREQ(k.monthNames[0], "January");
  EXPECT_STREQ(k.monthAbbreviations[0], "Jan");
  EXPECT_STREQ(k.monthNames[11], "December");
  EXPECT_EQ(k.longestMonthName, 9);  // September
  ASSERT_EQ(k.amPmPresent, 1);
  EXPECT_STREQ(k.am, "AM");
  EXPECT_STREQ(k.pm, "PM");
  EXPECT_STREQ(k.dottedAm, "A.M.");
  EXPECT_STREQ(k.dottedPm, "P.M.");
  EXPECT_EQ(k.longestAmPm, 2);
  EXPECT_EQ(k.longestDottedAmPm, 4);
  EXPECT_FALSE(locale_month_abbreviations_have_period(&k));
  EXPECT_FALSE(locale_day_abbreviations_have_period(&k));
}

TEST(LocaleInfoTest, ConventionsAgreeWithTheLocaleProgram) {
  for (const char* name : {"de_DE.UTF-8", "de_DE.ISO-8859-1", "C.UTF-8"}) {
    ScopedLocaleEnvironment environment(Env{{"LANG", name}});
    LocaleInfo info;
    const LocaleConventions& k = info.getConventions();
    EXPECT_EQ(k.decimalPoint, localeProgram(name, "decimal_point")[0]) << name;
    EXPECT_EQ(k.currencySymbol, localeProgram(name, "currency_symbol")[0]) << name;
    // A first item of -1, nothing or 0 means that digits are not grouped; the separator is then
    // expected to be empty even if the locale defines one.
    const auto grouping = localeProgram(name, "grouping");
    const bool groups = grouping[0] != "-1" && grouping[0] != "" && grouping[0] != "0";
    EXPECT_EQ(k.thousandsSeparator, groups ? localeProgram(name, "thousands_sep")[0] : "") << name;
    const auto mon = localeProgram(name, "mon"), abmon = localeProgram(name, "abmon");
    const auto day = localeProgram(name, "day"), abday = localeProgram(name, "abday");
    // The loops below index up to 11 and 6, so a wrong count must end the test here.
    ASSERT_EQ(mon.size(), 12u);
    ASSERT_EQ(day.size(), 7u);
    for (int i = 0; i < 12; ++i) {
      EXPECT_EQ(k.monthNames[i], mon[i]) << name;
      EXPECT_EQ(k.monthAbbreviations[i], abmon[i]) << name;
      // The length depends on the encoding: März takes 5 bytes in UTF-8 but 4 in ISO 8859-1.
      EXPECT_EQ(k.monthNameLengths[i], static_cast<int>(mon[i].size()));
    }
    for (int i = 0; i < 7; ++i) {
      EXPECT_EQ(k.dayNames[i], day[i]) << name;
      EXPECT_EQ(k.dayAbbreviations[i], abday[i]) << name;
    }
    const auto amPm = localeProgram(name, "am_pm");
    EXPECT_EQ(k.am, amPm[0]) << name;
    // If the program prints a single item, pm is expected to be empty.
    EXPECT_EQ(k.pm, amPm.size() > 1 ? amPm[1] : "") << name;
  }
}

TEST(LocaleInfoTest, GermanNamesAndSymbols) {
  ScopedLocaleEnvironment environment(Env{{"LANG", "de_DE.UTF-8"}});
  LocaleInfo info;
  const LocaleConventions& k = info.getConventions();
  EXPECT_STREQ(k.decimalPoint, ",");
  EXPECT_STREQ(k.thousandsSeparator, ".");
  EXPECT_STREQ(k.monthNames[2], "M\xc3\xa4rz");
  EXPECT_EQ(k.monthNameLengths[2], 5);  // bytes, not characters
  EXPECT_STREQ(k.dayNames[0], "Sonntag");
  EXPECT_EQ(k.longestMonthName, 9);  // September
  // The locale has no AM/PM strings: present, but empty, and so are the dotted forms.
  EXPECT_EQ(k.amPmPresent, 1);
  EXPECT_STREQ(k.dottedAm, "");
  EXPECT_EQ(k.longestDottedAmPm, 0);
}

TEST(LocaleInfoTest, APrivateInstanceLeavesTheProcessLocaleAlone) {
  // Copied, because a later setlocale call may overwrite the string that an earlier one returned.
  const std::string before = locked_setlocale(LC_ALL, nullptr);
  {
    ScopedLocaleEnvironment environment(Env{{"LANG", "de_DE.UTF-8"}});
    LocaleInfo info;
    EXPECT_STREQ(LocaleInfo::getCategoryInfo(&info, "LC_NUMERIC").getEffectiveName(), "de_DE.UTF-8");
  }
  EXPECT_EQ(std::string(locked_setlocale(LC_ALL, nullptr)), before);
}

TEST(LocaleInfoTest, AProcessInstanceSetsTheProcessLocale) {
  // The change of the process locale ends with the child, so the other tests keep theirs. Flushing
  // first keeps buffered output from being duplicated by the fork.
  fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    ScopedLocaleEnvironment environment(Env{{"LANG", "de_DE.UTF-8"}, {"LC_NUMERIC", "xx_YY.nowhere"}});
    LocaleInfo info(LocaleInfo::Scope::Process);
    // The unknown LC_NUMERIC falls back to C while LC_CTYPE and LC_TIME are German, so a period as
    // decimal point and German month names must hold side by side.
    const bool ok = strcmp(setlocale(LC_CTYPE, nullptr), "de_DE.UTF-8") == 0 &&
                    strcmp(setlocale(LC_TIME, nullptr), "de_DE.UTF-8") == 0 &&
                    strcmp(setlocale(LC_NUMERIC, nullptr), "C") == 0 &&
                    strcmp(LocaleInfo::getCategoryInfo(&info, "LC_NUMERIC").getRequestedName(), "xx_YY.nowhere") == 0 &&
                    strcmp(info.getConventions().decimalPoint, ".") == 0 &&
                    strcmp(info.getConventions().monthNames[2], "M\xc3\xa4rz") == 0;
    // A failed expectation in the child would not reach the parent's test result, so the outcome
    // travels as the exit status.
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Names are matched exactly, including case: lc_time gives -1, as do LANG and LC_MESSAGES, which
// are not among the six categories.
TEST(LocaleInfoTest, CategoryIndexAndItsContract) {
  struct Case {
    const char* name;
    int index;
  } cases[] = {{"LC_ALL", 0}, {"LC_COLLATE", 1}, {"LC_CTYPE", 2}, {"LC_MONETARY", 3},
               {"LC_NUMERIC", 4}, {"LC_TIME", 5}, {"LANG", -1}, {"lc_time", -1}, {"LC_MESSAGES", -1}};
  for (const auto& c : cases) {
    EXPECT_EQ(LocaleInfo::getCategoryIndex(c.name), c.index) << c.name;
    EXPECT_EQ(locale_category_index(c.name), c.index) << c.name;
  }
  EXPECT_DEATH(LocaleInfo::getCategoryIndex(nullptr), "in LocaleInfo\\)");
  EXPECT_DEATH(LocaleInfo::getCategoryInfo(nullptr, "LC_ALL"), "in LocaleInfo\\)");
  LocaleInfo info;
  // getCategoryIndex may answer -1 for an unknown name, but getCategoryInfo has no entry to return
  // for it and stops.
  EXPECT_DEATH(LocaleInfo::getCategoryInfo(&info, "LANG"), "in LocaleInfo\\)");
}

TEST(LocaleInfoTest, AbbreviationPeriodsAreFoundByTheLastByte) {
  // Zeroed, so entries not filled in have null text and length 0 and must not count as ending in a
  // period.
  LocaleConventions k{};
  char jan[] = "janv.", feb[] = "f\xc3\xa9vr", sun[] = "dim.", mon[] = "lun";
  k.monthAbbreviations[0] = feb;
  k.monthAbbreviationLengths[0] = 5;
  EXPECT_FALSE(locale_month_abbreviations_have_period(&k));
  // Index 11 is the last month, so the search has to reach the end of the table.
  k.monthAbbreviations[11] = jan;
  k.monthAbbreviationLengths[11] = 5;
  EXPECT_TRUE(locale_month_abbreviations_have_period(&k));
  // With length 4 the last byte looked at is the v of "janv.", not the period.
  k.monthAbbreviationLengths[11] = 4;  // the stored length decides
  EXPECT_FALSE(locale_month_abbreviations_have_period(&k));
  k.dayAbbreviations[1] = mon;
  k.dayAbbreviationLengths[1] = 3;
  EXPECT_FALSE(locale_day_abbreviations_have_period(&k));
  k.dayAbbreviations[0] = sun;
  k.dayAbbreviationLengths[0] = 4;
  EXPECT_TRUE(locale_day_abbreviations_have_period(&k));
}

// uselocale changes the locale of the calling thread alone, and isSingleByte follows it: true
// under C, false under C.UTF-8.
TEST(LocaleInfoTest, SingleByteFollowsTheCallingThreadsLocale) {
  locale_t utf8 = newlocale(LC_ALL_MASK, "C.UTF-8", nullptr);
  locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
  ASSERT_NE(utf8, nullptr);
  locale_t previous = uselocale(c);
  EXPECT_TRUE(LocaleInfo::isSingleByte());
  uselocale(utf8);
  EXPECT_FALSE(LocaleInfo::isSingleByte());
  // The old locale goes back in before the two are freed, because a locale object must not be
  // freed while a thread uses it.
  uselocale(previous);
  freelocale(utf8);
  freelocale(c);
}

}  // namespace
