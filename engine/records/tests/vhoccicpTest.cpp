#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/conversions/vhexpodo.h"
#include "engine/conversions/vhvalsvc2.h"
#include "engine/definitions/tests/CheckMessages.h"
#include "engine/definitions/tests/RecordConditionFixture.h"
#include "engine/definitions/vhoutdsc.h"
#include "engine/fields/RecordInstance.h"
#include "engine/records/tests/OccurrenceLayouts.h"
#include "engine/records/vhoccicp.h"
#include "engine/records/vhrfm1in.h"

namespace {

using Bytes = std::string;

// Runs body; when it raises, answers the raised message's number and inserts ("2169 0 3 4 7":
// numbers, and texts as they are), else "".
std::string raisedWithInserts(const std::function<void()>& body) {
  ErrorFrame frame{};
  std::string said;
  vherrframe_guard(
      frame, [](ErrorFrame*, int*) { return kFrameJump; }, nullptr, body,
      [&] {
        const MessageRecord* m = vhmsg_first_pending();
        if (m != nullptr) {
          said = std::to_string(m->number);
          for (int32_t i = 0; i < m->insertCount; ++i) {
            const MessageInsert& insert = m->inserts[i];
            said += " ";
            said += insert.type == kInsertText
                        ? Bytes(static_cast<const char*>(insert.pointer),
                                static_cast<size_t>(insert.length))
                        : std::to_string(insert.value);
          }
        }
        vhmsg_discard_pending();
      });
  return said;
}

// The layouts of the table, each told with the copybook it stands for.
//
//   K PIC X(3). N PIC 9. G OCCURS 0 TO 3 DEPENDING ON N: A PIC 9(2), C PIC X. T PIC X(2).
void plainGroup(OccurrenceLayout& l) {
  l.field(3, "   ");
  const int32_t n = l.count(1);
  l.group(0, 3, n, [](OccurrenceLayout& o) { o.field(2, "00").field(1, " "); });
  l.field(2, "  ");
}

//   K PIC X. N PIC 9. M PIC 9. G OCCURS 0 TO 2 DEPENDING ON N: A PIC X,
//     H OCCURS 0 TO 2 DEPENDING ON M: B PIC X(2). T PIC X.
void nestedGroups(OccurrenceLayout& l) {
  l.field(1, " ");
  const int32_t n = l.count(1);
  const int32_t m = l.count(1);
  l.group(0, 2, n, [m](OccurrenceLayout& o) {
    o.field(1, "-");
    o.group(0, 2, m, [](OccurrenceLayout& h) { h.field(2, ".."); });
  });
  l.field(1, " ");
}

//   K PIC X(2). N PIC 9. G OCCURS 1 TO 4 DEPENDING ON N: D PIC 9(3).  (the record's end)
void groupAtTheEnd(OccurrenceLayout& l) {
  l.field(2, "  ");
  const int32_t n = l.count(1);
  l.group(1, 4, n, [](OccurrenceLayout& o) { o.field(3, "000"); });
}

//   K PIC X. M PIC 9. F OCCURS 2 TIMES: A PIC X, H OCCURS 0 TO 2 DEPENDING ON M: B PIC X.
void fixedGroupHoldingACountedOne(OccurrenceLayout& l) {
  l.field(1, " ");
  const int32_t m = l.count(1);
  l.group(2, 2, -1, [m](OccurrenceLayout& o) {
    o.field(1, "-");
    o.group(0, 2, m, [](OccurrenceLayout& h) { h.field(1, "."); });
  });
}

//   K PIC X. N PIC 9. G OCCURS 0 TO 2 DEPENDING ON N: A (2 bytes, no fill value). T PIC X.
void groupWithoutFillValues(OccurrenceLayout& l) {
  l.field(1, " ");
  const int32_t n = l.count(1);
  l.group(0, 2, n, [](OccurrenceLayout& o) { o.bare(2); });
  l.field(1, " ");
}

//   K, N, G OCCURS 0 TO 3 DEPENDING ON N: A (fill 0), C (no fill value). T.  Delimited.
void delimitedGroup(OccurrenceLayout& l) {
  l.field(0, "");
  const int32_t n = l.count(0);
  l.group(0, 3, n, [](OccurrenceLayout& o) { o.field(0, "0").bare(0); });
  l.field(0, "");
}

//   K, N, G OCCURS 1 TO 3 DEPENDING ON N: A (fill 0).  Delimited, the group ends the record.
void delimitedGroupAtTheEnd(OccurrenceLayout& l) {
  l.field(0, "");
  const int32_t n = l.count(0);
  l.group(1, 3, n, [](OccurrenceLayout& o) { o.field(0, "0"); });
}

//   K, N, G OCCURS 0 TO 2 DEPENDING ON N: A (fill 0). T.  Delimited.
void delimitedShort(OccurrenceLayout& l) {
  l.field(0, "");
  const int32_t n = l.count(0);
  l.group(0, 2, n, [](OccurrenceLayout& o) { o.field(0, "0"); });
  l.field(0, "");
}

class Expansion : public CheckMessagesTest {
 protected:
  void TearDown() override {
    vh_set_alt_zoned_settings(nullptr);
    CheckMessagesTest::TearDown();
  }

