// The memory and process plan of the sort: the in-memory decision and its memory, the input
// plans, the compressed-stream memories and the whole plan over a record-processing control.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <string>

#include "engine/api/InvocationContext.h"
#include "engine/api/tests/InvocationFixture.h"
#include "engine/sort/vhplancap.h"
#include "engine/tasks/vhppctl.h"
#include "engine/tasks/vhrpini.h"
#include "engine/sort/vhrsa.h"
#include "engine/sort/vhrunblk.h"
#include "engine/sort/vhsrtpln.h"

namespace TALVANE_UNITY_ID {

constexpr int64_t kMiB = 1048576;
constexpr int64_t kGiB = 1024 * kMiB;

const char* const kSettings[] = {
    "VARNHOLT_ULTRA",      "VARNHOLT_MIN_PP_FSIZE",        "VARNHOLT_MBUFF_SIZE",
    "VARNHOLT_OBUFF_SIZE", "VARNHOLT_ISUM_BUFFER_PERCENT", "VARNHOLT_KSA"};

class SortPlan : public InvocationTest {
 protected:
  void SetUp() override {
    InvocationTest::SetUp();
    for (const char* v : kSettings) unsetenv(v);
    // 100-byte fixed records with a 10-byte key, as the record-processing set-up sizes them.
    settings_.bufferRecordLength = 100;
    settings_.workLength = 100;
    settings_.sortLength = 100;
    settings_.keyAreaLength = 10;
    settings_.maximumRecordLength = 100;
    settings_.entryOverhead = 8;
    settings_.parallelInputAllowed = 1;
    reservation_.sortLength = 100;
    reservation_.workLength = 100;
    reservation_.expectedOutputLength = 100;
    control_.settings = &settings_;
    control_.reservation = &reservation_;
    vhctx()->recordProcessing = &control_;
  }
  void TearDown() override {
    vhctx()->recordProcessing = nullptr;
    for (const char* v : kSettings) unsetenv(v);
    InvocationTest::TearDown();
  }
  // The facts vhmkodof weighs for data of dataKiB KiB with a machine of ph bytes.
  MkodofInputs inputs(int64_t dataKiB) {
    MkodofInputs in{};
    in.storedLength = 108;
    in.longestInput = 100;
    in.recordBuffer = 256 * 1024;
    in.dataKiB = dataKiB;
    in.inputBuffer = 256 * 1024;
    in.baseline = 1 << 30;
    in.mergeCarryLength = 108;
    in.mergeRecordLength = 108;
    in.outputRecordLength = 100;
    in.perOutputMemory = 8;
    in.capacity = &capacity_;
    return in;
  }
  RecordProcessingSettings settings_{};
  MemoryReservation reservation_{};
  RecordProcessingControl control_{};
  PlanCapacityFacts capacity_{256 * 1024, 256 * 1024, 2, 0, 100, 108, 100, 0,
                              8,          0.0,        0, 0, 512, 512, 0};
};

TEST_F(SortPlan, DataThatFitsKeepsTheStartingMemory) {
  SortMemoryPlan plan{};
  plan.physicalMemory = 8 * kGiB;
  plan.cappedMemory = 2 * kGiB;
  plan.memory = 8 * kMiB;
  MkodofInputs in = inputs(10 * 1024);  // 10 MiB of data
  in.baseline = 4 * kGiB;
  EXPECT_EQ(vhmkodof(&in, &plan), 1);
  // 15 % of the machine's memory is where the plan starts; it holds the data.
  EXPECT_EQ(plan.memory, static_cast<int64_t>(8 * kGiB * 0.15));
  in.extraBuffer = 1;
  EXPECT_EQ(vhmkodof(&in, &plan), 1);
  EXPECT_EQ(plan.memory, static_cast<int64_t>(8 * kGiB * 0.15) + 256 * 1024);
}

TEST_F(SortPlan, SortworkMemoryIsCappedByTheMachinesShare) {
  // Data far beyond any memory: the plan grows to its cap, a share of the machine's memory that
  // is half of it up to 1 GiB, falls by 2.33 points a GiB to 15.05 % at 16 GiB, and is never
  // below 100 MiB.
  struct Case {
    double ph;
    double cap;
  };
  const Case cases[] = {{512.0 * kMiB, 256.0 * kMiB},
                        {128.0 * kMiB, 100.0 * kMiB},
                        {1.0 * kGiB, 0.5 * kGiB},
                        {4.0 * kGiB, 4.0 * kGiB * (0.5 - 3 * 0.0233)},
                        {32.0 * kGiB, 32.0 * kGiB * 0.1505}};
  for (const Case& c : cases) {
    SortMemoryPlan plan{};
    plan.physicalMemory = static_cast<int64_t>(c.ph);
    plan.cappedMemory = 64 * kGiB;
    plan.memory = 8 * kMiB;
    MkodofInputs in = inputs(int64_t{1} << 40);
    in.baseline = 8 * kMiB;
    EXPECT_EQ(vhmkodof(&in, &plan), 2) << c.ph;
    EXPECT_NEAR(static_cast<double>(plan.memory), c.cap, 1.0) << c.ph;
  }
}

TEST_F(SortPlan, SortworkMemoryStopsWhereTheMergeFits) {
  // A few GiB of data in strings of about a third of the memory: the memory found is the first
  // whole MiB above 8 MiB where the merge's buffers fit, well below the cap.
  SortMemoryPlan plan{};
  plan.physicalMemory = 64 * kGiB;
  plan.cappedMemory = 64 * kGiB;
  plan.memory = 8 * kMiB;
  MkodofInputs in = inputs(2 * 1024 * 1024);
  in.baseline = 8 * kMiB;
  EXPECT_EQ(vhmkodof(&in, &plan), 2);
  EXPECT_GT(plan.memory, 9 * kMiB);
  EXPECT_LT(plan.memory, 2 * kGiB);
  EXPECT_EQ(plan.memory % kMiB, 0);
  // More data needs more strings, so more memory for their buffers.
  SortMemoryPlan more = plan;
  more.memory = 8 * kMiB;
  MkodofInputs bigger = inputs(64 * 1024 * 1024);
  bigger.baseline = 8 * kMiB;
  EXPECT_EQ(vhmkodof(&bigger, &more), 2);
  EXPECT_GT(more.memory, plan.memory);
}

TEST_F(SortPlan, KnownDataSizeCapsTheMemory) {
  SortMemoryPlan plan{};
  plan.physicalMemory = 8 * kGiB;
  plan.dataSize = 40 * kMiB;
  plan.cappedMemory = 40 * kMiB;
  plan.memory = 8 * kMiB;
  MkodofInputs in = inputs(40 * 1024);
  vhmkodof(&in, &plan);
  EXPECT_LE(plan.memory, 40 * kMiB);
  EXPECT_GT(plan.memory, 8 * kMiB);
}

TEST_F(SortPlan, CompressedSortworkStreams) {
  const double segment = 2047.0 * kMiB;
  const int64_t none = vh_plan_compressed_sortwork_memory(2, 10.0 * 1024 * 1024, segment);
  const int64_t one = vh_plan_compressed_sortwork_memory(1, 1024, segment);
  EXPECT_EQ(none, 0);
  EXPECT_GT(one, kMiB);
  // 10 GiB in 2047 MiB segments: six streams of kind 1, three of kind 3.
  EXPECT_EQ(vh_plan_compressed_sortwork_memory(1, 10.0 * 1024 * 1024, segment), 6 * one);
  EXPECT_EQ(vh_plan_compressed_sortwork_memory(3, 10.0 * 1024 * 1024, segment), 3 * one);
}

TEST_F(SortPlan, SerialInputLayout) {
  SortMemoryPlan plan{};
  plan.outputPlan.recordBufferSize = 256 * 1024;
  plan.outputPlan.outputRecordBufferSize = 32 * 1024;
  plan.outputPlan.inputKind = 2;
  InputPlanFacts f{};
  f.longestInput = 100;
  f.storedLength = 108;
  f.planningLength = 80;
  f.phase1Capacity = 50 * kMiB + 37;
  struct Case {
    int32_t mode2;
    int64_t dataKiB;
    int64_t minimum;
    int32_t keyEntries;
    int32_t areas;
  };
  const Case cases[] = {{0, 100, 102400, 256 * 1024 / 80, 2},
                        {0, 100000, 524200, 256 * 1024 / 80, 2},
                        {1, 0, 100, 256 * 1024 / 108, 1}};
  for (const Case& c : cases) {
    f.mode2 = c.mode2;
    f.dataKiB = c.dataKiB;
    vh_plan_serial_input(&f, &plan);
    EXPECT_EQ(plan.phase1Layout.areaCount, 1);
    EXPECT_EQ(plan.phase1Layout.minimumRecordBytes, c.minimum) << c.dataKiB;
    EXPECT_EQ(plan.phase1Layout.recordBytes % 100, 0);
    EXPECT_GT(plan.phase1Layout.recordBytes, 50 * kMiB - 100);
    EXPECT_EQ(plan.inMemoryLayout.keyEntries, c.keyEntries);
    EXPECT_EQ(plan.inMemoryLayout.areaCount, c.areas);
  }
}

TEST_F(SortPlan, ParallelInputSplitsTheCapacityByPasses) {
  // Loads of a sortwork sort: one load of the capacity for a single pass, two of half for two,
  // and a third each, one fewer than the passes, for three or more; each load is a carry area
  // and whole blocks.
  struct Case {
    int32_t passes;
    int32_t callerRecords;
    int32_t workers;
    int32_t areas;
    int64_t share;  // the capacity divided by
    int32_t bufferSets;
  };
  const Case cases[] = {{1, 0, 2, 1, 1, 2},
                        {2, 0, 2, 2, 2, 2},
                        {3, 0, 2, 2, 3, 3},
                        {5, 0, 2, 4, 3, 3},
                        {3, 1, 0, 1, 2, 1}};
  const int64_t cap = 90 * kMiB;
  for (const Case& c : cases) {
    SortMemoryPlan plan{};
    plan.memory = 100 * kMiB;
    plan.cappedMemory = 100 * kMiB;  // no room for more loads
    plan.dataSize = 1;
    plan.bufferPlan.bufferSetCount = 2;
    InputPlanFacts f{};
    f.longestInput = 100;
    f.storedLength = 108;
    f.longestStored = 108;
    f.rsaCapacity = cap;
    f.passes = c.passes;
    f.sortworkMode = 2;
    f.callerRecords = c.callerRecords;
    f.workers = c.workers;
    f.dataKiB = 1024 * 1024;
    f.blockSize = 512;
    f.alignment = 512;
    int32_t parallel = -1;
    int32_t reservations = -1;
    vh_plan_parallel_input(&f, &plan, &parallel, &reservations);
    const RsaLayout& l = plan.phase1Layout;
    EXPECT_EQ(l.areaCount, c.areas) << c.passes;
    EXPECT_NEAR(static_cast<double>(l.recordBytes), static_cast<double>(cap / c.share), 1024.0)
        << c.passes;
    EXPECT_EQ((l.recordBytes - 512) % 512, 0);
    EXPECT_EQ(plan.bufferPlan.bufferSetCount, c.bufferSets) << c.passes;
    EXPECT_EQ(l.keyEntries, (l.recordBytes + 107) / 108);
    // The first load leaves room for the last partial buffer of the input.
    EXPECT_LE(l.firstAreaLimit, l.recordBytes);
    EXPECT_EQ(l.minimumRecordBytes, 512 + 524288 - 512);
    EXPECT_EQ(parallel, 0);
    EXPECT_EQ(reservations, 0);
  }
}

TEST_F(SortPlan, ParallelInputAddsLoadsForWorkersWhileMemoryAllows) {
  SortMemoryPlan plan{};
  plan.memory = 100 * kMiB;
  plan.cappedMemory = 1 * kGiB;
  plan.dataSize = 4 * kGiB;
  InputPlanFacts f{};
  f.longestInput = 100;
  f.storedLength = 108;
  f.rsaCapacity = 90 * kMiB;
  f.passes = 2;
  f.sortworkMode = 2;
  f.workers = 3;
  f.dataKiB = 4 * 1024 * 1024;
  f.blockSize = 512;
  f.alignment = 512;
  int32_t parallel = 0;
  int32_t reservations = 0;
  vh_plan_parallel_input(&f, &plan, &parallel, &reservations);
  // Two loads in use, planned up to W + 1 = 4; each added one counts in the memory.
  EXPECT_EQ(plan.phase1Layout.areaCount, 2);
  EXPECT_EQ(plan.phase1Layout.largestCount, 4);
  const double footprint =
      static_cast<double>(plan.phase1Layout.recordBytes) + 8.0 * plan.phase1Layout.keyEntries;
  EXPECT_EQ(plan.memory, 100 * kMiB + static_cast<int64_t>(footprint * 2));
}

TEST_F(SortPlan, TheWholePlanOverTheRecordProcessingControl) {
  struct Case {
    const char* what;
    int64_t dataSize;
    double records;
    int32_t sortworkMode;
  };
  const Case cases[] = {{"a known small count fits", 0, 1000, 1},
                        {"a known large count goes to sortwork", 0, 1e9, 2}};
  for (const Case& c : cases) {
    settings_.estimatedRecords = c.records;
    SortMemoryPlan plan{};
    plan.dataSize = c.dataSize;
    plan.applicationFlag = 1;
    ProcessPlan process{};
    SortworkSet sortwork{};
    RunInputFiles files{};
    vh_plan_sort_memory(&plan, 0, 0, &files, nullptr, 0, 0, &process, &sortwork, nullptr);
    EXPECT_EQ(process.planKind, 1) << c.what;
    EXPECT_EQ(process.sortworkMode, c.sortworkMode) << c.what;
    EXPECT_EQ(process.keyRangeSwitch, 1) << c.what;
    EXPECT_EQ(process.keyCopyLength, 100 + 8 + 2) << c.what;
    // 1e9 records of 108 bytes stored: that many 512-byte blocks of sortwork.
    const double blocks =
        c.records > 1000 ? std::ceil(std::floor(c.records / 1024 * 108) * 1024 / 512) : 0;
    EXPECT_EQ(sortwork.sortworkNeed, blocks) << c.what;
    // The output plan's buffers hold the longest record after a carry area.
    EXPECT_GE(plan.outputPlan.outputRecordBufferSize, 32 * 1024);
    EXPECT_GE(plan.outputPlan.recordBufferSize, plan.outputPlan.outputRecordBufferSize);
    EXPECT_GT(plan.outputPlan.reservedKeyTable[0], 0);
    EXPECT_GT(plan.phase1Layout.recordBytes, 0) << c.what;
    EXPECT_EQ(plan.phase1Layout.layoutKind, 1u);
  }
  // Without a record count nor a size, the data is taken as 15 % of the machine's memory (60 MiB
  // when that is unknown): sortwork, but claimed only as the strings are written.
  settings_.estimatedRecords = 0;
  SortMemoryPlan plan{};
  ProcessPlan process{};
  SortworkSet sortwork{};
  vh_plan_sort_memory(&plan, 0, 0, nullptr, nullptr, 0, 0, &process, &sortwork, nullptr);
  EXPECT_EQ(process.sortworkMode, 2);
  EXPECT_EQ(sortwork.sortworkNeed, 0);
}

TEST_F(SortPlan, UltraReadingFollowsItsSetting) {
  settings_.estimatedRecords = 1000;
  RunInputFiles files{};
  files.fileCount = 1;
  struct Case {
    const char* ultra;
    int32_t noUltra;
    int32_t readMode;
  };
  // Small data reads in the normal mode unless VARNHOLT_ULTRA=1234 allows any file input.
  const Case cases[] = {{nullptr, 0, 1}, {"0", 0, 1}, {"1234", 0, 10}, {"1234", 1, 1}};
  for (const Case& c : cases) {
    if (c.ultra != nullptr)
      setenv("VARNHOLT_ULTRA", c.ultra, 1);
    else
      unsetenv("VARNHOLT_ULTRA");
    settings_.parallelInputAllowed = c.noUltra != 0 ? 0 : 1;
    SortMemoryPlan plan{};
    ProcessPlan process{};
    SortworkSet sortwork{};
    vh_plan_sort_memory(&plan, 0, 0, &files, nullptr, 0, 0, &process, &sortwork, nullptr);
    EXPECT_EQ(process.readMode, c.readMode) << (c.ultra ? c.ultra : "unset");
    EXPECT_EQ(plan.outputPlan.ultraFlag, c.readMode == 10 ? 1 : 0);
    EXPECT_EQ(vhppctl_read_mode(), c.readMode == 10 ? 19 : 20);
  }
}

TEST_F(SortPlan, SmallDataRunsSerialEvenInParallelMode) {
  settings_.estimatedRecords = 1000;  // about 100 KiB, below the 5120 KiB default
  vhppctl_init();
  if (vhppctl_is_parallel() == 0) GTEST_SKIP() << "this machine plans serial runs anyway";
  SortMemoryPlan plan{};
  ProcessPlan process{};
  SortworkSet sortwork{};
  vh_plan_sort_memory(&plan, 0, 0, nullptr, nullptr, 0, 0, &process, &sortwork, nullptr);
  EXPECT_EQ(vhppctl_is_parallel(), 0);
  EXPECT_EQ(vhppctl_worker_kind(), 0);
}

TEST_F(SortPlan, LargeDataKeepsTheWorkersWithPrivateMemory) {
  setenv("VARNHOLT_MIN_PP_FSIZE", "1", 1);
  settings_.estimatedRecords = 100000;
  vhppctl_init();
  if (vhppctl_is_parallel() == 0) GTEST_SKIP() << "this machine plans serial runs";
  SortMemoryPlan plan{};
  ProcessPlan process{};
  SortworkSet sortwork{};
  vh_plan_sort_memory(&plan, 0, 0, nullptr, nullptr, 0, 0, &process, &sortwork, nullptr);
  EXPECT_EQ(vhppctl_is_parallel(), 1);
  EXPECT_EQ(vhppctl_memory_kind(), 5);
}

class LoadChain : public InvocationTest {
 protected:
  // Areas A-F in chain order; only their links and the cursors matter here.
  void SetUp() override {
    InvocationTest::SetUp();
    relink();
  }
  void relink() {
    for (int i = 0; i < 6; ++i) areas_[i].next = i < 5 ? &areas_[i + 1] : nullptr;
    chain_ = RsaChain{};
    chain_.firstArea = &areas_[0];
    chain_.areaCount = 6;
  }
  std::string order() const {
    std::string s;
    for (const RecordStorageArea* a = chain_.firstArea; a != nullptr; a = a->next) {
      s += static_cast<char>('A' + (a - areas_));
    }
    return s;
  }
  char at(const RecordStorageArea* a) const {
    return a == nullptr ? '-' : static_cast<char>('A' + (a - areas_));
  }
  std::string cursors() const {
    return {at(chain_.writeCursor), at(chain_.keepCursor), at(chain_.sortedCursor),
            at(chain_.sortCursor), at(chain_.fillCursor)};
  }
  RecordStorageArea areas_[6]{};
  RsaChain chain_{};
};

TEST_F(LoadChain, AMovedLoadTakesTheCursorsPlaceAndTheHigherCursorsFollow) {
  struct Case {
    const char* cursors;  // write, keep, sorted, sort, fill
    char load;
    int k;
    const char* order;
    const char* after;
  };
  const Case cases[] = {
      // The newest sorted load D goes in front of the loads kept (B): written next.
      {"ABDEF", 'D', 4, "ADBCEF", "ADDEF"},
      // Write and keep cursors at the same load both follow.
      {"BBDEF", 'E', 4, "AEBCDF", "EEDEF"},
      // A lower cursor's load is not touched.
      {"ABCDF", 'E', 3, "ABECDF", "ABEDF"},
      // Nothing happens when the cursor points at the load already.
      {"ABCDF", 'C', 3, "ABCDEF", "ABCDF"},
      // The head of the chain moves too; the fourth cursor, lower than the fifth, stays.
      {"AACDF", 'F', 5, "FABCDE", "FACDF"},
  };
  for (const Case& c : cases) {
    relink();
    RecordStorageArea** slots[5] = {&chain_.writeCursor, &chain_.keepCursor, &chain_.sortedCursor,
                                      &chain_.sortCursor, &chain_.fillCursor};
    for (int i = 0; i < 5; ++i) *slots[i] = &areas_[c.cursors[i] - 'A'];
    vh_move_load_to_cursor(&chain_, &areas_[c.load - 'A'], c.k);
    EXPECT_EQ(order(), c.order) << c.cursors << " " << c.load;
    EXPECT_EQ(cursors(), c.after) << c.cursors << " " << c.load;
  }
}

TEST_F(LoadChain, AWrittenLoadGrowsATenthTowardsThePreferredSize) {
  SortMemoryPlan plan{};
  RsaLayout& layout = plan.phase1Layout;
  layout.recordBytes = 1 << 20;
  layout.keyEntries = 8192;
  layout.minimumRecordBytes = 64 * 1024;
  layout.minimumKeyEntries = 512;
  RsaLayout small = layout;
  small.recordBytes = 200 * 1024;
  small.keyEntries = 1600;
  small.areaCount = 1;
  small.layoutKind = 5;  // no comparison context of its own
  RsaChain chain{};
  vh_rsa_chain_create_or_fail(&small, 5, &chain);
  chain.writeCursor = chain.firstArea;
  RecordStorageArea* load = chain.firstArea;
  load->entryCount = 5;
  // Not while the record build mode is not 2, nor once the input is all cut.
  vh_grow_written_load(1, 100, &plan, &chain);
  vh_grow_written_load(2, 0, &plan, &chain);
  EXPECT_EQ(load->recordBytes, 200 * 1024);
  vh_grow_written_load(2, 100, &plan, &chain);
  EXPECT_EQ(load->recordBytes, 220 * 1024);
  EXPECT_EQ(load->tableCapacity, static_cast<int32_t>(220.0 * 1024 / (200 * 1024) * 1600));
  EXPECT_EQ(load->entryCount, 0);
  EXPECT_EQ(load->recordCursor, load->areaStart);
  // A load already at the preferred size stays.
  load->recordBytes = layout.recordBytes;
  load->tableCapacity = layout.keyEntries;
  unsigned char* start = load->areaStart;
  vh_grow_written_load(2, 100, &plan, &chain);
  EXPECT_EQ(load->areaStart, start);
  vh_rsa_chain_free(chain.firstArea);
}

}  // namespace TALVANE_UNITY_ID
