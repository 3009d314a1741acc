/*
 * Checks small helpers that group digits, compare names without regard to case, find the directory
 * part of a path and switch the process locale. The helpers are tested independently, mostly
 * through tables of input and expected result. The locale test changes state of the whole process
 * and puts the earlier setting back at the end.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "common/Generic/Utilities/LockedSetlocale.h"
#include "common/Generic/Utilities/NameComparison.h"
#include "common/Generic/Utilities/PathDirectory.h"
#include "common/Generic/Utilities/vhithsep.h"

namespace {

// Blank fill is not counted: seven digits and two commas report 9 in a buffer of 12. With a
// two-byte separator they take 7 + 2 * 2 = 11 bytes but still 9 characters, which is why both
// counts are returned.
TEST(ThousandsSeparatorTest, GroupsDigitsFromTheRightAndBlankFills) {
  struct Case {
    const char* digits;
    const char* separator;
    int outputSize;
    const char* expected;  // whole output buffer
    int bytes;
    int characters;
  } cases[] = {
      {"1234567", ",", 9, "1,234,567", 9, 9},
      {"1234567", ",", 12, "1,234,567   ", 9, 9},
      {"1234567", "\xc2\xa0", 11, "1\xc2\xa0" "234\xc2\xa0" "567", 11, 9},
      {"123", ".", 4, "123 ", 3, 3},
      {"1234", ".", 5, "1.234", 5, 5},
      {"123456", "'", 7, "123'456", 7, 7},
      {"1", ",", 1, "1", 1, 1},
  };
  for (const auto& c : cases) {
    char out[32];
    // The fill makes a write past the given output size visible in the byte checked below.
    memset(out, 'Z', sizeof out);
    int bytes = -1, characters = -1;
    int n = static_cast<int>(strlen(c.digits));
    vhithsep(c.digits, n, c.separator, static_cast<int>(strlen(c.separator)), out, c.outputSize,
             &bytes, &characters);
    EXPECT_EQ(std::string(out, c.outputSize), c.expected) << c.digits;
    EXPECT_EQ(out[c.outputSize], 'Z');
    EXPECT_EQ(bytes, c.bytes);
    EXPECT_EQ(characters, c.characters);
  }
}

// When the result does not fit, or there are no digits, both counts are set to 0 and the output is
// left as it was, without even blank fill.
TEST(ThousandsSeparatorTest, NothingFitsOrNothingToDo) {
  char out[8] = "keepme!";
  int bytes = -1, characters = -1;
  vhithsep("1234567", 7, ",", 1, out, 8, &bytes, &characters);  // needs 9
  EXPECT_EQ(bytes, 0);
  EXPECT_EQ(characters, 0);
  EXPECT_STREQ(out, "keepme!");
  vhithsep("", 0, ",", 1, out, 8, &bytes, &characters);
  EXPECT_EQ(bytes, 0);
  EXPECT_STREQ(out, "keepme!");
}

TEST(ThousandsSeparatorTest, OutputMayOverlapTheDigits) {
  char buffer[16] = "9876543210";
  int bytes, characters;
  // Ten digits grow to 13 bytes in place. Writing from the left would put the first separator over
  // the 8 before it was read.
  vhithsep(buffer, 10, ",", 1, buffer, 15, &bytes, &characters);
  EXPECT_EQ(std::string(buffer, 15), "9,876,543,210  ");
  EXPECT_EQ(bytes, 13);
}

TEST(ThousandsSeparatorTest, EmptySeparatorIsAnInternalError) {
  char out[8];
  int bytes, characters;
  EXPECT_DEATH(vhithsep("1234", 4, "", 0, out, 8, &bytes, &characters),
               "internal error has occurred \\(143 in .*vhithsep");
}

// The position is the 1-based place of the first difference, 3 for "abc" and "abd". When one text
// is the start of the other, or both are equal, it is the length of the shorter one.
TEST(NameComparisonTest, FoldsAsciiLettersOnly) {
  struct Case {
    const char* text;
    const char* name;
    int result;
    int position;
  } cases[] = {
      {"sort", "SORT", 0, 4},
      {"Sort", "sorted", -1, 4},
      {"SORTED", "sort", 1, 4},
      {"abc", "abd", -1, 3},
      {"b", "A", 1, 1},
      {"\xe4", "\xc4", 1, 1},   // non-ASCII bytes are not folded: 0xe4 > 0xc4 as signed
      {"\x80", "a", -1, 1},     // bytes >= 0x80 order before ASCII
      {"[", "a", 1, 1},          // '[' (0x5b) after folded 'A' (0x41)
      {"", "", 0, 0},
  };
  for (const auto& c : cases) {
    int position = -1;
    int r = compare_names_ignoring_case(c.text, static_cast<int>(strlen(c.text)), c.name,
                                        static_cast<int>(strlen(c.name)), &position);
    EXPECT_EQ(r, c.result) << c.text << " vs " << c.name;
    EXPECT_EQ(position, c.position) << c.text << " vs " << c.name;
  }
}

// The slash itself is counted, so "/a/b/c.txt" gives 5, and a path without a slash gives 0.
TEST(PathDirectoryTest, LengthUpToTheLastSlash) {
  struct Case {
    const char* path;
    int length;
  } cases[] = {{"/a/b/c.txt", 5}, {"c.txt", 0}, {"/", 1}, {"dir/", 4}, {"", 0}, {"a//b", 3}};
  for (const auto& c : cases) {
    EXPECT_EQ(path_directory_length(c.path), c.length) << c.path;
    EXPECT_EQ(path_directory_length_counted(c.path, static_cast<int>(strlen(c.path))), c.length);
  }
  EXPECT_EQ(path_directory_length_counted("ab/cd/ef", 4), 3);  // only the counted part is seen
}

TEST(LockedSetlocaleTest, ConcurrentSwitchesAllSucceed) {
  // A null name only queries. The result is copied because a later call may overwrite the returned
  // string.
  std::string before = locked_setlocale(LC_NUMERIC, nullptr);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([] {
      for (int i = 0; i < 200; ++i) {
        // A failed ASSERT returns from the lambda, so it ends the loop of this thread and not the
        // whole test.
        ASSERT_NE(locked_setlocale(LC_NUMERIC, "C"), nullptr);
        ASSERT_NE(locked_setlocale(LC_NUMERIC, nullptr), nullptr);
      }
    });
  }
  for (auto& t : threads) t.join();
  // An unknown name gives null and leaves the locale unchanged.
  EXPECT_EQ(locked_setlocale(LC_NUMERIC, "no_such_locale_xyz"), nullptr);
  EXPECT_STREQ(locked_setlocale(LC_NUMERIC, before.c_str()), before.c_str());
}

}  // namespace
