// The run's statistics block: made and refreshed from a run's counters, copied deeply, and read
// by statistic id.
#include "engine/tasks/vhcmsta.h"

#include <gtest/gtest.h>

#include "engine/api/tests/CallHarness.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/records/vhoutfmt.h"
#include "engine/records/vhrecproc.h"
#include "engine/tasks/vhstatobj.h"
#include "talvane/varn.h"

namespace {

class StatisticsBlock : public ::testing::Test {
 protected:
  void TearDown() override { endAllInvocations(); }

  // Runs body in a call; the error number it ended with (0 when it did not raise).
  int inCall(const CallBody& body) {
    handle_ = 0;
    const CallOutcome outcome = callMapped(body, StatePair{0, 7}, &handle_);
    const int error = outcome.returned == -1 ? varn_get_error_number() : 0;
    endAllInvocations();
    return error;
  }

  int handle_ = 0;
};

TEST_F(StatisticsBlock, ARefreshTakesTheFirstInputsCountersTheTargetsAndTheSortwork) {
  InputCounters in{};
  in.recordsRead = 12;
  in.recordsDiscarded = 2;
  in.longestDelivered = 40;
  in.bytesRead = 400;
  in.bytesDiscarded = 30;
  in.longestRead = 44;
  OutputStatistics first{}, second{};
  first.recordsWritten = 10;
  first.bytesWritten = 370;
  first.largestLength = 40;
  second.recordsWritten = 4;
  second.bytesWritten = 100;
  second.largestLength = 25;
  const OutputStatistics* targets[] = {&first, &second};
  double sortwork = 65536;
  inCall([&](StateRecord*) {
    RunStatistics* block = nullptr;
    RunStatisticsInput run{&in, 2, targets, &sortwork};
    vhcmsta_get(&block, &run);
    ASSERT_NE(block, nullptr);
    struct Case {
      int id;
      int target;
      double expected;
    };
    const Case cases[] = {{1, 1, 12},  {2, 1, 400}, {3, 1, 2},  {4, 1, 44},  {5, 1, 10},
                          {5, 2, 4},   {6, 2, 100}, {7, 1, 0},  {8, 1, 40},  {8, 2, 25},
                          {9, 1, 10},  {10, 1, 370}, {11, 1, 40}, {12, 1, 65536}, {14, 1, 12},
                          {15, 1, 0},  {16, 1, 12}, {22, 1, 2}, {23, 1, 1},  {14, 2, 0}};
    for (const Case& c : cases) {
      double value = -1;
      const int side = c.id >= 14 && c.id <= 21 ? c.target : 1;
      EXPECT_EQ(vhcmsta_value(c.id, &value, side, c.target, block), 42);
      EXPECT_EQ(value, c.expected) << "id " << c.id << " target/side " << c.target;
    }
    // Counters that moved on are taken by the next refresh of the same block.
    in.recordsRead = 20;
    first.recordsWritten = 18;
    RunStatistics* before = block;
    vhcmsta_get(&block, &run);
    EXPECT_EQ(block, before);
    double value = 0;
    vhcmsta_value(1, &value, 1, 1, block);
    EXPECT_EQ(value, 20);
    vhcmsta_value(5, &value, 1, 1, block);
    EXPECT_EQ(value, 18);
    EXPECT_GE(block->virtualMemoryMB, 1) << "the invocation has allocated at least the block";
    EXPECT_GE(block->physicalMemoryMB, block->virtualMemoryMB);
    EXPECT_EQ(block->taskMemoryGuidelineMB, 0);
  });
}

// A refused query names its fault: 828 for a target the run does not have, 419 for an id
// outside the table (13 is the version, which has no figure).
TEST_F(StatisticsBlock, BadTargetsAndIdsAreRefused) {
  struct Case {
    int id;
    int target;
    int error;
  };
  const Case cases[] = {{5, 0, 1828}, {5, 2, 1828}, {8, -1, 1828}, {6, 1, 0},
                        {13, 1, 1419}, {0, 1, 1419}, {24, 1, 1419}, {-3, 1, 1419}};
  for (const Case& c : cases) {
    const int error = inCall([&](StateRecord*) {
      RunStatistics* block = nullptr;
      RunStatisticsInput run{nullptr, 1, nullptr, nullptr};
      vhcmsta_create(&block, &run);
      double value = 0;
      vhcmsta_value(c.id, &value, 1, c.target, block);
    });
    EXPECT_EQ(error, c.error) << "id " << c.id << " target " << c.target;
  }
}

TEST_F(StatisticsBlock, WithoutABlockEveryFigureIsZero) {
  inCall([&](StateRecord*) {
    for (int id : {1, 5, 9, 12, 16, 22, 23}) {
      double value = -1;
      EXPECT_EQ(vhcmsta_value(id, &value, 1, 7, nullptr), 42);
      EXPECT_EQ(value, 0) << id;
    }
  });
}

// A join's side whose unpaired figures are suppressed reads 0 for them, the other side its
// records read less those paired.
TEST_F(StatisticsBlock, TheSuppressedSideReadsNoUnpairedFigures) {
  InputSideStatistics sides[2]{};
  sides[0].recordsRead = 10;
  sides[0].recordsPaired = 4;
  sides[0].bytesRead = 100;
  sides[0].bytesPaired = 40;
  sides[1] = sides[0];
  TargetStatistics target{};
  RunStatistics block{};
  block.sideCount = 2;
  block.inputs = sides;
  block.targetCount = 1;
  block.targets = &target;
  block.unpairedSuppressedSide = 1;
  inCall([&](StateRecord*) {
    const int cases[][3] = {{16, 1, 0}, {20, 1, 0}, {16, 2, 6}, {20, 2, 60}, {15, 1, 4},
                            {1, 1, 20}, {23, 1, 2}};
    for (const auto& c : cases) {
      double value = -1;
      vhcmsta_value(c[0], &value, c[1], 1, &block);
      EXPECT_EQ(value, c[2]) << "id " << c[0] << " side " << c[1];
    }
  });
}

// The copy shares nothing with the block it came from.
TEST_F(StatisticsBlock, ACopyIsDeep) {
  InputSideStatistics side{};
  side.recordsRead = 3;
  TargetStatistics partition{};
  partition.recordsWritten = 2;
  TargetStatistics target{};
  target.partitioned = 1;
  target.partitions = &partition;
  double workspace = 512;
  RunStatistics block{};
  block.workspaceCount = 1;
  block.workspaceBytes = &workspace;
  block.sideCount = 1;
  block.inputs = &side;
  block.targetCount = 1;
  block.targets = &target;
  inCall([&](StateRecord*) {
    RunStatistics* copy = vhcmsta_copy(&block);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->inputs, block.inputs);
    EXPECT_NE(copy->workspaceBytes, block.workspaceBytes);
    EXPECT_NE(copy->targets, block.targets);
    ASSERT_NE(copy->targets[0].partitions, nullptr);
    EXPECT_NE(copy->targets[0].partitions, &partition);
    side.recordsRead = 99;
    workspace = 0;
    partition.recordsWritten = 99;
    EXPECT_EQ(copy->inputs[0].recordsRead, 3);
    EXPECT_EQ(copy->workspaceBytes[0], 512);
    EXPECT_EQ(copy->targets[0].partitions->recordsWritten, 2);
  });
}

}  // namespace
