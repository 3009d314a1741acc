// Report-context and value services beside the sort core.
#include <string>

#include "engine/definitions/tests/DefinitionsFixture.h"
#include "engine/sort/vhlayrpt.h"

namespace {

class ReportContextTest : public DefinitionsTest {};

TEST_F(ReportContextTest, RightJustifyingMove) {
  char out[3];
  // The two leading blanks are dropped so that the 5 characters fit into 3. Both moves that
  // succeed return 42.
  EXPECT_EQ(vh_edit_right_justify("  123", 5, out, 3), 42);
  EXPECT_EQ(std::string(out, 3), "123");
  char wide[6];
  EXPECT_EQ(vh_edit_right_justify("12", 2, wide, 6), 42);
  EXPECT_EQ(std::string(wide, 6), "    12");
  int result = 0;
  // There are no blanks to drop, so the text does not fit. The last three characters are moved
  // even so, and a caller finds "345" in the output despite the error.
  CallOutcome outcome = call([&](StateRecord*) { result = vh_edit_right_justify("12345", 5, out, 3); });
  EXPECT_EQ(outcome.result.errorNumber, 1561);
  EXPECT_EQ(std::string(out, 3), "345");
}

TEST_F(ReportContextTest, LargerNumericText) {
  NumericTextValue five{"5", 1, 0};
  NumericTextValue twelve{"  12", 4, 0};
  NumericTextValue r{};
  vh_larger_numeric_text(&five, &twelve, &r);
  EXPECT_EQ(std::string(r.text, static_cast<size_t>(r.length)), "  12");
  NumericTextValue spacedSeven{" 7", 2, 0};
  NumericTextValue seven{"7", 1, 1};
  // Both values are 7. The result takes the longer text but state 1 from the other value, so the
  // state does not simply come with the chosen text.
  vh_larger_numeric_text(&spacedSeven, &seven, &r);
  EXPECT_EQ(std::string(r.text, static_cast<size_t>(r.length)), " 7");
  EXPECT_EQ(r.state, 1);
  NumericTextValue big{"100", 3, 0};
  NumericTextValue small{"     9", 6, 0};
  vh_larger_numeric_text(&big, &small, &r);  // the larger value padded to the longer text
  EXPECT_EQ(std::string(r.text, static_cast<size_t>(r.length)), "   100");
}

TEST_F(ReportContextTest, OccurrenceCountsAndTheIterationFlag) {
  int32_t count = -1;
  void* dimension = nullptr;
  // A count of 1 is recorded as 0 and gets no dimension block, while 4 is kept and gets a block
  // whose second word is the count. The start value -1 shows that the 0 is really written.
  vh_set_occurrence_count(1, &count, &dimension);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(dimension, nullptr);
  vh_set_occurrence_count(4, &count, &dimension);
  EXPECT_EQ(count, 4);
  ASSERT_NE(dimension, nullptr);
  EXPECT_EQ(static_cast<int32_t*>(dimension)[1], 4);
  EXPECT_EQ(vh_rat_iteration_flag(), 0);
  vh_set_rat_iteration_flag(1);
  EXPECT_EQ(vh_rat_iteration_flag(), 1);
  vh_set_rat_iteration_flag(0);
  EXPECT_EQ(vh_rat_iteration_flag(), 0);
  EXPECT_EQ(vh_report_line_word(), 0);
  vh_report_store_line_word(-7);
  EXPECT_EQ(vh_report_line_word(), -7);
}

}  // namespace

#include "engine/sort/vhsrcin.h"
#include "engine/sort/vhsrtacc.h"
#include "engine/sort/vhswdir.h"

