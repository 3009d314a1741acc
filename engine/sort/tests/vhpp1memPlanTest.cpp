// The aggregation application's memory floor and the memory-plan dump of the planning loop.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/definitions/tests/CheckMessages.h"
#include "engine/sort/vhpp1mem.h"
#include "engine/sort/vhrunblk.h"

namespace TALVANE_UNITY_ID {

constexpr int64_t kMiB = 1024 * 1024;

class MemoryFloor : public CheckMessagesTest {};

TEST_F(MemoryFloor, TheExpectedDataSizeOrAHundredMebibytesBoundTheMemory) {
  SortMemoryPlan unknown{};
  vh_plan_memory_floor(&unknown);
  EXPECT_GT(unknown.memory, 0);
  EXPECT_LE(unknown.memory, 100 * kMiB) << "no expected size: at most 100 MiB";

  SortMemoryPlan small{};
  small.dataSize = 3 * kMiB + 5;
  vh_plan_memory_floor(&small);
  EXPECT_EQ(small.memory, 3 * kMiB + 5) << "at most the expected data size";
}

// The dump is written only with VARNHOLT_INTERNAL=33, read once per invocation: the switch is
// set before the invocation of this test reads it.
class MemoryPlanDump : public CheckMessagesTest {
 protected:
  void SetUp() override {
    setenv("VARNHOLT_INTERNAL", "33", 1);
    CheckMessagesTest::SetUp();
  }
  void TearDown() override {
    CheckMessagesTest::TearDown();
    unsetenv("VARNHOLT_INTERNAL");
  }
};

TEST_F(MemoryPlanDump, SectionsHeadTheWordsOfEachBlock) {
  SortMemoryPlan plan{};
  plan.memory = 0x1234567;
  ProcessPlan process{};
  vh_dump_memory_plan(&plan, &process);
  const std::string text = logText();
  const size_t first = text.find("VH$I_1_1");
  const size_t second = text.find("VH$I_1_2");
  ASSERT_NE(first, std::string::npos) << text;
  ASSERT_NE(second, std::string::npos) << text;
  EXPECT_LT(first, second);
  EXPECT_NE(text.find("1234567", first), std::string::npos) << "the memory word in hexadecimal";
}

class MemoryPlanWithoutDump : public CheckMessagesTest {};

TEST_F(MemoryPlanWithoutDump, NothingIsWrittenWithoutTheSwitch) {
  unsetenv("VARNHOLT_INTERNAL");
  SortMemoryPlan plan{};
  vh_dump_memory_plan(&plan, nullptr);
  EXPECT_EQ(logText().find("VH$I_1_1"), std::string::npos);
}

}  // namespace TALVANE_UNITY_ID
