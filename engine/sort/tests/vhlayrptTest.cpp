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
