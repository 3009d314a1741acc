/*
 * Checks which file names are valid, the form in which names are compared, and the shortening of
 * names to a byte limit. setOptions selects the rules for the calls after it, so one helper can
 * serve cases with different modes.
 */
#include "common/Generic/Utilities/FileNameValidationHelper.h"

#include <gtest/gtest.h>

#include "common/Generic/Utilities/tests/LocaleTestSupport.h"

namespace {

// Flags 3 refuse a blank at either end, flags 0 accept both. Mode 1 lets the colon through but
// still refuses the slash, the line break and NUL.
TEST(FileNameValidationHelperTest, StrictAndPlainRules) {
  struct Case {
    std::string name;
    int mode;  // 0 strict, 1 plain
    int flags;
    bool valid;
  } cases[] = {
      {"a b", 0, 3, true},  {" ab", 0, 3, false}, {"ab ", 0, 3, false}, {" ab ", 0, 0, true},
      {"a:b", 0, 3, false}, {"a|b", 0, 3, false}, {"a\tb", 0, 3, false}, {"a*b?", 0, 3, false},
      {"a:b", 1, 3, true},  {"a/b", 1, 3, false}, {"", 0, 3, true},      {"", 1, 3, true},
      {"a\nb", 1, 3, false}, {std::string("a\0b", 3), 1, 3, false},
  };
  FileNameValidationHelper helper;
  for (const auto& c : cases) {
    helper.setOptions(1, c.mode);
    EXPECT_EQ(helper.isValid(c.name, c.flags), c.valid) << "[" << c.name << "] mode " << c.mode;
  }
}

TEST(FileNameValidationHelperTest, ComparableNames) {
  FileNameValidationHelper helper;
  helper.setOptions(1, FileNameValidationHelper::getCheckMode(true));
  EXPECT_EQ(helper.toComparableName("Layout1"), "LAYOUT1");
  helper.setOptions(1, FileNameValidationHelper::getCheckMode(false));
  EXPECT_EQ(helper.toComparableName("Layout1"), "Layout1");
}

TEST(FileNameValidationHelperTest, MultibyteNamesByCharacter) {
  ScopedLocale locale("de_DE.UTF-8");
  if (!locale.ok()) GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
  FileNameValidationHelper helper;
  helper.setOptions(0, 0);
  EXPECT_TRUE(helper.isValid("K\xc3\xa4se", 3));
  // The length 6 is given because the NUL would otherwise end the text after three bytes.
  EXPECT_FALSE(helper.isValid(std::string("K\xc3\xa4\0se", 6), 3));
  EXPECT_FALSE(helper.isValid("K\xc3\xa4:se", 3));
  // Upper case is formed by character: the pair C3 A4 becomes C3 84.
  EXPECT_EQ(helper.toComparableName("k\xc3\xa4se"), "K\xc3\x84SE");
  // One one-byte and one two-byte character, then one more byte.
  std::string name = "a\xc3\xa4x";
  std::string cut = name;
  // The name has 4 bytes. A limit of 2 would split C3 A4, so the cut falls back to 1 byte; a limit
  // of 3 keeps the pair whole.
  helper.truncateName(cut, 2);
  EXPECT_EQ(cut, "a");
  cut = name;
  helper.truncateName(cut, 3);
  EXPECT_EQ(cut, "a\xc3\xa4");
}

}  // namespace
