// The summary field lists of the outputs: their order with and without summarising on output,
// the places of summary items, skipped items, and the fields that have no place to order by.
#include "engine/records/vhosumky.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "engine/api/tests/InvocationFixture.h"
#include "engine/tasks/vhsum.h"

namespace TALVANE_UNITY_ID {

class SummaryFieldLists : public InvocationTest {
 protected:
  // A field found by the delimited fields of its record, starting in field start (0-based).
  SummaryField* delimited(int32_t start) {
    SummaryField& f = fields_.emplace_back();
    f.variableField = 1;
    f.delimitedWords[0] = start;
    link(&f);
    return &f;
  }
  // A field at a fixed place: no delimited place.
  SummaryField* fixed(int32_t position) {
    SummaryField& f = fields_.emplace_back();
    f.position = position;
    link(&f);
    return &f;
  }
  void link(SummaryField* f) {
    *tail_ = f;
    tail_ = &f->next;
  }
  const SummaryOutputItem* items(std::vector<SummaryOutputItem> list) {
    std::vector<SummaryOutputItem>& kept = items_.emplace_back(std::move(list));
    for (size_t i = 0; i + 1 < kept.size(); ++i) kept[i].next = &kept[i + 1];
    return kept.empty() ? nullptr : kept.data();
  }
  // A list as "name@position" words, the names given to the fields by the map.
  std::string show(const vhosumky::SummaryFieldEntry* list) const {
    std::string text;
    for (const vhosumky::SummaryFieldEntry* e = list; e != nullptr; e = e->next) {
      if (!text.empty()) text += ' ';
      for (size_t i = 0; i < fields_.size(); ++i) {
        if (&fields_[i] == e->field) text += names_[i];
      }
      text += '@' + std::to_string(e->position);
    }
    return text;
  }
  void name(const std::string& names) { names_ = names; }

  std::deque<SummaryField> fields_;
  SummaryField* head_ = nullptr;
  SummaryField** tail_ = &head_;
  std::deque<std::vector<SummaryOutputItem>> items_;
  std::string names_;
};

bool leaveOutFixed(const SummaryField* f) { return vhosumky_kind(f) == 0; }

TEST_F(SummaryFieldLists, OrderedByPlaceUnlessSummarisedOnOutput) {
  // Fields a (field 4), b (field 1), c (fixed), d (field 2); the output side's twins A, B.
  SummaryField* a = delimited(4);
  SummaryField* b = delimited(1);
  fixed(10);
  SummaryField* d = delimited(2);
  SummaryField* outA = delimited(7);
  SummaryField* outB = delimited(0);
  name("abcdAB");
  // The set-up's own fields only: the output side's are reached through the items.
  outA->next = nullptr;
  d->next = nullptr;
  // A skipped item (no room), a plain item of 3 bytes, a summary item of a (8 bytes, value 5),
  // a plain item of 2 bytes, a summary item of b (6 bytes, value 6).
  const SummaryOutputItem* list =
      items({{kOutputItemSkipped, 40, 0, nullptr, nullptr, nullptr},
             {1, 3, 0, nullptr, nullptr, nullptr},
             {kOutputItemSummary, 8, 5, a, outA, nullptr},
             {1, 2, 0, nullptr, nullptr, nullptr},
             {kOutputItemSummary, 6, 6, b, outB, nullptr}});
  struct Case {
    uint32_t onOutput;
    bool withItems;
    bool exclude;
    const char* expected;
  };
  const Case cases[] = {
      // By place: b (1), d (2), a (4); the item entry of b leads and is dropped, a's stays in
      // front of a's own entry.
      {0, true, true, "b@-1 d@-1 a@6 a@-1"},
      {0, false, true, "b@-1 d@-1 a@-1"},
      // On output: made order, the output side's fields at the items' places (a at 3 + 8 - 5;
      // b at 13 + 6 - 6), then the set-up's fields; the fixed one goes with the exclusion only.
      {1, true, true, "A@6 B@13 a@-1 b@-1 d@-1"},
      {1, true, false, "A@6 B@13 a@-1 b@-1 c@-1 d@-1"},
      {1, false, false, "a@-1 b@-1 c@-1 d@-1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.expected));
    const SummaryListSetUp setUp{0, c.onOutput, head_, c.exclude ? leaveOutFixed : nullptr};
    const SummaryOutputItem* const lists[] = {list};
    vhosumky::SummaryFieldEntry** built = vhosumky_build(c.withItems ? lists : nullptr, 1, &setUp);
    EXPECT_EQ(show(built[0]), c.expected);
  }
}

TEST_F(SummaryFieldLists, OneListPerOutputWithItemListsOfTheirOwn) {
  SummaryField* a = delimited(3);
  SummaryField* b = delimited(5);
  name("ab");
  // Output 0 writes b after 4 bytes; output 1 writes a after a skipped item and 2 bytes; output
  // 2 has no items.
  const SummaryOutputItem* const lists[] = {
      items({{1, 4, 0, nullptr, nullptr, nullptr}, {kOutputItemSummary, 5, 5, b, b, nullptr}}),
      items({{kOutputItemSkipped, 9, 0, nullptr, nullptr, nullptr},
             {1, 2, 0, nullptr, nullptr, nullptr},
             {kOutputItemSummary, 4, 1, a, a, nullptr}}),
      nullptr};
  const SummaryListSetUp perOutput{1, 0, head_, nullptr};
  EXPECT_EQ(vhosumky_list_count(3, &perOutput), 3);
  vhosumky::SummaryFieldEntry** built = vhosumky_build(lists, 3, &perOutput);
  EXPECT_EQ(show(built[0]), "a@-1 b@4 b@-1");
  EXPECT_EQ(show(built[1]), "a@-1 b@-1");  // a's item entry (at 2 + 4 - 1 = 5) led: dropped
  EXPECT_EQ(show(built[2]), "a@-1 b@-1");
  // Without per-output item lists: one list, from the first output's items.
  const SummaryListSetUp single{0, 1, head_, nullptr};
  EXPECT_EQ(vhosumky_list_count(3, &single), 1);
  EXPECT_EQ(show(vhosumky_build(lists, 3, &single)[0]), "b@4 a@-1 b@-1");
}

TEST_F(SummaryFieldLists, OnlyFieldsFoundByDelimitedFieldsHaveAPlace) {
  SummaryField* f = delimited(6);
  EXPECT_EQ(vhosumky_kind(f), kSummaryKindDelimited);
  EXPECT_EQ(vhosumky_position(f), 6);
  SummaryField* table = delimited(0);
  table->tableEntry = 4;
  SummaryField* toEnd = delimited(0);
  toEnd->toRecordEnd = kRecordEndPositional;
  for (const SummaryField* other : {static_cast<const SummaryField*>(fixed(3)),
                                    static_cast<const SummaryField*>(table),
                                    static_cast<const SummaryField*>(toEnd)}) {
    EXPECT_EQ(vhosumky_kind(other), 0);
    EXPECT_DEATH(vhosumky_position(other), "VHOSUMKY");
  }
}

}  // namespace TALVANE_UNITY_ID
