// The sort planner's capacities: what a memory holds in loads, strings and phase-1 buffers.
#include <gtest/gtest.h>

#include "engine/api/tests/InvocationFixture.h"
#include "engine/api/tests/MessageCapture.h"
#include "engine/sort/vhplancap.h"

namespace TALVANE_UNITY_ID {

constexpr int64_t kMiB = 1048576;

class PlanCapacity : public InvocationTest {
 protected:
  // 100-byte records stored in 118 bytes, 512-byte blocks, two buffer sets.
  PlanCapacityFacts facts_{256 * 1024, 256 * 1024, 2, 1, 100, 118, 100, 0,
                           8,          0.0,        0, 0, 512, 512, 0};
};

TEST_F(PlanCapacity, InputKindFollowsTheBuildModeAndParallelInputs) {
  struct Case {
    int32_t mode2, parallel, kind;
  };
  for (const Case& c : {Case{0, 0, 0}, Case{0, 1, 0}, Case{1, 0, 1}, Case{1, 1, 2}}) {
    int32_t kind = -1;
    int32_t sets = 0;
    vh_plan_input_kind(c.mode2, c.parallel, &kind, &sets);
    EXPECT_EQ(kind, c.kind) << c.mode2 << "," << c.parallel;
    EXPECT_EQ(sets, 2);
  }
}

TEST_F(PlanCapacity, LoadsHoldLessThanTheMemoryAndGrowWithIt) {
  int64_t previous = 0;
  for (int64_t mib : {8, 64, 512}) {
    const int64_t bytes = vh_plan_rsa_capacity(mib * kMiB, &facts_);
    // Each record byte pays for its share of an 8-byte key address: the loads keep about
    // 118 / 126 of what the buffers leave.
    EXPECT_LT(bytes, mib * kMiB * 118 / 126);
    EXPECT_GT(bytes, (mib * kMiB - 2 * kMiB) * 118 / 126);
    EXPECT_GT(bytes, previous);
    previous = bytes;
  }
  // A summary share takes its part of every record byte.
  PlanCapacityFacts summarised = facts_;
  summarised.summaryShare = 0.15;
  EXPECT_LT(vh_plan_rsa_capacity(64 * kMiB, &summarised), vh_plan_rsa_capacity(64 * kMiB, &facts_));
}

TEST_F(PlanCapacity, TooLittleMemoryForTwoInputBuffersRaises71) {
  EXPECT_EQ(raisedMessageNumber([&] { vh_plan_rsa_capacity(kMiB, &facts_); }), 71);
  EXPECT_EQ(raisedMessageNumber([&] { vh_plan_rsa_capacity(8 * kMiB, &facts_); }), 0);
}

TEST_F(PlanCapacity, StringsAreACarryAreaAndWholeGroupsOfThreeBlocks) {
  // The carry area for a 100-byte record is one 512-byte unit.
  for (int64_t mib : {1, 8, 100}) {
    const int64_t size = vh_plan_string_capacity(mib * kMiB, &facts_);
    EXPECT_EQ((size - 512) % (3 * 512), 0) << mib;
    EXPECT_LT(size, mib * kMiB);
    EXPECT_GT(size, mib * kMiB / 4) << mib;
  }
  // Fewer than three blocks of room: the carry area and one block.
  EXPECT_EQ(vh_plan_string_capacity(4096, &facts_), 512 + 512);
}

TEST_F(PlanCapacity, PhaseOneBuffersFallBackTo128KiBBelowTwoRecords) {
  const int64_t plenty = vh_plan_phase1_capacity(64 * kMiB, 256 * 1024, 4 * kMiB, &facts_);
  EXPECT_GT(plenty, 50 * kMiB);
  EXPECT_LT(plenty, 60 * kMiB);
  EXPECT_EQ(vh_plan_phase1_capacity(4 * kMiB, 256 * 1024, 4 * kMiB, &facts_), 131072);
}

}  // namespace TALVANE_UNITY_ID
