// Small task-control services: containment and pattern comparisons, the case-blind comparison
// and the accessors.
#include "engine/tasks/vhtcsvc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "common/Generic/Utilities/RegularExpression.h"
#include "engine/api/tests/CallHarness.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/TaskDefinition.h"

namespace {

TEST(TaskControlServices, ContainmentLooksAtEveryStartThatLeavesRoom) {
  // "def" is found only if the last possible start, 6 - 3 = 3, is tried. "aab" in "aaab" needs a
  // fresh try at start 1 after a partial match at 0. An empty pattern is contained; one longer
  // than the text is not.
  struct Case {
    const char* text;
    const char* pattern;
    int expected;
  } cases[] = {
      {"abcdef", "def", 1}, {"abcdef", "abc", 1}, {"abcdef", "cd", 1},  {"abcdef", "efg", 0},
      {"ab", "abc", 0},     {"aaab", "aab", 1},   {"abc", "", 1},       {"", "a", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vh_contains_bytes(c.text, static_cast<int32_t>(std::strlen(c.text)), c.pattern,
                                static_cast<int32_t>(std::strlen(c.pattern))),
              c.expected)
        << c.text << " / " << c.pattern;
  }
  // Bytes are compared as they are, a NUL included.
  const char withNul[] = {'x', '\0', 'y'};
  // The array has no terminator, so the explicit lengths alone bound the comparison; the match is
  // at start 1.
  const char nulY[] = {'\0', 'y'};
  EXPECT_EQ(vh_contains_bytes(withNul, 3, nulY, 2), 1);
}

TEST(TaskControlServices, PatternsMatchAnywhereInTheText) {
  RegularExpression digits("[0-9]+", 0);
  RegularExpression anchored("^ab$", 0);
  // An unclosed parenthesis is not a valid expression. Matching with it gives 0, even for a text
  // that is the same character.
  RegularExpression broken("(", 0);
  EXPECT_EQ(vh_match_pattern("abc123", 6, &digits), 1);
  EXPECT_EQ(vh_match_pattern("abcdef", 6, &digits), 0);
  EXPECT_EQ(vh_match_pattern("ab", 2, &anchored), 1);
  EXPECT_EQ(vh_match_pattern("abc", 2, &anchored), 1) << "only the given length is the text";
  EXPECT_EQ(vh_match_pattern("abc", 3, &anchored), 0);
  EXPECT_EQ(vh_match_pattern("(", 1, &broken), 0);
}

TEST(TaskControlServices, CaseBlindComparison) {
  // The result is exactly -1, 0 or 1. When one text is the start of the other, the shorter sorts
  // first: "ab" against "ABC" gives -1.
  struct Case {
    const char* a;
    const char* b;
    int expected;
  } cases[] = {
      {"Sort", "SORT", 0}, {"abc", "ABD", -1}, {"b", "A", 1},  {"ab", "ABC", -1},
      {"abc", "AB", 1},    {"", "", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vh_compare_nocase(c.a, static_cast<int32_t>(std::strlen(c.a)), c.b,
                                static_cast<int32_t>(std::strlen(c.b))),
              c.expected)
        << c.a << " / " << c.b;
  }
}

TEST(TaskControlServices, Accessors) {
  EXPECT_EQ(vh_get_product_code(), 13);
  // The sense is the reverse of what the name suggests: 0 means that the text holds binary digits
  // only, 1 that another character was found. An empty text gives 0.
  EXPECT_EQ(vh_is_binary_digits("0110", 4), 0);
  EXPECT_EQ(vh_is_binary_digits("0120", 4), 1);
  EXPECT_EQ(vh_is_binary_digits("", 0), 0);
  EXPECT_EQ(vhlocale_name_is_native("C"), 0);
  EXPECT_EQ(vhlocale_name_is_native("POSIX"), 0);
  EXPECT_EQ(vhlocale_name_is_native("de_DE.UTF-8"), 1);
  // The names are compared with case: "C" gives 0 but "c" gives 1.
  EXPECT_EQ(vhlocale_name_is_native("c"), 1);

  JoinSide sides[3]{};
  sides[0].next = &sides[1];
  sides[1].next = &sides[2];
  TaskDefinition task{};
  task.joinSides = &sides[0];
  task.taskType = 4;
  // The chain is counted only for task type 4. The same three sides give 0 under type 1, and a
  // null task gives 0 too.
  EXPECT_EQ(vh_join_side_count(&task), 3);
  task.taskType = 1;
  EXPECT_EQ(vh_join_side_count(&task), 0);
  EXPECT_EQ(vh_join_side_count(nullptr), 0);
}

TEST(TaskControlServices, MonitorsWaitLongerOffTheMasterThread) {
  int handle = 0;
  int onMaster = 0, onWorker = 0;
  callMapped(
      [&](StateRecord*) {
        onMaster = vh_monitor_wait_seconds();
        std::thread other([&] { onWorker = vh_monitor_wait_seconds(); });
        // The join comes before the call ends, so the worker's result is complete when it is
        // compared below.
        other.join();
      },
      StatePair{0, 7}, &handle);
  endAllInvocations();
  EXPECT_EQ(onMaster, 15);
  EXPECT_EQ(onWorker, 200);
}

}  // namespace
