// Growing the read buffers' record tables of the parallel phase 1 when short records fill a
// table before its buffer is cut: once per run, every buffer when next started, and only within
// the memory the loads and buffers leave.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/api/vhmem.h"
#include "engine/definitions/tests/CheckMessages.h"
#include "engine/sort/vhpp1ctl.h"
#include "engine/sort/vhrunblk.h"

namespace {

constexpr int32_t kReserve = 64;  // entries every table keeps for a repaired last record

class TableGrowth : public CheckMessagesTest {
 protected:
  void SetUp() override {
    CheckMessagesTest::SetUp();
    std::memset(static_cast<void*>(&control_), 0, sizeof control_);
    plan_.memory = 1 << 30;
    run_.plan = &plan_;
    control_.run = &run_;
    for (Phase1ReadBuffer& b : buffers_) {
      std::memset(static_cast<void*>(&b), 0, sizeof b);
      b.room = 64 * 1024;
      b.capacity = 1024 + kReserve;
      b.data = static_cast<const unsigned char**>(vhgtmef(sizeof(void*) * b.capacity));
      b.lengths = static_cast<int32_t*>(vhgtmef(sizeof(int32_t) * b.capacity));
    }
    control_.buffers = buffers_;
    control_.bufferCount = 2;
  }

  SortMemoryPlan plan_{};
  SortRunState run_{};
  Phase1ReadBuffer buffers_[2];
  ParallelPhase1Control control_;
};

TEST_F(TableGrowth, EveryBufferGrowsOnceByTheRatioOfItsBytesPerEntry) {
  control_.entryRatio = 16.0;  // a full table took 16 bytes per entry
  buffers_[0].left = 64 * 1024;  // 64 bytes per entry would be needed: four times the table
  EXPECT_EQ(vh_grow_source_buffer(&control_, &buffers_[0]), 1);
  const int32_t grown = static_cast<int32_t>(1024 * 4 * 1.05) + kReserve;
  EXPECT_EQ(buffers_[0].capacity, grown);
  EXPECT_EQ(control_.entryRatio, 0) << "the check runs once per run";
  buffers_[0].data[grown - 1] = nullptr;  // the whole table is the buffer's
  buffers_[0].lengths[grown - 1] = 0;

  // The other buffer grows when it is next started, to the same capacity.
  EXPECT_EQ(vh_grow_source_buffer(&control_, &buffers_[1]), 1);
  EXPECT_EQ(buffers_[1].capacity, grown);
  EXPECT_EQ(vh_grow_source_buffer(&control_, &buffers_[1]), 0);
  EXPECT_TRUE(messages().empty());
}

TEST_F(TableGrowth, ABufferWhoseRecordsFitItsTableLeavesTheRatioMeasured) {
  control_.entryRatio = 16.0;
  buffers_[0].left = 8 * 1024;  // 8 bytes per entry: the table holds them
  EXPECT_EQ(vh_grow_source_buffer(&control_, &buffers_[0]), 0);
  EXPECT_EQ(buffers_[0].capacity, 1024 + kReserve);
  EXPECT_EQ(control_.entryRatio, 16.0);
}

TEST_F(TableGrowth, WithoutRoomTheTablesKeepTheirSizeAndOneWarningIsIssued) {
  plan_.memory = 300 * 1024;  // the buffers hold about 150 KiB; the growth needs more
  control_.entryRatio = 4.0;
  buffers_[0].left = 64 * 1024;
  EXPECT_EQ(vh_grow_source_buffer(&control_, &buffers_[0]), 0);
  EXPECT_EQ(buffers_[0].capacity, 1024 + kReserve);
  EXPECT_EQ(control_.entryRatio, -1) << "given up";
  EXPECT_EQ(vh_grow_source_buffer(&control_, &buffers_[1]), 0);
  EXPECT_EQ(messages(), std::vector<int>{1501});
}

}  // namespace