  // The record converted by the layout: its bytes and vhexpodo's answer.
  static std::pair<Bytes, int> expand(OccurrenceMap* map, const Bytes& in, int32_t fixed = 0,
                                      int32_t limit = 4096) {
    ExpansionLayout layout{fixed, map};
    ExpansionLayoutSet set{&layout, 1};
    std::vector<char> buffer(static_cast<size_t>(vh_field_conversion_capacity(&set, limit)));
    RecordInstance record{};
    record.data = in.data();
    record.length = static_cast<int32_t>(in.size());
    record.counters[2] = 1;
    int32_t out = -1;
    const int answer = vhexpodo(nullptr, &set, nullptr, &record, nullptr, buffer.data(),
                                static_cast<int32_t>(buffer.size()), limit, &out);
    EXPECT_EQ(out, record.length);
    return {Bytes(record.data, static_cast<size_t>(record.length)), answer};
  }
};

TEST_F(Expansion, RecordsTakeTheLargestCountsWithMissingOccurrencesFilled) {
  struct Case {
    const char* name;
    void (*layout)(OccurrenceLayout&);
    const char* separator;
    Bytes in;
    Bytes expanded;
    int complete;
  };
  const Case cases[] = {
      {"two of three", plainGroup, "", "abc2" "11a" "22b" "TT",
       "abc2" "11a" "22b" "00 " "TT", 1},
      {"none", plainGroup, "", "abc0TT", "abc0" "00 " "00 " "00 " "TT", 1},
      {"all", plainGroup, "", "abc3" "11a" "22b" "33c" "TT", "abc3" "11a" "22b" "33c" "TT", 1},
      // Bytes behind the layout are not the record's.
      {"longer", plainGroup, "", "abc1" "11a" "TT" "rest", "abc1" "11a" "00 " "00 " "TT", 1},
      // The record ends in an occurrence it counts: kept as it is.
      {"ends in an occurrence", plainGroup, "", "abc2" "11a" "2", "abc2" "11a" "2", 0},
      {"ends before the tail", plainGroup, "", "abc1" "11a" "T", "abc1" "11a" "00 " "00 " "T", 0},
      {"nested, outer full", nestedGroups, "", "k21" "a11" "b22" "T",
       "k21" "a11.." "b22.." "T", 1},
      // An occurrence the record lacks is filled with every inner occurrence.
      {"nested, inner none", nestedGroups, "", "k10" "a" "T", "k10" "a...." "-...." "T", 1},
      {"nested, none", nestedGroups, "", "k02T", "k02" "-...." "-...." "T", 1},
      // A field without a fill value still takes its bytes: zero bytes.
      {"no fill values", groupWithoutFillValues, "", "k1abT", Bytes("k1ab\0\0T", 7), 1},
      {"group at the end", groupAtTheEnd, "", "ab2" "111" "222", "ab2" "111" "222" "000000", 1},
      {"group at the end, full", groupAtTheEnd, "", "ab4" "111222333444",
       "ab4" "111222333444", 1},
      {"fixed group around a counted one", fixedGroupHoldingACountedOne, "", "k1" "ax" "by",
       "k1" "ax." "by.", 1},
      {"fixed group, inner none", fixedGroupHoldingACountedOne, "", "k0" "a" "b", "k0" "a.." "b..",
       1},
      {"delimited", delimitedGroup, ",", "k,1,a,c,t", "k,1,a,c,0,,0,,t", 1},
      {"delimited, none", delimitedGroup, ",", "k,0,t", "k,0,0,,0,,0,,t", 1},
      {"delimited, empty last field", delimitedGroup, ",", "k,3,a,b,c,d,e,f,", "k,3,a,b,c,d,e,f,",
       1},
      // The last field present gets a separator behind it before the filled occurrences.
      {"delimited, group at the end", delimitedGroupAtTheEnd, ",", "k,1,a", "k,1,a,0,0", 1},
      {"delimited, two-byte separator", delimitedGroupAtTheEnd, "||", "k||2||a||b",
       "k||2||a||b||0", 1},
      {"delimited, fields behind the layout", delimitedGroupAtTheEnd, ",", "k,3,a,b,c,x,y",
       "k,3,a,b,c", 1},
      {"delimited, ends in the group", delimitedShort, ",", "k,2,a", "k,2,a", 0},
      {"delimited, ends before the tail", delimitedShort, ",", "k,1,a", "k,1,a,0", 0},
  };
  for (const Case& c : cases) {
    OccurrenceLayout layout(c.separator);
    c.layout(layout);
    const auto [got, answer] = expand(layout.map(), c.in);
    EXPECT_EQ(got, c.expanded) << c.name;
    EXPECT_EQ(answer, c.complete) << c.name;
  }
}

TEST_F(Expansion, RecordIsCutToTheLengthLimitFirst) {
  OccurrenceLayout layout;
  plainGroup(layout);
  // The limit leaves the record one byte of its tail.
  const auto [got, answer] = expand(layout.map(), "abc1" "11a" "TT", 0, 8);
  EXPECT_EQ(got, "abc1" "11a" "00 " "00 " "T");
  EXPECT_EQ(answer, 0);
}

TEST_F(Expansion, FillsKeepTheGapsInFrontOfFieldsByTheirPositions) {
  // G OCCURS 0 TO 2 DEPENDING ON N: A PIC X(2) one byte after the occurrence's start.
  OccurrenceLayout layout;
  layout.field(1, " ");
  const int32_t n = layout.count(1);
  layout.group(0, 2, n, [](OccurrenceLayout& o) { o.field(2, "ZZ", 1); });
  OccurrenceMap* map = layout.map();
  EXPECT_EQ(expand(map, Bytes("k1") + "-ab").first, Bytes("k1-ab") + Bytes("\0ZZ", 3));
  // By their fixed lengths (alternate-zoned mode), the fill value starts the field.
  int settings = 0;
  vh_set_alt_zoned_settings(&settings);
  EXPECT_EQ(expand(map, Bytes("k1") + "-ab").first, Bytes("k1-ab") + Bytes("ZZ\0", 3));
}

TEST_F(Expansion, CountOutsideItsLimitsStopsTheRun) {
  struct Case {
    void (*layout)(OccurrenceLayout&);
    const char* separator;
    Bytes in;
    const char* said;  // the smallest and largest count, the count's text, the record
  };
  const Case cases[] = {
      {plainGroup, "", "abc4" "11a22b33c44d" "TT", "2169 0 3 4 1"},
      {groupAtTheEnd, "", "ab0", "2169 1 4 0 1"},
      {delimitedGroup, ",", "k,12,a,c,t", "2169 0 3 12 1"},
      {delimitedGroup, ",", "k,x,t", "2169 0 3 x 1"},  // no number: outside every limit
  };
  for (const Case& c : cases) {
    OccurrenceLayout layout(c.separator);
    c.layout(layout);
    OccurrenceMap* map = layout.map();
    EXPECT_EQ(raisedWithInserts([&] { expand(map, c.in); }), c.said) << c.in;
  }
}

TEST_F(Expansion, LayoutsWithoutGroupsAreCutToTheirFixedLength) {
  struct Case {
    Bytes in;
    bool altZoned;
    Bytes out;
    int answer;
  };
  const Case cases[] = {
      {"abcdefg", false, "abcde", 1},
      {"abcde", false, "abcde", 1},
      {"abc", false, "abc", 0},
      {"abcdefg", true, "abcdefg", 1},
      {"abc", true, "abc", 1},
  };
  int settings = 0;
  for (const Case& c : cases) {
    vh_set_alt_zoned_settings(c.altZoned ? &settings : nullptr);
    ExpansionLayout layout{5, nullptr};
    ExpansionLayoutSet set{&layout, 1};
    RecordInstance record{};
    record.data = c.in.data();
    record.length = static_cast<int32_t>(c.in.size());
    int32_t out = -1;
    EXPECT_EQ(vhexpodo(nullptr, &set, nullptr, &record, nullptr, nullptr, 0, 4096, &out),
              c.answer)
        << c.in;
    EXPECT_EQ(Bytes(record.data, static_cast<size_t>(out)), c.out) << c.in;
    EXPECT_EQ(record.data, c.in.data());  // not copied
  }
}

// ---- the layout a condition chooses ----

class LayoutChoice : public RecordConditionTest {
 protected:
  void SetUp() override {
    ValueSetupTest::SetUp();
    useRecords(6);
  }
};

TEST_F(LayoutChoice, TheLeafAConditionReachesChoosesTheLayout) {
  // First byte 'a': a layout of 4 bytes; 'b': the counted group's; any other: the first.
  FieldDefinition* first = field(1, 1);
  DerivedFieldRequest second{compare(first, 1, text("b")), nullptr, 0, 0, nullptr};
  DerivedFieldRequest one{compare(first, 1, text("a")), nullptr, 0, 0, &second};
  ChainedDescriptor* chain = nullptr;
  int32_t slots = 0;
  int32_t flag = 0;
  ASSERT_EQ(inCall([&] { chain = vh_build_derived_chain(context_, &one, &slots, &flag); }), 0);
  ASSERT_NE(chain, nullptr);
  ProcessingDescriptor* leaves[2] = {};
  for (int i = 0; i < 2; ++i) {
    const Bytes probe = i == 0 ? "a" : "b";
    RecordInstance r{};
    r.data = probe.data();
    r.length = 1;
    vhcond_select_leaf(&r, nullptr, chain->binding, &leaves[i]);
  }
  ASSERT_NE(leaves[0], leaves[1]);
  OccurrenceLayout counted;
  plainGroup(counted);
  ExpansionLayout layouts[2] = {{4, nullptr}, {0, counted.map()}};
  ExpansionLayoutSet set{layouts, 2};
  ExpansionLayoutSelection selection{chain->binding, leaves, 2};
  std::vector<char> buffer(static_cast<size_t>(vh_field_conversion_capacity(&set, 4096)));
  struct Case {
    Bytes in;
    Bytes out;
  };
  const Case cases[] = {
      {"abc1" "11a" "TT", "abc1"},
      {"bbc1" "11a" "TT", "bbc1" "11a" "00 " "00 " "TT"},
      {"cbc1" "11a" "TT", "cbc1"},
  };
  for (const Case& c : cases) {
    RecordInstance record{};
    record.data = c.in.data();
    record.length = static_cast<int32_t>(c.in.size());
    int32_t out = 0;
    vhexpodo(&selection, &set, nullptr, &record, nullptr, buffer.data(),
             static_cast<int32_t>(buffer.size()), 4096, &out);
    EXPECT_EQ(Bytes(record.data, static_cast<size_t>(out)), c.out) << c.in;
  }
}

// ---- the marking walk ----

class Marking : public CheckMessagesTest {
 protected:
  // The present flags of the map's plain fields, as '1' and '0'; *result the walk's answer.
  static std::string marks(OccurrenceLayout& layout, const Bytes& in, int32_t* result) {
    OccurrenceMap* map = layout.map();
    RecordInstance record{};
    record.data = in.data();
    record.length = static_cast<int32_t>(in.size());
    OccurrenceContext context;
    vh_occurrence_context_init(&context, map, 1);
    const OccurrenceMarking m =
        vhodo_mark_absent(&record, &context, 0, map->separator != nullptr ? INT32_MAX : 4096, 1,
                          {map->fields, map->fields + map->fieldCount});
    *result = m.result;
    std::string flags;
    for (const OccurrenceField& f : layout.fields()) {
      if (f.group == nullptr) flags += f.present != 0 ? '1' : '0';
    }
    return flags;
  }
};

TEST_F(Marking, FieldsOfMissingOccurrencesAndBeyondTheRecordAreAbsent) {
  struct Case {
    void (*layout)(OccurrenceLayout&);
    const char* separator;
    Bytes in;
    // K N, then each occurrence's fields, then the tail.
    const char* present;
    int result;
  };
  const Case cases[] = {
      {plainGroup, "", "abc2" "11a" "22b" "TT", "11" "11" "11" "00" "1", 1},
      {plainGroup, "", "abc0TT", "11" "00" "00" "00" "1", 1},
      {plainGroup, "", "abc1" "11a", "11" "11" "00" "00" "0", 1},
      {plainGroup, "", "abc3" "11a" "2", "11" "11" "00" "00" "0", 1},
      // K N M, G1: A B B, G2: A B B, T.
      {nestedGroups, "", "k21" "a11" "b22" "T", "111" "110" "110" "1", 1},
      {nestedGroups, "", "k10" "a" "T", "111" "100" "000" "1", 1},
      // The record ends before the count that the group needs.
      {plainGroup, "", "abc", "10" "00" "00" "00" "0", -1},
      {delimitedGroup, ",", "k,1,a,c,t", "11" "11" "00" "00" "1", 1},
      {delimitedGroup, ",", "k,2,a,c", "11" "11" "00" "00" "0", 1},
  };
  for (const Case& c : cases) {
    OccurrenceLayout layout(c.separator);
    c.layout(layout);
    int32_t result = 0;
    EXPECT_EQ(marks(layout, c.in, &result), c.present) << c.in;
    EXPECT_EQ(result, c.result) << c.in;
  }
}

TEST_F(Marking, CountOutsideItsLimitsStopsTheRun) {
  OccurrenceLayout layout;
  plainGroup(layout);
  int32_t result = 0;
  EXPECT_EQ(raisedBy([&] { marks(layout, "abc9TT", &result); }), 2169);
}

}  // namespace
