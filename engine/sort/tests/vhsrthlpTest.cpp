// The sort core's small helpers: the loads a byte count spans, layout offsets with alignment and
// repetition, print items placed on a line, trimming of the trim class and the run's
// informational message with its job-log status.
#include "engine/sort/vhsrthlp.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/api/tests/CallHarness.h"
#include "engine/api/tests/MessageCapture.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhmsgctl.h"
#include "engine/sort/vhrsa.h"
#include "engine/sort/vhtrim.h"
#include "talvane/varn.h"

namespace {

TEST(SortHelpers, AreasAreCountedUntilTheBytesAreReachedAndOwnersMatchOnce) {
  // Four loads of 1000 + 8 x 100 = 1800 bytes; loads 0 and 2 belong to string a, load 1 to b.
  int a = 0;
  int b = 0;
  int c = 0;
  RecordStorageArea areas[4]{};
  void* owners[4] = {&a, &b, &a, nullptr};
  for (int i = 0; i < 4; ++i) {
    areas[i].recordBytes = 1000;
    areas[i].tableCapacity = 100;
    areas[i].stringDescriptor = owners[i];
    areas[i].next = i < 3 ? &areas[i + 1] : nullptr;
  }
  struct Case {
    int64_t bytes;
    int32_t areas;
    int64_t reach;
    int32_t matched;
  };
  const Case cases[] = {
      {0, 0, 0, 0},           // nothing wanted: no load walked
      {1, 1, 1800, 1},        // the first load reaches it
      {1800, 1, 1800, 1},     // exactly one load
      {1801, 2, 3600, 2},     // a and b
      {5000, 3, 5400, 2},     // the second load of a finds a already matched
      {1 << 30, 4, 7200, 2},  // the chain ends first
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.bytes);
    void* wanted[3] = {&a, &b, &c};
    int32_t count = -1;
    int64_t reach = -1;
    int32_t matched = -1;
    vh_count_areas_for_bytes(&areas[0], wanted, 3, k.bytes, &count, &reach, &matched);
    EXPECT_EQ(count, k.areas);
    EXPECT_EQ(reach, k.reach);
    EXPECT_EQ(matched, k.matched);
    EXPECT_EQ(wanted[2], &c) << "an owner of no load stays";
    EXPECT_EQ(wanted[0] == nullptr ? 1 : 0, k.areas >= 1 ? 1 : 0);
  }
}

LayoutOffsetNode leaf(int32_t length, int32_t alignment = 0, int32_t repeat = 0) {
  LayoutOffsetNode n{};
  n.length = length;
  n.alignment = alignment;
  n.repeatCount = repeat;
  return n;
}

void chain(std::vector<LayoutOffsetNode*> nodes) {
  for (size_t i = 0; i + 1 < nodes.size(); ++i) nodes[i]->nextSibling = nodes[i + 1];
}

TEST(SortHelpers, LayoutOffsetsPadAlignedLeavesAndRepeatGroups) {
  // 1 byte, then a group of (a 4-aligned int of 4, 2 bytes) repeated 3 times, then 1 byte.
  LayoutOffsetNode first = leaf(1);
  LayoutOffsetNode group{};
  LayoutOffsetNode number = leaf(4, 4);
  LayoutOffsetNode pair = leaf(2);
  LayoutOffsetNode last = leaf(1);
  group.firstChild = &number;
  group.repeatCount = 3;
  chain({&number, &pair});
  chain({&first, &group, &last});
  pair.marked = 1;
  vh_layout_offsets(&first);
  EXPECT_EQ(first.start, 1);
  // The padding of 3 in front of the int is not the group's: the group starts with the int.
  EXPECT_EQ(number.start, 5);
  EXPECT_EQ(group.start, 5);
  EXPECT_EQ(pair.start, 9);
  EXPECT_EQ(group.alignment, 4);
  // One occurrence is 6 bytes, padded to 8, three times.
  EXPECT_EQ(group.size, 24);
  EXPECT_EQ(last.start, 29);
  EXPECT_EQ(group.marked, 1);
  EXPECT_EQ(first.marked, 0);
}

TEST(SortHelpers, PaddingInsideAGroupCountsInItsSize) {
  // A group of (2 bytes, an 8-aligned 8 bytes) at position 1: the pad of 6 is inside the group.
  LayoutOffsetNode group{};
  LayoutOffsetNode head = leaf(2);
  LayoutOffsetNode wide = leaf(8, 8);
  group.firstChild = &head;
  chain({&head, &wide});
  vh_layout_offsets(&group);
  EXPECT_EQ(group.start, 1);
  EXPECT_EQ(wide.start, 9);
  EXPECT_EQ(group.size, 16);
  EXPECT_EQ(group.alignment, 8);
}

