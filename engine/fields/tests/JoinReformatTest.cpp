// Join output reformat lists: selections by the joined record's tag, and the largest joined
// record.
#include "engine/fields/JoinReformat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/tests/DefinitionsFixture.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/vhdefalloc.h"

namespace TALVANE_UNITY_ID {

// Checks what the join functions put into a JoinOutput (selections with a reformat each, or one
// plain item list), the largest joined record length, the search for layouts in a chain of inputs
// and the columns added to a database leg. The fixture holds the fields and short item lists that
// the output tests pass in through items_. After a call, the tests walk the resulting linked
// lists, with tags() turning a selection chain into vectors that one expectation can compare in
// order.
class JoinReformatTest : public DefinitionsTest {
 protected:
  // The tags of an output's selections, in order, and the item count of each.
  static std::vector<int> tags(const JoinOutput& output, std::vector<int>* counts = nullptr) {
    std::vector<int> found;
    for (const OutputSelection* s = output.first; s != nullptr; s = s->next) {
      // The casts are unchecked: a selection walked here must carry a NamedCondition whose right
      // value points to a 32-bit tag. A selection without a condition has to be left out of the
      // output passed in.
      const auto* condition = static_cast<const NamedCondition*>(s->condition);
      const auto* constant = condition->condition->rightValue;
      found.push_back(*static_cast<const int32_t*>(constant->node));
      if (counts != nullptr) {
        int n = 0;
        for (auto* i = static_cast<const LayoutItem*>(s->reformat); i != nullptr; i = i->next) ++n;
        counts->push_back(n);
      }
      // The walk stops at last even when its next is set, so a test that cares about the end of
      // the chain checks last->next itself.
      if (s == output.last) break;
    }
    return found;
  }
  FieldDefinition fields_[3]{};
  JoinFieldItem left_{&fields_[0], 1, 0, nullptr};
  JoinFieldItem right_{&fields_[1], 2, 1, nullptr};
  JoinFieldItem pairedSecond_{&fields_[1], 2, 0, nullptr};
  // Two chained items, so a paired selection counts 2 where a left or right one counts 1.
  JoinFieldItem paired_{&fields_[0], 1, 0, &pairedSecond_};
  JoinSideItems items_{&left_, &right_, &paired_};
};

TEST_F(JoinReformatTest, SelectionsByTheJoinedRecordsTag) {
  struct Case {
    const char* name;
    int32_t unpairedOnly;
    int32_t leftFields;
    int32_t rightFields;
    std::vector<int> tags;
    bool items;
  };
  // An output gets either selections or items here. Left and right counts of 3 and 0 give the tags
  // 3, 1, 2, the paired records first; an unpaired-only join with 4 and 4 has no tag 3, and with 4
  // and 6 it falls back to items.
  const Case cases[] = {
      {"paired output, a delimited left side", 0, 3, 0, {3, 1, 2}, false},
      {"paired output, no delimited side", 0, 0, 0, {}, true},
      {"unpaired only, legs alike", 1, 4, 4, {1, 2}, false},
      {"unpaired only, legs of 4 and 6 fields", 1, 4, 6, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JoinLeg left{nullptr, 1, 10, nullptr, c.leftFields};
    JoinLeg right{nullptr, 2, 10, nullptr, c.rightFields};
    JoinOutput output{};
    joinreformat_build_output(&output, c.unpairedOnly, &left, &right, &items_);
    EXPECT_EQ(tags(output), c.tags);
    EXPECT_EQ(output.items != nullptr, c.items);
  }
  // The left items of an unpaired-only join with legs that differ: one item, the left field.
  JoinLeg left{nullptr, 1, 10, nullptr, 4};
  JoinLeg right{nullptr, 2, 10, nullptr, 6};
  JoinOutput output{};
  joinreformat_build_output(&output, 1, &left, &right, &items_);
  ASSERT_NE(output.items, nullptr);
  EXPECT_EQ(output.items->next, nullptr);
  EXPECT_EQ(static_cast<ValueNode*>(output.items->itemValue->node)->target, &fields_[0]);
  EXPECT_EQ(output.items->itemWords[2], 2u);
}

TEST_F(JoinReformatTest, PlainSelectionsAreReplacedInPlace) {
  OutputSelection omit{};
  omit.action = kSelectOmit;
  OutputSelection plain{};
  plain.action = kSelectAll;
  omit.next = &plain;
  // The plain selection is also the last one, so replacing it has to move output.last as well as
  // omit.next.
  JoinOutput output{&omit, &plain, nullptr};
  joinreformat_rewrite_selections(&output, &items_);
  EXPECT_EQ(output.first, &omit);
  std::vector<int> counts;
  // The omit selection has no condition for tags() to read, so the copy starts behind it.
  const JoinOutput rest{omit.next, output.last, nullptr};
  // The tags come in the order 1, 2, 3 here, not 3, 1, 2 as in a newly built output.
  EXPECT_EQ(tags(rest, &counts), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(counts, (std::vector<int>{1, 1, 2}));
  EXPECT_EQ(output.last->next, nullptr);
}

TEST_F(JoinReformatTest, TheLargestJoinedRecordIsAtMost65535) {
  JoinLeg left{nullptr, 1, 40000, nullptr, 0};
  JoinLeg right{nullptr, 2, 30000, nullptr, 0};
  JoinContext join{&left, &right, nullptr, 0, 0};
  // 40000 + 30000 = 70000 is over the limit and is cut to 65535; with a right leg of 100 the sum
  // 40100 stands.
  EXPECT_EQ(join_max_record_length(&join), 65535);
  right.maximumLength = 100;
  EXPECT_EQ(join_max_record_length(&join), 40100);
  join.unpairedOnly = 1;
  left.delimitedFields = 2;
  right.delimitedFields = 2;
  // An unpaired record comes from one leg, so the longer leg counts, 40000, and not the sum.
  EXPECT_EQ(join_max_record_length(&join), 40000);
}

TEST_F(JoinReformatTest, AChainHasLayoutsWhenAnyOfItsFilesHasOne) {
  InputEntry* first = nullptr;
  InputEntry* second = nullptr;
  InputEntry* caller = nullptr;
  vh_new_file_input(&first, nullptr);
  vh_new_caller_input(&caller);
  vh_new_file_input(&second, nullptr);
  first->next = caller;
  caller->next = second;
  // The caller input sits between the two files, so the layout set on the second file below is
  // found only if the walk goes past it.
  EXPECT_FALSE(join_chain_has_layouts(first));
  auto* spec = static_cast<SourceSpecification*>(second->sourcePart);
  // The address of an int serves as the layout, so the search may test the pointer but must not
  // read through it.
  int layout = 0;
  static_cast<FileSourcePart*>(spec->specPart)->sourceLayout = &layout;
  EXPECT_TRUE(join_chain_has_layouts(first));
  EXPECT_FALSE(join_chain_has_layouts(nullptr));
}

// A database leg gets an item for every column its file entry does not name (by the field or by
// its name), after the items it has, in column order.
TEST_F(JoinReformatTest, ColumnsOfADatabaseLegNotNamedYetAreAppended) {
  FieldDefinition columns[4]{};
  const char* names[4] = {"ID", "NAME", "CITY", "ZIP"};
  FieldDefinition* list[4];
  for (int i = 0; i < 4; ++i) {
    columns[i].kind = 2;
    columns[i].name = CountedText{static_cast<int32_t>(std::strlen(names[i])),
                                  const_cast<char*>(names[i])};
    list[i] = &columns[i];
  }
  // The file entry names ID by its field and CITY by a copy of the same name.
  FieldDefinition cityCopy = columns[2];
  // The copy has another address than columns[2], so only a comparison of names can match CITY.
  JoinFieldItem city{&cityCopy, 3, 0, nullptr};
  JoinFieldItem id{&columns[0], 1, 0, &city};
  JoinFieldItem key{&fields_[2], 7, 1, nullptr};
  JoinLeg leg{nullptr, 1, 100, nullptr, 0, &key};
  join_add_database_columns(&leg, &id, list, 4);
  std::vector<FieldDefinition*> got;
  for (const JoinFieldItem* item = leg.items; item != nullptr; item = item->next)
    got.push_back(item->field);
  // The key item the leg already had stays in front; ID and CITY are skipped, which leaves NAME
  // and ZIP.
  EXPECT_EQ(got, (std::vector<FieldDefinition*>{&fields_[2], &columns[1], &columns[3]}));
}

}  // namespace TALVANE_UNITY_ID
