// The memory-plan formulas: their constants, the work-file reserve by unit count, the floors and
// the end of the run when too few records fit.
#include <gtest/gtest.h>

#include <vector>

#include "engine/definitions/tests/DefinitionsFixture.h"
#include "engine/definitions/vhmemfrm.h"

namespace {

using MemoryFormulaTest = DefinitionsTest;

// With f = 8 and flag1 set in mode 2 the divisor is 8/8 + 1 + 12/8 = 3.5. The tests change single
// inputs of this set.
RecordsInMemoryInputs plainA() {
  RecordsInMemoryInputs in{};
  in.memory = 7 * 1048576;
  in.f = 8;
  in.flag1 = 1;
  in.mode = 2;
  return in;
}

TEST_F(MemoryFormulaTest, FormulaASubtractsTheWorkFileReserveByUnitCount) {
  struct Case {
    int64_t n;
    int64_t reserve;
  };
  // The reserve is 262144 bytes per unit, with the count held between 1 and 3: 0 counts as one
  // unit, and 4 and 5 as three, since 0xC0000 is 3 * 262144.
  const std::vector<Case> cases = {{5, 0xC0000},  {4, 0xC0000},  {3, 3 * 262144},
                                   {2, 2 * 262144}, {1, 262144}, {0, 262144}};
  for (const Case& c : cases) {
    RecordsInMemoryInputs in = plainA();
    in.n = c.n;
    int64_t count = -1;
    const double d = vh_plan_records_in_memory(&in, &count);
    EXPECT_DOUBLE_EQ(d, 8.0 / 8 + 1.0 + 12.0 / 8) << c.n;
    // The quotient is cut, not rounded: for one unit 7077888 / 3.5 = 2022253.7 gives 2022253.
    EXPECT_EQ(count, static_cast<int64_t>((7 * 1048576 - c.reserve) / 3.5)) << c.n;
  }
  RecordsInMemoryInputs in = plainA();
  in.n = 5;
  // Leaving mode 2 also drops the 12/f share from the divisor, so it falls from 3.5 to 2.
  in.mode = 1;  // no reserve outside mode 2
  int64_t count = 0;
  EXPECT_DOUBLE_EQ(vh_plan_records_in_memory(&in, &count), 2.0);
  EXPECT_EQ(count, 7 * 1048576 / 2);
}

TEST_F(MemoryFormulaTest, FormulaACountsTheUnitOverheads) {
  RecordsInMemoryInputs in{};
  in.memory = 1000000;
  in.c = 1000;
  in.l = 10;
  // The cap of 330 is not reached here, so the 200 enters the sum below uncapped.
  in.q = 2;     // min(1000 / 10 * 2, 330) = 200
  in.r = 3;
  in.j = 50;
  in.flag2 = 1;  // W = R
  in.h = 7;
  in.g = 11;
  in.t = 123;
  in.f = 4;
  in.x = 0.5;
  int64_t count = 0;
  const double d = vh_plan_records_in_memory(&in, &count);
  EXPECT_DOUBLE_EQ(d, 8.0 / 4 + 1.0 + 0.5);
  // 3000 + 150 + 600 = 3750. Below, h * g = 77 and t = 123 come off as well, leaving 996050 / 3.5,
  // cut to 284585.
  const int64_t v = 1000 * 3 + 50 * 3 + 3 * 200;
  EXPECT_EQ(count, static_cast<int64_t>((1000000 - v - 77 - 123) / 3.5));
}

TEST_F(MemoryFormulaTest, FormulaAEndsTheRunWith71WhenFewerThanTwicePRecordsFit) {
  RecordsInMemoryInputs in{};
  in.memory = 400;
  in.f = 8;  // D = 2: 200 records
  struct Case {
    int64_t p;
    int error;
  };
  // The limit itself passes: 200 records are exactly twice 100, but fewer than twice 101 = 202.
  for (const Case& c : std::vector<Case>{{100, 0}, {101, 1071}}) {
    // Each case gets a fresh state, so that a run ended by the message does not carry over into
    // the next one.
    handle_ = 0;
    setState(2, &handle_);
    in.p = c.p;
    int64_t count = -1;
    CallOutcome outcome = call([&](StateRecord*) { vh_plan_records_in_memory(&in, &count); });
    EXPECT_EQ(outcome.result.errorNumber, c.error) << c.p;
    // When the run ends the count is not written and keeps its starting -1.
    EXPECT_EQ(count, c.error == 0 ? 200 : -1) << c.p;
  }
}

TEST_F(MemoryFormulaTest, FormulaATakesADivisorOfZeroAsOne) {
  RecordsInMemoryInputs in = plainA();
  in.f = 0;
  int64_t count = 0;
  // With f taken as 1 the divisor is 21. The unit count is 0 in this set, so one unit's reserve
  // comes off: 7077888 / 21, cut to 337042.
  EXPECT_DOUBLE_EQ(vh_plan_records_in_memory(&in, &count), 8.0 + 1.0 + 12.0);
  EXPECT_EQ(count, static_cast<int64_t>((7 * 1048576 - 262144) / 21.0));
}

TEST(MemoryFormula, FormulaBCountsBuffersAndFloorsAt131072) {
  BufferRecordsInputs in{};
  in.memory = 1000000;
  in.c = 1000;
  in.z = 10;
  in.f = 4;
  int64_t count = 0;
  vh_plan_buffer_records(&in, &count);
  // 1000 / 10 = 100 buffers cost 8 bytes each on top of the 1000, giving 998200 / 2 = 499100.
  EXPECT_EQ(count, (1000000 - 1000 - 100 * 8) / 2);
  in.s = 1;  // two buffer sets
  vh_plan_buffer_records(&in, &count);
  EXPECT_EQ(count, (1000000 - 2000 - 2 * 100 * 8) / 2);
  // s is still 1 from the step before, yet only one buffer set is subtracted once units are given.
  // The 30 is 1000 / 100 * 3.
  in.r = 2;  // units given: one buffer set and the unit overheads
  in.l = 100;
  in.q = 3;
  in.j = 40;
  vh_plan_buffer_records(&in, &count);
  EXPECT_EQ(count, (1000000 - (1000 + 2000 + 40 + 30) - 100 * 8) / 2);

  in = BufferRecordsInputs{};
  // 14 - 1 - 8 leaves the 5 bytes that are divided.
  in.memory = 14;  // 5 / 2 = 2 records, fewer than 2F = 8
  in.c = 1;
  in.z = 1;
  in.f = 4;
  vh_plan_buffer_records(&in, &count);
  EXPECT_EQ(count, 131072);
  // The floor is 131072 even where twice F is larger.
  in.memory = 1000;
  // Twice F is 200000 here, so the expected count stays below the very limit that triggers the
  // floor.
  in.f = 100000;
  vh_plan_buffer_records(&in, &count);
  EXPECT_EQ(count, 131072);
}

TEST(MemoryFormula, BufferModeByFlags) {
  struct Case {
    int32_t active;
    int32_t second;
    int32_t mode;
  };
  // The second flag counts only together with the first: {0, 1} still gives mode 0. The count is 2
  // in all four combinations.
  for (const Case& c : std::vector<Case>{{0, 0, 0}, {0, 1, 0}, {1, 0, 1}, {1, 1, 2}}) {
    int32_t mode = -1;
    int32_t count = -1;
    vh_plan_buffer_mode(c.active, c.second, &mode, &count);
    EXPECT_EQ(mode, c.mode);
    EXPECT_EQ(count, 2);
  }
}

// The header of 33 is rounded down to 32 and up to 48 by the unit of 16; the sizes below are built
// on the 32.
AreaSizeInputs plainC(int64_t memory) {
  AreaSizeInputs in{};
  in.memory = memory;
  in.d = 8;
  in.header = 33;  // R1 = 32, R2 = 48 with a unit of 16
  in.unit = 16;
  in.slotSize = 64;
  return in;
}

TEST(MemoryFormula, FormulaCRoundsToThreeSlotGroupsAfterTheHeader) {
  int64_t size = 0;
  AreaSizeInputs in = plainC(10000);  // 2000 after the divisor 5
  vh_plan_area_size(&in, &size);
  // (2000 - 32) / 64 gives 30 whole slots, which is ten groups of three: 1920 bytes plus the 32.
  EXPECT_EQ(size, 64 * 10 * 3 + 32);
  in = plainC(500);  // fewer than three slots fit
  vh_plan_area_size(&in, &size);
  // 500 / 5 = 100 leaves room for one slot behind the 32. Below three slots the size falls back to
  // a single slot, and a negative memory ends at the same minimum.
  EXPECT_EQ(size, 32 + 64);
  in = plainC(-5000);
  vh_plan_area_size(&in, &size);
  EXPECT_EQ(size, 32 + 64);
}

TEST(MemoryFormula, FormulaCSubtractsTheReserveAndTakesADivisorOfZeroAsOne) {
  int64_t size = 0;
  int64_t expected = 0;
  AreaSizeInputs in = plainC(10000000);
  in.flag1 = 1;
  in.n = 2;  // reserve 2 * 2^18, o = 1.5: divisor 6.5
  vh_plan_area_size(&in, &size);
  const int64_t a = static_cast<int64_t>((10000000 - 2 * 262144) / 6.5);
  // 9475712 / 6.5 is cut to 1457801. The integer divisions drop partial slots first and partial
  // groups of three after that, leaving 7592 * 64 * 3 + 32 = 1457696; reordering them could change
  // the result.
  expected = ((a - 32) / 64 * 64 + 32) / 3 / 64 * 64 * 3 + 32;
  EXPECT_EQ(size, expected);

  AreaSizeInputs zero = plainC(10000);
  zero.d = 0;
  AreaSizeInputs one = plainC(10000);
  one.d = 1;
  int64_t zeroSize = 0;
  int64_t oneSize = 0;
  vh_plan_area_size(&zero, &zeroSize);
  vh_plan_area_size(&one, &oneSize);
  EXPECT_EQ(zeroSize, oneSize);
}

}  // namespace
