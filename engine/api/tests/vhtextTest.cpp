/*
 * Checks the counted-text calls, the tick and run-time conversions and the version text. The text
 * cases run on the invocation fixture and compare exactly the counted bytes, since a counted text
 * carries its length beside its data pointer. The time and version cases hand over a record or
 * buffer, which the call under test fills in.
 */
#include "engine/api/vhtext.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/api/tests/InvocationFixture.h"
#include "engine/api/vhtime.h"
#include "engine/api/vhversion.h"

namespace {

using CountedTexts = InvocationTest;

std::string str(const CountedText* t) { return std::string(t->data, t->length); }

TEST_F(CountedTexts, AppendAndPrependJoinInANewBufferAndIgnoreEmptyTexts) {
  struct Case {
    const char* text;
    const char* other;
    bool append;
    const char* expected;
  };
  const Case cases[] = {
      {"abc", "de", true, "abcde"}, {"abc", "de", false, "deabc"},
      {"abc", "", true, "abc"},     {"", "xy", true, "xy"},
  };
  for (const Case& c : cases) {
    CountedText* text = vhtext_from_cstring(c.text);
    CountedText* other = vhtext_wrap_cstring(c.other);
    // The address is kept because an empty addition must leave the buffer itself alone, not just
    // its content.
    char* before = text->data;
    if (c.append)
      vhtext_append(text, other);
    else
      vhtext_prepend(text, other);
    EXPECT_EQ(str(text), c.expected);
    if (*c.other == '\0') {
      EXPECT_EQ(text->data, before) << "an empty text changes nothing";
    }
  }
}

TEST_F(CountedTexts, EqualityComparesTheCountedBytesUpToANul) {
  struct Case {
    const char* a;
    int aLength;
    const char* b;
    int bLength;
    int equal;
  };
  // In the third pair the count of 3 ends at the NUL, so the differing x and y play no part; in
  // the second, a NUL meets an x within the count and the texts differ.
  const Case cases[] = {
      {"abc", 3, "abc", 3, 1}, {"ab\0", 3, "abx", 3, 0}, {"ab\0x", 3, "ab\0y", 3, 1},
      {"abc", 3, "abd", 3, 0}, {"abc", 3, "abcd", 4, 0}, {"", 0, "", 0, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(vhtext_equals(vhtext_wrap(c.a, c.aLength), vhtext_wrap(c.b, c.bLength)), c.equal);
  EXPECT_EQ(vhtext_is_empty(nullptr), 1);
  EXPECT_EQ(vhtext_is_empty(vhtext_wrap("", 0)), 1);
}

TEST_F(CountedTexts, CopiesArePrivateAndNulTerminatedWhereAsked) {
  char source[] = "hello";
  CountedText* copy = vhtext_copy(source, 5);
  CountedText* wrap = vhtext_wrap(source, 5);
  // Changing the source after both calls tells them apart: the wrap shares these bytes, the copy
  // does not.
  source[0] = 'J';
  EXPECT_EQ(str(copy), "hello");
  EXPECT_EQ(str(wrap), "Jello");
  char* c = vhtext_to_cstring("abcdef", 3);
  EXPECT_STREQ(c, "abc");
  EXPECT_STREQ(vhtext_dup_cstring("xyz"), "xyz");
  EXPECT_EQ(vhtext_length_of(nullptr), 0);
  CountedText target{};
  vhtext_clone_into(copy, &target);
  EXPECT_NE(target.data, copy->data);
  EXPECT_EQ(str(&target), "hello");
  CountedText none{0, nullptr};
  vhtext_clone_into(&none, &target);
  EXPECT_EQ(target.data, nullptr);
}

TEST(TickConversions, SplitAndConvertAtTheSystemsTickRate) {
  const std::int64_t tck = vh_clock_ticks();
  ASSERT_GT(tck, 0);
  EXPECT_EQ(vh_ticks_to_ms(2 * tck + tck / 2), 2500);
  EXPECT_EQ(vh_ticks_to_ms(0), 0);
  // 1 hour, 1 minute and 12 hundredths of a second.
  HoursRecord r{};
  // At 100 ticks a second this is 366012 ticks: 366000 make the hour and the minute, and 12 are
  // left over.
  vh_split_ticks(3660 * tck + 12 * tck / 100, &r);
  EXPECT_EQ(r.hours, 1);
  EXPECT_EQ(r.minutes, 1);
  EXPECT_EQ(r.seconds, 0);
  EXPECT_EQ(r.hundredths, 12);
}

using RunTimes = InvocationTest;

TEST_F(RunTimes, TimeSinceStartGrowsFromTheStartStamp) {
  vh_stamp_run_start();
  TimeRecord first{}, second{};
  vhtime_since_start(&first);
  // Volatile keeps the compiler from dropping the loop, which is there to use up processor time.
  volatile double x = 0;
  for (int i = 0; i < 2000000; ++i) x = x + i;
  vhtime_since_start(&second);
  EXPECT_GE(first.elapsed, 0);
  EXPECT_GE(second.elapsed, first.elapsed);
  EXPECT_GE(second.cpu, first.cpu);
  EXPECT_EQ(second.unused[0] + second.unused[1] + second.unused[2], 0);
}

TEST(VersionText, IsTheReleasePaddedToFifteen) {
  char buffer[32];
  // The fill shows a missing terminator: "6.3" and 12 blanks make 15 characters, and the string
  // comparison needs a NUL right after them.
  std::memset(buffer, 'x', sizeof buffer);
  int length = 0;
  vhversion_text(buffer, &length);
  EXPECT_EQ(length, 15);
  EXPECT_STREQ(buffer, "6.3            ");
}

}  // namespace