PrintLineItem item(int32_t width, int32_t column = 0) {
  PrintLineItem i{};
  i.width = width;
  i.column = column;
  return i;
}

TEST(SortHelpers, PrintItemsArePlacedWhileTheyFitTheWidth) {
  // Widths 5, 5 at column 12, a group of 2 x 4 holding an item at its column 2, then 10.
  PrintLineItem a = item(5);
  PrintLineItem b = item(5, 12);
  PrintLineItem g = item(4);
  PrintLineItem inner = item(2, 2);
  PrintLineItem c = item(10);
  g.repeatCount = 2;
  g.nested = &inner;
  a.next = &b;
  b.next = &g;
  g.next = &c;
  PrintLineItem* cursor = &a;
  // Columns 1-5, skip 6-11, 12-16, the group 17-24: 24 columns; the 10 wide item does not fit 30.
  EXPECT_EQ(vh_layout_print_items(&cursor, 1, 30), 25);
  EXPECT_EQ(cursor, &c);
  EXPECT_EQ(a.placedAt, 1);
  EXPECT_EQ(b.skip, 6);
  EXPECT_EQ(b.placedAt, 12);
  EXPECT_EQ(g.placedAt, 17);
  EXPECT_EQ(inner.placedAt, 22) << "the last repetition starts at 21, the item at its column 2";
  // The next line goes on from the cursor.
  EXPECT_EQ(vh_layout_print_items(&cursor, 1, 30), 11);
  EXPECT_EQ(cursor, nullptr);
  // A group that does not fit whole is not placed.
  cursor = &g;
  EXPECT_EQ(vh_layout_print_items(&cursor, 1, 7), 1);
  EXPECT_EQ(cursor, &g);
}

TEST(SortHelpers, TrimClassDropsBlanksAndTabsAndKeepsTheLastCharacterWhenAsked) {
  struct Case {
    std::string field;
    int keepLast;
    std::string expected;
    bool inPlace;
  };
  const Case cases[] = {
      {"ab \t ", 0, "ab", true},
      {"   ", 0, "", true},
      {"", 0, "", true},
      {"ab  ;", 1, "ab;", false},  // the kept ';' is moved up to the text
      {"ab;", 1, "ab;", true},     // nothing trimmed: the field itself
      {" \t;", 1, ";", false},
      {";", 1, ";", true},
      {"a b", 0, "a b", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    const auto* field = reinterpret_cast<const uint8_t*>(c.field.data());
    uint8_t work[16]{};
    const uint8_t* result = nullptr;
    int32_t length = -1;
    EXPECT_EQ(vh_trim_class(field, static_cast<int32_t>(c.field.size()), c.keepLast, work,
                            &result, &length),
              42);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(result), static_cast<size_t>(length)),
              c.expected);
    EXPECT_EQ(result == field, c.inPlace);
  }
}

TEST(SortHelpers, JobLogStatusFollowsTheRunModeRule) {
  struct Case {
    int runMode;
    int32_t code;
    int severity;
    int32_t expected;
  };
  const Case cases[] = {
      {5, -1, 0, 111}, {5, 1, 2, 1}, {5, 0, 1, 0}, {5, 7, 1, 0},
      {5, 0, 2, 100},  {5, 3, 4, 100}, {0, -1, 2, -1}, {1, 3, 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.runMode << " " << c.code << " " << c.severity);
    EXPECT_EQ(vh_info_status_code(c.runMode, c.code, c.severity), c.expected);
  }
}

TEST(SortHelpers, InfoMessageIsIssuedOnlyWhenStatisticsAreWanted) {
  const std::string log = "/tmp/tlv_srthlp_" + std::to_string(getpid()) + ".log";
  for (int wanted : {1, 0}) {
    SCOPED_TRACE(wanted);
    std::remove(log.c_str());
    const std::string text = "/INPROCEDURE 10 /OUTPROCEDURE /KEYS 1 CHARACTER 2";
    int handle = 0;
    ASSERT_EQ(varn_define_application(text.data(), static_cast<int>(text.size()), log.data(),
                                      static_cast<int>(log.size()), &handle),
              0);
    int attached = handle;
    vhinvocation_attach(&attached);
    vhmsgctl_set_statistics_wanted(wanted);
    // The run's end message with a chained second message, which the call takes either way.
    MessageRecord* extra = vhmsg_new_record(63, 1, 0);
    vh_issue_info_message(59, extra, 0);
    varn_end(&handle);
    std::vector<int> issued;
    for (int n : messageNumbersInLog(log))
      if (n == 59) issued.push_back(n);
    EXPECT_EQ(issued, wanted != 0 ? std::vector<int>{59} : std::vector<int>{});
  }
  std::remove(log.c_str());
  endAllInvocations();
}

}  // namespace