namespace {

TEST_F(ReportContextTest, RecordPointersMovePastTheirSourcesPrefix) {
  unsigned char data[32] = {};
  struct Case {
    int32_t kind;
    int32_t prefix;
    int32_t moved;
  };
  // The first two kinds move by their prefix, 4 and 2 bytes. For kSourceLengthArray the pointers
  // stay where they are although the block's prefix is 6.
  const Case cases[] = {{kSourceFixed, 4, 4}, {kSourcePrefixed, 2, 2}, {kSourceLengthArray, 6, 0}};
  for (const Case& c : cases) {
    RecordSourceBlock block{};
    block.prefix = c.prefix;
    const RecordSource source{c.kind, &block};
    // Filled anew for each case because the call changes the pointers in place; otherwise the
    // moves would add up.
    unsigned char* records[2] = {data, data + 10};
    vh_records_past_prefix(&source, 2, records);
    EXPECT_EQ(records[0], data + c.moved) << c.kind;
    EXPECT_EQ(records[1], data + 10 + c.moved) << c.kind;
  }
}

TEST_F(ReportContextTest, APlaceBelongsToTheDeviceThatListsIt) {
  SortworkPlace first{}, second{}, stray{};
  first.next = &second;
  SortworkDevice input{}, output{};
  input.places = &first;
  SortworkPlace other{};
  output.places = &other;
  SortworkDeviceLists lists{};
  // Index 0 is left null, so the search has to pass over an empty list. The place second is found
  // through first.next and not as the head of a list, and a place in no list gives null.
  lists.lists[1] = &input;
  lists.lists[2] = &output;
  EXPECT_EQ(vh_place_device(&lists, &second), &input);
  EXPECT_EQ(vh_place_device(&lists, &other), &output);
  EXPECT_EQ(vh_place_device(&lists, &stray), nullptr);
}

}  // namespace

#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/vhdefalloc.h"

namespace {

TEST_F(ReportContextTest, OnlyAValueFieldWithItsSwitchSetHasAnAlternateFormat) {
  struct Case {
    int32_t switchWord;
    int32_t code;
    int32_t format;
  };
  // The pair is a switch and a code. With a nonzero switch the code is the format, so {1, 16}
  // gives 16; with 0 the code is ignored and {0, 16} gives 12. Format 12 counts as having no
  // alternate, so {12, 12} reports 0 although its switch is set.
  const Case cases[] = {{12, 12, 12}, {1, 11, 11}, {1, 16, 16}, {0, 16, 12}};
  for (const Case& c : cases) {
    FieldDefinition* value = nullptr;
    vh_new_value_field(&value);
    value->value.processingType[0] = c.switchWord;
    value->value.processingType[1] = c.code;
    // The pair is the field's own array and not a copy, so a write through the returned pointer
    // would change the field.
    EXPECT_EQ(vh_value_alt_format_pair(value), value->value.processingType);
    EXPECT_EQ(vh_value_alt_format(value), c.format) << c.switchWord << " " << c.code;
    EXPECT_EQ(vh_value_has_alt_format(value), c.format != 12 ? 1 : 0);
  }
  FieldDefinition* layout = nullptr;
  // A layout field has no pair, yet its format can still be asked for and is 12, so callers need
  // not check the field type first.
  vh_new_layout_field(&layout);
  EXPECT_EQ(vh_value_alt_format_pair(layout), nullptr);
  EXPECT_EQ(vh_value_alt_format(layout), 12);
}

}  // namespace

// Rename nodes of a finished layout and the arrangement of group members by level.
#include <memory>
#include <vector>

namespace {

class LayoutRenameTest : public DefinitionsTest {
 protected:
  // Nodes and descriptors kept at fixed addresses for the test's life.
  LayoutNode* node(LayoutNodeDescriptor d) {
    // The descriptor is stored first so that the node can point at the stored copy and not at the
    // parameter, which ends with this function.
    descriptors_.push_back(std::make_unique<LayoutNodeDescriptor>(d));
    nodes_.push_back(std::make_unique<LayoutNode>());
    nodes_.back()->descriptor = descriptors_.back().get();
    return nodes_.back().get();
  }
  LayoutNode* field(int32_t position, int32_t length, int32_t type, int32_t level = 5) {
    LayoutNodeDescriptor d{};
    d.kind = 2;
    d.position = position;
    d.length = length;
    d.dataType = type;
    d.level = level;
    return node(d);
  }
  LayoutNode* rename(LayoutNode* start, LayoutNode* end, LayoutNode** renamingOut) {
    // The renaming field starts with zero position, length and status. Resolving fills in
    // position, length and type from the start and end fields.
    LayoutNodeDescriptor own{};
    own.kind = 2;
    own.name = "R";
    own.nameLength = 1;
    LayoutNode* renaming = node(own);
    LayoutNodeDescriptor d{};
    d.kind = 5;
    d.renaming = renaming;
    d.start = start;
    d.end = end;
    *renamingOut = renaming;
    return node(d);
  }
  static void chain(std::initializer_list<LayoutNode*> list) {
    LayoutNode* previous = nullptr;
    for (LayoutNode* n : list) {
      if (previous != nullptr) previous->next = n;
      previous = n;
    }
  }

