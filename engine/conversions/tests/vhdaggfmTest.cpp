// Result attributes of aggregates: digit capacities, default precision and the accumulator
// each aggregation function chooses.
#include <vector>

#include "engine/conversions/vhdaggfm.h"
#include "engine/definitions/tests/ValueSetupFixture.h"

namespace {

// Checks how the result of an aggregate is sized. vhdgtcnt gives the decimal digits that a type
// and length can hold, vhdefprc splits a width into integer and fraction digits, and vhdaggfm
// chooses the accumulator's type, length and digit count from the source, the function and the
// requested result. The expected accumulators are wide enough to take the source's digits, with
// extra room for averages.
class AggregateFormatTest : public ValueSetupTest {};

TEST_F(AggregateFormatTest, DigitCapacityFollowsTypeAndLength) {
  struct Case {
    int32_t type;
    int32_t length;
    int32_t digits;
  };
  // Packed data of five bytes holds 2 * 5 - 1 = 9 digits. Code 2 gives one byte to its sign, so
  // five bytes hold four digits, while code 18 keeps the sign inside a digit and loses none.
  // Binary lengths count the digits of the largest value: seven unsigned bytes reach
  // 72057594037927935, which has 17.
  const std::vector<Case> cases = {{8, 8, 19}, {9, 8, 20}, {9, 7, 17}, {8, 1, 3}, {6, 5, 9},
                                   {1, 7, 7},  {2, 5, 4},  {18, 3, 3}};
  for (const Case& c : cases) EXPECT_EQ(vhdgtcnt(c.type, c.length), c.digits) << c.type;
}

TEST_F(AggregateFormatTest, ASeparateSignOfOneByteHoldsNoDigitAndStopsTheProcess) {
  // The threadsafe style runs the test program anew for the dying child instead of continuing from
  // a bare fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(inCall([] { vhdgtcnt(2, 1); }), "3 in VHDGTCNT");
}

TEST_F(AggregateFormatTest, DefaultPrecisionDropsFractionDigitsFirst) {
  struct Case {
    int32_t length;
    int32_t integerDigits;
    int32_t fractionDigits;
  };
  // (15, 2) needs 23 characters, (15, 0) 20, (14, 0) 19.
  const std::vector<Case> cases = {{0, 15, 2}, {23, 15, 2}, {22, 15, 1}, {20, 15, 0}, {19, 14, 0}};
  // Length 0 sets no limit and gives the full (15, 2). Width 22 costs one fraction digit. Dropping
  // the last one saves two characters, since the decimal point goes with it, and integer digits
  // shrink only after that.
  for (const Case& c : cases) {
    int32_t k = -1;
    int32_t f = -1;
    vhdefprc(c.length, &k, &f);
    EXPECT_EQ(k, c.integerDigits) << c.length;
    EXPECT_EQ(f, c.fractionDigits) << c.length;
  }
}

TEST_F(AggregateFormatTest, AccumulatorsWidenByFunction) {
  struct Case {
    const char* what;
    int32_t sourceType;
    int32_t sourceLength;
    int32_t function;
    int32_t requestedType;
    int32_t requestedLength;
    int32_t type;
    int32_t length;
  };
  // Packed totals follow the wider side: 15 requested digits become code 2 with 15 digits and a
  // sign, 16 bytes, while a request narrower than the source keeps the source's packed length 8.
  // The average of nine packed digits adds ten and a sign, which makes 20.
  const std::vector<Case> cases = {
      {"count of anything", 6, 5, 10, 6, 8, 9, 4},
      {"running count", 0, 30, 11, 0, 0, 9, 4},
      {"total of packed into more digits", 6, 5, 2, 6, 8, 2, 16},
      {"total of packed into fewer digits", 6, 8, 2, 6, 5, 6, 8},
      {"total into unsigned decimal", 6, 5, 2, 1, 20, 1, 20},
      {"maximum of zoned", 7, 5, 4, 7, 5, 2, 6},
      {"average of an integer", 8, 4, 6, 8, 4, 8, 8},
      {"average of a float", 10, 4, 6, 10, 4, 11, 8},
      {"average of packed", 6, 5, 6, 6, 5, 2, 20},
      {"total into characters", 8, 4, 2, 0, 12, 0, 12},
  };
  for (const Case& c : cases) {
    int32_t type = -1;
    int32_t length = -1;
    int32_t digits = 0;
    vhdaggfm(c.sourceType, c.sourceLength, nullptr, c.function, c.requestedType,
             c.requestedLength, nullptr, &type, &length, &digits);
    EXPECT_EQ(type, c.type) << c.what;
    EXPECT_EQ(length, c.length) << c.what;
    // -1 marks a result without a digit count of its own. The variable starts at 0, so the value
    // must come from the call.
    EXPECT_EQ(digits, -1) << c.what;
  }
}

TEST_F(AggregateFormatTest, EditedSourcesKeepTheirDigits) {
  FieldDefinition* source = valueField("EN", nullptr);
  source->value.digits = 7;
  source->value.decimals = 2;
  int32_t type = -1;
  int32_t length = -1;
  int32_t digits = -1;
  vhdaggfm(16, 11, source, 2, 16, 11, nullptr, &type, &length, &digits);
  EXPECT_EQ(type, 16);
  EXPECT_EQ(length, 10);  // 7 + 2 + 1
  EXPECT_EQ(digits, 7);
  // Ten more digits make 7 + 10 = 17, and with two decimals and one further place the length is 17
  // + 2 + 1 = 20.
  vhdaggfm(16, 11, source, 6, 16, 11, nullptr, &type, &length, &digits);
  EXPECT_EQ(length, 20);  // the average grows by ten digits
  EXPECT_EQ(digits, 17);
}

}  // namespace
