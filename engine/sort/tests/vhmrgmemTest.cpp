// The merge's memory: the distribution of spare memory among read-ahead, merge and output
// buffers stays within its budget and stops at its caps, the pressure ratio, the bytes loads
// hold, and the outputs' record-width blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "engine/api/tests/InvocationFixture.h"
#include "engine/records/vhblksz.h"
#include "engine/sort/vhmrgmem.h"
#include "engine/sort/vhmrgpass.h"
#include "engine/sort/vhsrtcore.h"
#include "engine/tasks/vhppctl.h"
#include "engine/sort/vhrsa.h"
#include "engine/sort/vhrunblk.h"

namespace TALVANE_UNITY_ID {

constexpr int64_t kMiB = 1 << 20;

class MergeMemory : public InvocationTest {
 protected:
  void SetUp() override {
    InvocationTest::SetUp();
    unsetenv("VARNHOLT_MBUFF_SIZE");
    unsetenv("VARNHOLT_OBUFF_SIZE");
    b_ = vh_block_size();
    a_ = vh_buffer_alignment();
  }
  int64_t carry(int64_t x) const { return (x + a_ - 2) / a_ * a_; }
  // The smallest read buffer of a string: a stored record (sequence and data) rounded up to
  // blocks, one block more, and never under 8 KiB.
  int64_t minimumReadBuffer(int64_t length) const {
    return std::max<int64_t>((8 + length + b_ - 1) / b_ * b_ + b_, 8192);
  }