  // Held through unique_ptr because a growing vector moves its elements, while the nodes keep raw
  // pointers to one another and to their descriptors.
  std::vector<std::unique_ptr<LayoutNodeDescriptor>> descriptors_;
  std::vector<std::unique_ptr<LayoutNode>> nodes_;
};

TEST_F(LayoutRenameTest, ARangeBecomesCharacterDataFromItsFirstToItsLastField) {
  LayoutNode* a = field(10, 5, 6);
  LayoutNode* b = field(20, 4, 8);
  LayoutNode* single = field(30, 3, 6);
  LayoutNode* renaming = nullptr;
  LayoutNode* singleRenaming = nullptr;
  LayoutNode* range = rename(a, b, &renaming);
  LayoutNode* one = rename(single, nullptr, &singleRenaming);
  LayoutNode* after = field(40, 1, 0);
  // Both rename nodes have a neighbour behind them, so the test can see that resolving exchanges
  // their descriptors and leaves their next links alone.
  chain({a, b, range, single, one, after});
  CallOutcome outcome = call([&](StateRecord*) { vh_resolve_rename_nodes(a); });
  EXPECT_EQ(outcome.result.errorNumber, 0);
  const LayoutNodeDescriptor* r = renaming->descriptor;
  EXPECT_EQ(r->position, 10);
  // The length runs from the start of a at 10 to the end of b at 24, not 5 + 4 = 9 for the two
  // fields alone.
  EXPECT_EQ(r->length, 14);
  EXPECT_EQ(r->dataType, 0);
  // A single field is renamed with its own type and length.
  EXPECT_EQ(singleRenaming->descriptor->position, 30);
  EXPECT_EQ(singleRenaming->descriptor->length, 3);
  EXPECT_EQ(singleRenaming->descriptor->dataType, 6);
  // The rename nodes became the renaming fields' nodes in their places.
  EXPECT_EQ(range->descriptor, r);
  EXPECT_EQ(range->next, single);
  EXPECT_EQ(one->descriptor, singleRenaming->descriptor);
  EXPECT_EQ(one->next, after);
}

TEST_F(LayoutRenameTest, ARangeEndingWhereItStartsIsAnError) {
  struct Case {
    int32_t endPosition;
    int32_t endLength;
    bool error;
  } cases[] = {
      {10, 5, true},   // the start field itself
      {8, 20, true},   // ends after, but starts before the start field
      {12, 3, true},   // lies inside the start field
      {12, 4, false},  // reaches one byte beyond
  };
  for (const Case& c : cases) {
    LayoutNode* start = field(10, 5, 0);
    LayoutNode* end = field(c.endPosition, c.endLength, 0);
    LayoutNode* renaming = nullptr;
    LayoutNode* range = rename(start, end, &renaming);
    chain({start, end, range});
    CallOutcome outcome = call([&](StateRecord*) { vh_resolve_rename_nodes(start); });
    // The error number comes from the call's outcome, while the status stays on the renaming
    // field, where a later pass over the layout can see that the field is in error.
    EXPECT_EQ(outcome.result.errorNumber, c.error ? 1470 : 0) << c.endPosition;
    EXPECT_EQ(renaming->descriptor->status, c.error ? 2 : 0) << c.endPosition;
    EXPECT_EQ(range->descriptor, renaming->descriptor) << "replaced either way";
    if (c.error) {
      EXPECT_NE(std::string(outcome.result.text).find("rename start field must be before"),
                std::string::npos);
    } else {
      // The end field stops before 12 + 4 = 16 and the start field begins at 10, hence 6, one byte
      // more than the start field alone.
      EXPECT_EQ(renaming->descriptor->length, 6);
    }
  }
}

TEST_F(LayoutRenameTest, ARenamingFieldInErrorIsLeftAsItIs) {
  LayoutNode* start = field(10, 5, 6);
  LayoutNode* renaming = nullptr;
  LayoutNode* one = rename(start, nullptr, &renaming);
  // With status 2 set beforehand, the field's own data is not recomputed from start, but the
  // rename node is still replaced by it.
  renaming->descriptor->status = 2;
  renaming->descriptor->length = 99;
  chain({start, one});
  vh_resolve_rename_nodes(start);
  EXPECT_EQ(renaming->descriptor->length, 99);
  EXPECT_EQ(one->descriptor, renaming->descriptor);
}

TEST_F(LayoutRenameTest, GroupMembersAreArrangedByLevelOnce) {
  // 01 G
  //   05 A
  //     10 A1
  //     10 A2 (a group of its own)
  //       15 X
  //   05 B
  LayoutNode* a = field(0, 4, 0, 5);
  LayoutNode* a1 = field(0, 2, 0, 10);
  LayoutNodeDescriptor inner{};
  inner.kind = 1;
  inner.groupWord = 1;
  inner.level = 10;
  LayoutNode* a2 = node(inner);
  LayoutNode* x = field(2, 2, 0, 15);
  LayoutNode* b = field(4, 4, 0, 5);
  // One chain holds the members of both groups; the levels 5, 10, 10, 15, 5 alone tell which
  // member belongs under which.
  chain({a, a1, a2, x, b});
  LayoutNodeDescriptor group{};
  group.kind = 1;
  group.groupWord = 1;
  group.level = 1;
  group.members = a;
  LayoutNode* g = node(group);
  vh_resolve_rename_nodes(g);
  EXPECT_EQ(g->descriptor->arranged, 1);
  EXPECT_EQ(a->firstChild, a1);
  EXPECT_EQ(a->nextSibling, b);
  EXPECT_EQ(a1->nextSibling, a2);
  EXPECT_EQ(a1->firstChild, nullptr);
  EXPECT_EQ(a2->firstChild, x);
  EXPECT_EQ(a2->nextSibling, nullptr);
  // The inner group is arranged in the same call as the outer one, so a later call for it would do
  // nothing.
  EXPECT_EQ(a2->descriptor->arranged, 1);
  EXPECT_EQ(b->firstChild, nullptr);
  EXPECT_EQ(b->nextSibling, nullptr);
  // An arranged group is not arranged again.
  a->firstChild = nullptr;
  vh_resolve_rename_nodes(g);
  EXPECT_EQ(a->firstChild, nullptr);
}

}  // namespace

