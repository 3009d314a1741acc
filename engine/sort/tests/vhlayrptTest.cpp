// Report-context and value services beside the sort core.
#include <string>

#include "engine/definitions/tests/DefinitionsFixture.h"
#include "engine/sort/vhlayrpt.h"

namespace {

class ReportContextTest : public DefinitionsTest {};

TEST_F(ReportContextTest, RightJustifyingMove) {
  char out[3];
  EXPECT_EQ(vh_edit_right_justify("  123", 5, out, 3), 42);
  EXPECT_EQ(std::string(out, 3), "123");
  char wide[6];
  EXPECT_EQ(vh_edit_right_justify("12", 2, wide, 6), 42);
  EXPECT_EQ(std::string(wide, 6), "    12");
  int result = 0;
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
  const Case cases[] = {{kSourceFixed, 4, 4}, {kSourcePrefixed, 2, 2}, {kSourceLengthArray, 6, 0}};
  for (const Case& c : cases) {
    RecordSourceBlock block{};
    block.prefix = c.prefix;
    const RecordSource source{c.kind, &block};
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
  const Case cases[] = {{12, 12, 12}, {1, 11, 11}, {1, 16, 16}, {0, 16, 12}};
  for (const Case& c : cases) {
    FieldDefinition* value = nullptr;
    vh_new_value_field(&value);
    value->value.processingType[0] = c.switchWord;
    value->value.processingType[1] = c.code;
    EXPECT_EQ(vh_value_alt_format_pair(value), value->value.processingType);
    EXPECT_EQ(vh_value_alt_format(value), c.format) << c.switchWord << " " << c.code;
    EXPECT_EQ(vh_value_has_alt_format(value), c.format != 12 ? 1 : 0);
  }
  FieldDefinition* layout = nullptr;
  vh_new_layout_field(&layout);
  EXPECT_EQ(vh_value_alt_format_pair(layout), nullptr);
  EXPECT_EQ(vh_value_alt_format(layout), 12);
}

}  // namespace