  struct Shares {
    int32_t ahead;
    int64_t merge;
    int64_t output;
  };
  Shares distribute(double budget, double base, int32_t strings, int32_t streams,
                    int64_t mergeBuffer, int64_t outBuffer, int32_t length) {
    Shares s{};
    vh_distribute_merge_memory(budget, base, strings, 0, strings, mergeBuffer, outBuffer, streams, 0,
                               0, length, length, length, length, 1, &s.ahead, &s.merge, &s.output);
    return s;
  }
  int64_t b_ = 512;
  int64_t a_ = 512;
};

TEST_F(MergeMemory, PlentyOfMemoryReachesEveryCap) {
  // 20 strings: one read-ahead buffer and 15 more; merge buffers grow to carry + 4 MiB; the one
  // output stream takes min(21, 16) x 2 MiB.
  const int64_t mb = 32768;
  Shares s = distribute(8.0 * 1024 * kMiB, 20.0 * mb + mb, 20, 1, mb, mb, 100);
  EXPECT_EQ(s.ahead, 16);
  EXPECT_EQ(s.merge, carry(100) + 4 * kMiB);
  EXPECT_EQ(s.output, 16 * 2 * kMiB);
  // Without output streams the output buffer holds one carried record and 2 MiB.
  s = distribute(8.0 * 1024 * kMiB, 3.0 * mb + mb, 3, 0, mb, mb, 100);
  EXPECT_EQ(s.ahead, 3);  // one, then strings - 1 more
  EXPECT_EQ(s.merge, carry(100) + 4 * kMiB);
  EXPECT_EQ(s.output, 100 + 2 * kMiB - 1);
}

TEST_F(MergeMemory, NoSpareMemoryKeepsTheMinimumBuffers) {
  const int64_t mb = 32768;
  Shares s = distribute(10.0 * mb, 10.0 * mb, 8, 1, mb, mb, 100);
  EXPECT_EQ(s.ahead, 0);
  EXPECT_EQ(s.merge, mb);
  EXPECT_EQ(s.output, mb);
}

TEST_F(MergeMemory, WhatIsSharedOutStaysWithinTheBudget) {
  const int64_t mb = 32768;
  const int32_t length = 100;
  for (int32_t strings : {2, 7, 40}) {
    for (int32_t streams : {0, 1, 3}) {
      for (double budget : {1.0 * kMiB, 6.0 * kMiB, 64.0 * kMiB, 700.0 * kMiB}) {
        const double base = strings * mb * (1 + 8.0 / length) + mb * std::max(streams, 1);
        if (budget < base) continue;
        Shares s = distribute(budget, base, strings, streams, mb, mb, length);
        SCOPED_TRACE(testing::Message() << strings << " strings, " << streams << " streams, budget "
                                        << budget);
        EXPECT_GE(s.merge, mb);
        EXPECT_EQ((s.merge - mb) % b_, 0);
        EXPECT_LE(s.ahead, std::min(strings, 16));
        // Merge buffers with their record pointers, read-ahead buffers and the output buffers.
        const double used = (s.merge * (1 + 8.0 / length)) * strings + s.ahead * s.merge +
                            static_cast<double>(s.output) * std::max(streams, 1);
        EXPECT_LE(used, budget + 1);
      }
    }
  }
}

TEST_F(MergeMemory, WithoutStringsTheSpareGoesToTheOutputStreams) {
  // Two streams: each output byte costs (8 + 0) / 200 + 1 = 1.04 bytes; the total stops at
  // max(min(1, 16), 4) x 2 MiB.
  int32_t ahead = -1;
  int64_t merge = 0;
  int64_t output = 0;
  vh_distribute_merge_memory(1.0 * kMiB + 65536, 65536, 0, 0, 0, 4096, 32768, 2, 0, 0, 100, 100, 100,
                             100, 1, &ahead, &merge, &output);
  EXPECT_EQ(ahead, 0);
  EXPECT_EQ(merge, 4096);
  const auto perStream = static_cast<int64_t>(1.0 * kMiB / (2 * 1.04));
  EXPECT_EQ(output, perStream + 32768);
  vh_distribute_merge_memory(1024.0 * kMiB, 65536, 0, 0, 0, 4096, 32768, 2, 0, 0, 100, 100, 100,
                             100, 1, &ahead, &merge, &output);
  EXPECT_EQ(output, 4 * 2 * kMiB / 2);
}

TEST_F(MergeMemory, PressureRatioIsTheShareOfAllocatedMemoryNotResident) {
  struct Case {
    int64_t allocated, load, resident;
    double ratio;
  };
  const Case cases[] = {
      {100, 20, 60, 0.25},   // d = 80, (80 - 60) / 80
      {100, 20, 100, 0.0},   // resident above d
      {100, 100, 50, 0.0},   // d = 0
      {100, 20, 0, 0.0},     // resident unknown
  };
  for (const Case& c : cases) {
    SortMemoryPlan plan{};
    plan.allocatedMemory = c.allocated;
    plan.loadMemory = c.load;
    plan.residentMemory = c.resident;
    double ratio = -1;
    // Reserved memory below the allocated memory: never a warning.
    EXPECT_EQ(vh_memory_pressure_check(&plan, &ratio, 0), 0);
    EXPECT_DOUBLE_EQ(ratio, c.ratio) << c.allocated << " " << c.load << " " << c.resident;
  }
  // Pressure and memory reserved beyond the allocated, but the run has not lasted two minutes.
  SortMemoryPlan plan{};
  plan.allocatedMemory = 100;
  plan.loadMemory = 20;
  plan.residentMemory = 60;
  double ratio = 0;
  EXPECT_EQ(vh_memory_pressure_check(&plan, &ratio, 1000), 0);
  EXPECT_DOUBLE_EQ(ratio, 0.25);
}

TEST_F(MergeMemory, LoadsCountTheirRecordBytesAndEightBytesPerRecord) {
  unsigned char bytes[2][64];
  RecordStorageArea areas[2]{};
  areas[0].areaStart = bytes[0];
  areas[0].recordCursor = bytes[0] + 40;
  areas[0].entryCount = 4;
  areas[0].next = &areas[1];
  areas[1].areaStart = bytes[1];
  areas[1].recordCursor = bytes[1] + 10;
  areas[1].entryCount = 1;
  EXPECT_EQ(vh_record_set_bytes(&areas[0]), 40 + 32 + 10 + 8);
  EXPECT_EQ(vh_record_set_bytes(nullptr), 0);
}

TEST_F(MergeMemory, FileAndCallerOutputsHaveTheirOwnWidthBlocks) {
  RunOutputDescription outputs{};
  outputs.outputKind = kRunOutputFiles;
  EXPECT_EQ(vh_get_record_width_info(&outputs), &outputs.outputSet.widthInfo);
  outputs.outputKind = kRunOutputCaller;
  EXPECT_EQ(vh_get_record_width_info(&outputs), &outputs.callerWidthInfo);
}

TEST_F(MergeMemory, APassPlanKeepsItsBuffersWithinTheMergeMemory) {
  SortMemoryPlan memory{};
  SortRunState run{};
  run.plan = &memory;
  run.recordLength = 100;
  run.outputCount = 2;
  const int64_t minimum = minimumReadBuffer(100);
  for (int64_t budget : {int64_t{1} << 20, 16 * kMiB, 256 * kMiB}) {
    for (int32_t strings : {2, 10, 200}) {
      memory.memory = budget;
      MergePassPlan plan{};
      vhsmpln(&run, strings, strings, 0, 100, &plan);
      SCOPED_TRACE(testing::Message() << budget << " bytes, " << strings << " strings");
      ASSERT_EQ(plan.writeInMemory, 0);
      EXPECT_GE(plan.strings, 2);
      EXPECT_LE(plan.strings, strings);
      EXPECT_EQ(plan.finalPass, plan.strings == strings ? 1 : 0);
      EXPECT_EQ(plan.readBufferSize % b_, 0);
      EXPECT_GE(plan.readBufferSize, minimum);
      EXPECT_EQ(plan.outputBufferSize % b_, 0);
      // Beyond one minimum read buffer per string the pass takes no more than the memory.
      const int64_t used = plan.readBufferSize * plan.strings + plan.outputBufferSize;
      EXPECT_LE(used, std::max(budget, minimum * plan.strings + plan.outputBufferSize));
    }
  }
  // Plenty of memory for a few strings: the read buffers reach the merge buffer size (4 MiB
  // after a carried record) and the two outputs share more than one default output buffer.
  memory.memory = 512 * kMiB;
  MergePassPlan plan{};
  vhsmpln(&run, 4, 4, 0, 100, &plan);
  EXPECT_EQ(plan.finalPass, 1);
  EXPECT_EQ(plan.readBufferSize, carry(8 + 100) + 4 * kMiB);
  EXPECT_GT(plan.outputBufferSize, 2 * kMiB);
}

TEST_F(MergeMemory, ReadAheadBuffersComeOnlyFromTheRoomBeyondTheStringsBuffers) {
  vhppctl_init();
  if (vhppctl_io_workers_in_use() == 0 || vhppctl_io_workers() < 1) GTEST_SKIP() << "no I/O workers";
  SortMemoryPlan memory{};
  SortRunState run{};
  run.plan = &memory;
  run.recordLength = 100;
  run.outputCount = 1;
  const int64_t minimum = minimumReadBuffer(100);
  for (int64_t budget : {int64_t{1} << 20, 16 * kMiB, 128 * kMiB}) {
    for (int32_t strings : {2, 10, 40, 200}) {
      memory.memory = budget;
      MergePassPlan plan{};
      vhsmpln(&run, strings, strings, 0, 100, &plan);
      SCOPED_TRACE(testing::Message() << budget << " bytes, " << strings << " strings");
      EXPECT_GE(plan.readAhead, 0);
      EXPECT_LE(plan.readAhead, std::min(plan.strings, 16));
      const int64_t used = plan.readBufferSize * (plan.strings + plan.readAhead) + plan.outputBufferSize;
      EXPECT_LE(used, std::max(budget, minimum * plan.strings + plan.outputBufferSize));
    }
  }
  // Room to spare: buffers to read ahead; strings all in memory: none.
  memory.memory = 128 * kMiB;
  MergePassPlan plan{};
  vhsmpln(&run, 10, 10, 0, 100, &plan);
  EXPECT_GT(plan.readAhead, 0);
  vhsmpln(&run, 10, 0, 0, 100, &plan);
  EXPECT_EQ(plan.readAhead, 0);
}

}  // namespace TALVANE_UNITY_ID