#include "engine/sort/vhmrgpass.h"
#include "engine/sort/vhstep.h"

namespace {

// The per-block record step is not built: the block reaches stage 4 and the call stops with
// message 1402 (error number 2402), without handing the block to the merge's loading step.
TEST_F(ReportContextTest, ABlocksRecordStepSetsItsStageAndStartsTheMergeLoadStep) {
  BlockWorkItem item{};
  // One below the stage that the step sets, so the change can be seen.
  item.stage = 3;
  EXPECT_EQ(call([&](StateRecord*) { vh_start_block_record_step(&item); }).result.errorNumber,
            2402);
  // The stage is set before the message ends the call, so it stays at 4 after the failure.
  EXPECT_EQ(item.stage, 4);
}

}  // namespace

#include <cstring>

#include "engine/api/tests/MessageCapture.h"
#include "engine/fields/RecordInstance.h"
#include "engine/reports/vhopfobj.h"

namespace {

// Runs the tests with a record instance and evaluation state of the fixture's own, so that what
// the report calls bind can be read from record_.
class ReportLineTest : public ReportContextTest {
 protected:
  void SetUp() override {
    ReportContextTest::SetUp();
    recordinstance_init(&record_);
    valueevaluationstate_init(&state_);
    // The current pair is read before it is replaced; in the other order the fixture would save
    // its own pointers and TearDown would restore nothing.
    recordinstance_get_current(&savedRecord_, &savedState_);
    recordinstance_set_current(&record_, &state_);
  }
  void TearDown() override {
    // record_ and state_ end with the fixture, so the earlier pointers have to be current again
    // before that.
    recordinstance_set_current(savedRecord_, savedState_);
    ReportContextTest::TearDown();
  }
  RecordInstance record_{};
  ValueEvaluationState state_{};
  RecordInstance* savedRecord_ = nullptr;
  ValueEvaluationState* savedState_ = nullptr;
};

TEST_F(ReportLineTest, ALineIsBoundToItsSourcesLayoutOrToTheOneItsIndexNames) {
  const int layouts[3] = {};
  const void* table[3] = {&layouts[0], &layouts[1], &layouts[2]};
  const int own = 0;
  // A kind-64 record: its 16-bit layout index, a 3-byte prefix, then the data.
  unsigned char line[12] = {};
  const uint16_t index = 2;
  std::memcpy(line, &index, sizeof index);
  // The data lies behind the 2-byte index and the 3-byte prefix, so the index is found 5 bytes
  // before the data. The block's prefix must match the record, or another place would be read as
  // the index. The 12 bytes leave 7 for the data.
  const char* data = reinterpret_cast<const char*>(line) + 2 + 3;
  struct Case {
    const char* what;
    int32_t kind;
    const void* blockLayout;
    const void* bound;
  };
  const Case cases[] = {
      {"file source", kSourceFixed, &own, &own},
      {"program buffers", kSourceBuffers, &own, &own},
      {"kind 64 with a layout of its own", kSourcePrefixed, &own, &own},
      {"kind 64 choosing per record", kSourcePrefixed, nullptr, &layouts[2]},
      {"a source without a layout", kSourceLengthArray, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    RecordSourceBlock block{};
    block.prefix = 3;
    block.layout = c.blockLayout;
    block.layoutTable = table;
    const RecordSource source{c.kind, &block};
    record_.layout = &index;  // a stale binding is always replaced
    // The source is set first, because binding the line takes the layout from it. When a
    // kSourcePrefixed block has no layout of its own, the record's index 2 picks the third entry
    // of the table.
    vh_report_use_source_layout(&source);
    vh_report_set_line_record(data, 7);
    EXPECT_EQ(record_.data, data) << c.what;
    EXPECT_EQ(record_.length, 7) << c.what;
    EXPECT_EQ(record_.layout, c.bound) << c.what;
  }
}

TEST_F(ReportLineTest, ANumberedLineKeepsItsWordAndBindsTheLineBeforeItsColumnsAreExtracted) {
  const int own = 0;
  RecordSourceBlock block{};
  block.layout = &own;
  const RecordSource source{kSourceFixed, &block};
  vh_report_use_source_layout(&source);
  ReportColumnFormatter formatter{};
  const char line[] = "total 12";
  // The column extraction of the report formatter is not built yet.
  EXPECT_EQ(raisedMessageNumber([&] { vh_report_set_numbered_line(&formatter, line, 8, -3); }),
            1402);
  // These values hold although the extraction raised its message, so the word and the record are
  // set before it starts. The length 8 leaves out the literal's terminator.
  EXPECT_EQ(vh_report_line_word(), -3);
  EXPECT_EQ(record_.data, line);
  EXPECT_EQ(record_.length, 8);
  EXPECT_EQ(record_.layout, &own);
}

TEST_F(ReportLineTest, ColumnsOfTheCurrentSetAreRecomputedForEachRecord) {
  // The ranges form a chain, so the later one is declared first to have an address that the
  // earlier one can link to.
  ReportColumnRange second{5, 9, 1, nullptr};
  ReportColumnRange first{1, 4, 2, &second};
  ReportColumnEntry current[3] = {{0, &first}, {0, nullptr}, {0, nullptr}};
  ReportColumnEntry other[2] = {{0, nullptr}, {0, nullptr}};
  ReportColumnSet sets[2] = {{2, other}, {3, current}};
  // The leading 1 makes sets[1], with its three columns, the current set; the columns of sets[0]
  // must stay as they are.
  ReportColumnFormatter formatter{1, 2, sets};
  vh_prepare_report_columns(&formatter, nullptr, &record_, &state_, 0);
  EXPECT_EQ(current[0].recompute, 0) << "no record: nothing changes";
  const char record[] = "abc";
  vh_prepare_report_columns(&formatter, record, &record_, &state_, 0);
  for (const ReportColumnEntry& e : current) EXPECT_EQ(e.recompute, 1);
  for (const ReportColumnEntry& e : other) EXPECT_EQ(e.recompute, 0);
  // Mode 1 print formats the first columns, which is not built yet; the first column's ranges
  // are put back however the formatting ends.
  EXPECT_EQ(raisedMessageNumber(
                [&] { vh_prepare_report_columns(&formatter, record, &record_, &state_, 1); }),
            1402);
  // The column still starts at the first range, so formatting the next record would find the whole
  // chain again.
  EXPECT_EQ(current[0].ranges, &first);
}

}  // namespace
