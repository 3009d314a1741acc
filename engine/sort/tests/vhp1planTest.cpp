// Phase-1 plan decisions and the buffer-size, record-set and input-size facts of the plans.
#include <gtest/gtest.h>
#include <sched.h>
#include <stdlib.h>

#include <algorithm>

#include <string>

#include "common/Generic/Utilities/ProcessQueries.h"
#include "engine/api/InvocationContext.h"
#include "engine/api/tests/InvocationFixture.h"
#include "engine/api/tests/MessageCapture.h"
#include "engine/sort/vhbfral.h"
#include "engine/sort/vhbufsz.h"
#include "engine/sort/vhp1plan.h"
#include "engine/tasks/vhppctl.h"

namespace {

// Cleared before and after each test, so that neither the caller's environment nor an earlier test
// changes the expected numbers. A test that sets a further variable must add it here.
const char* const kSettings[] = {"VARNHOLT_MBUFF_SIZE", "VARNHOLT_DIRECT", "VARNHOLT_ULTRA",
                                 "VARNHOLT_MIN_PP_FSIZE", "VARNHOLT_KSA",
                                 "VARNHOLT_MAXIMUM_CPU_PROCESSES", "TLV_NO_MIN_BUF_SIZE"};

class PlanDecisions : public InvocationTest {
 protected:
  void SetUp() override {
    InvocationTest::SetUp();
    for (const char* v : kSettings) unsetenv(v);
  }
  void TearDown() override {
    // Done here and not in the test that sets a limit, so that the limits go back to 0 even when a
    // failed ASSERT ends that test early.
    vhbfral_set_test_limits(0, 0);
    for (const char* v : kSettings) unsetenv(v);
    InvocationTest::TearDown();
  }
  // A null value removes the variable, which lets a table of cases hold an unset row beside the
  // set ones.
  void set(const char* name, const char* value) {
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  PlanSettings settings_{1, 1, 100, 100, 512, 512};
};

TEST_F(PlanDecisions, PassesOfAMerge) {
  struct Case {
    double strings, order;
    int32_t passes;
  };
  // Each pass divides the strings by the order, rounded up: 1000 by 10 goes 100, 10, 1, three
  // passes, and 11 by 10 goes 2, 1. A single string still counts one pass. An order below 2 gives
  // the fixed 1000000 instead of a count.
  const Case cases[] = {{1000, 10, 3}, {10, 10, 1}, {11, 10, 2}, {1, 2, 1}, {5, 1.5, 1000000}};
  for (const Case& c : cases) {
    EXPECT_EQ(vh_plan_passes(c.strings, c.order), c.passes) << c.strings << " by " << c.order;
  }
}

TEST_F(PlanDecisions, SortModeInMemoryOrThroughSortwork) {
  struct Case {
    const char* what;
    int64_t dataKiB;
    int64_t capacity;
    int64_t memory;
    int32_t fits;
    int32_t sortworkMode;
    double mergeClass;
    int32_t keyRange;
  };
  // In the first row 1024 KiB is exactly the capacity of 1024 * 1024 bytes, so equality still
  // sorts in memory (mode 1). The second row differs only in the fits flag, which alone sends it
  // to mode 2. The third has 1 GiB of data against 4096 bytes of memory.
  const Case cases[] = {
      {"data equal to the capacity", 1024, 1024 * 1024, 64 << 20, 1, 1, 1, 1},
      {"fits flag off", 1024, 1024 * 1024, 64 << 20, 0, 2, 3, 1},
      {"order below 2: a million passes", 1 << 20, 1024 * 1024, 4096, 0, 2, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The planner takes the capacity by pointer, so each case hands over its own copy and the
    // constant table stays untouched.
    int64_t capacity = c.capacity;
    SortModeDecision d{};
    vh_plan_sort_mode(0, &capacity, c.capacity, c.memory, 0, c.dataKiB, 1, &settings_, c.fits, &d);
    EXPECT_EQ(d.planKind, 1);
    EXPECT_EQ(d.sortworkMode, c.sortworkMode);
    EXPECT_EQ(d.keyRangeSwitch, c.keyRange);
    // A 3 in the table stands for any class above 2, where the exact value is not pinned; other
    // values are compared as they are.
    if (c.mergeClass == 3) {
      EXPECT_GT(d.mergeClass, 2);
    } else {
      EXPECT_EQ(d.mergeClass, c.mergeClass);
    }
    EXPECT_EQ(d.keyCopyLength, settings_.keyCopy);
  }
  // VARNHOLT_KSA=0 keeps the key range switch off.
  set("VARNHOLT_KSA", "0");
  // The same input as the first row above, so the key range switch falling from 1 to 0 can only
  // come from the setting.
  int64_t capacity = 1024 * 1024;
  SortModeDecision d{};
  vh_plan_sort_mode(0, &capacity, capacity, 64 << 20, 0, 1024, 1, &settings_, 1, &d);
  EXPECT_EQ(d.sortworkMode, 1);
  EXPECT_EQ(d.keyRangeSwitch, 0);
}

TEST_F(PlanDecisions, ParallelControlAndItsSmallestDataSize) {
  set("VARNHOLT_MAXIMUM_CPU_PROCESSES", "4");
  vhppctl_init();
  // The rows below hold for this worker kind, so the test ends here if the setup gives another.
  ASSERT_EQ(vhppctl_worker_kind(), 7);
  struct Case {
    const char* ultra;
    int32_t filePart;
    int64_t memory;
    int64_t data;
    int expected;
  };
  // Unset, the data size decides: 200 MiB goes parallel and 10 MiB does not. "0" turns it off for
  // the same 200 MiB, while "1234" accepts even 10 bytes, but only with filePart at 1.
  const Case cases[] = {
      {nullptr, 1, 200 << 20, 200 << 20, 1},
      {"0", 1, 200 << 20, 200 << 20, 0},
      {nullptr, 1, 200 << 20, 10 << 20, 0},  // too little data
      {"1234", 1, 1 << 20, 10, 1},           // any file input
      {"1234", 0, 1 << 20, 10, 0},
  };
  for (const Case& c : cases) {
    set("VARNHOLT_ULTRA", c.ultra);
    EXPECT_EQ(vh_plan_ultra(c.memory, c.filePart, 0, c.data), c.expected)
        << (c.ultra ? c.ultra : "unset") << " data " << c.data;
  }
  EXPECT_EQ(vh_min_parallel_data_size(), 5120);
  set("VARNHOLT_MIN_PP_FSIZE", "64");
  EXPECT_EQ(vh_min_parallel_data_size(), 64);
}

// A run plans its CPU workers, and so its phase-1 road, by the processors the thread that drives
// it may run on now: the processor probe is made once a process, and a caller may narrow the
// mask of its thread afterwards (as `taskset` narrows a program's). Rows of more processors
// than the process may have (its mask, a control group's CPU quota) are left out.
TEST_F(PlanDecisions, TheParallelRoadFollowsTheProcessorsTheThreadMayRunOn) {
  int32_t maxProcesses = 0, limit = 0, maxCpu = 0, probedCores = 0, threadsPerCore = 0;
  vhgetprc_limits(&maxProcesses, &limit, &maxCpu, &probedCores, &threadsPerCore);
  cpu_set_t whole;
  CPU_ZERO(&whole);
  ASSERT_EQ(sched_getaffinity(0, sizeof whole, &whole), 0);
  // Puts the thread's mask back on every way out, a failed ASSERT included, so later tests do not
  // run narrowed. It keeps only a pointer, so the mask must be declared before it and outlive it.
  struct Restore {
    const cpu_set_t* mask;
    ~Restore() { sched_setaffinity(0, sizeof *mask, mask); }
  } restore{&whole};
  struct Case {
    int processors;
    int workers;  // with a probe of at least this many cores
    int ultra;    // 200 MiB of a file with 200 MiB of memory
  };
  // One processor is kept for the driving thread, so the workers are one fewer. The parallel road
  // needs two workers: 2 processors give 1 worker and no parallel road, 3 give 2 and take it.
  const Case cases[] = {{1, 0, 0}, {2, 1, 0}, {3, 2, 1}, {4, 3, 1}};
  const long available = get_permitted_processor_count();
  for (const Case& c : cases) {
    if (c.processors > available) continue;
    cpu_set_t narrowed;
    CPU_ZERO(&narrowed);
    // Takes the lowest processors of the original mask instead of counting from 0, since the mask
    // may have gaps: from 2, 3 and 6, a row of two takes 2 and 3.
    for (int i = 0, taken = 0; i < CPU_SETSIZE && taken < c.processors; ++i) {
      if (!CPU_ISSET(i, &whole)) continue;
      CPU_SET(i, &narrowed);
      ++taken;
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof narrowed, &narrowed), 0);
    renew();
    // Must follow the narrowing, as the workers are planned from the mask in force at this call.
    vhppctl_init();
    // The probe caps the row: with 2 probed cores the row of 4 processors expects 1 worker, and
    // the parallel road is then expected to be off as well.
    const int workers = std::min(c.workers, probedCores - 1);
    EXPECT_EQ(vhppctl_cpu_workers(), workers) << c.processors << " processors";
    EXPECT_EQ(vhppctl_cpu_process_count(), workers + 1) << c.processors << " processors";
    EXPECT_EQ(vh_plan_ultra(200 << 20, 1, 0, 200 << 20), workers >= 2 ? c.ultra : 0)
        << c.processors << " processors";
  }
}

TEST_F(PlanDecisions, StringBuffers) {
  int64_t size = 0, count = 0, order = 0;
  int32_t reduced = 0;
  // Less than a MiB of data still gets two buffers.
  vh_plan_string_buffers(1, 1, 0, 8, 100, 64 << 20, 100, 0, &settings_, &size, &count, &order,
                         &reduced);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(size % 512, 0);
  EXPECT_GE(size, 131072);
  // Without the fixed switch: buffers of at least 704 KiB, the order at least the count, one
  // less when reduction is allowed.
  vh_plan_string_buffers(1, 0, 0, 8, 100, 64 << 20, 10 << 10, 0, &settings_, &size, &count,
                         &order, &reduced);
  EXPECT_GE(size, 720896);
  // The data, 10 MiB, is divided by the buffer size and rounded up. At the smallest size of 720896
  // that is 15 buffers, and 64 MiB of memory gives an order of 93, or 92 once reduced.
  EXPECT_EQ(count, ((10 << 20) + size - 1) / size);
  EXPECT_EQ(reduced, 1);
  EXPECT_EQ(order, (64 << 20) / size - 1);
  vh_plan_string_buffers(1, 0, 1, 8, 100, 64 << 20, 10 << 10, 0, &settings_, &size, &count,
                         &order, &reduced);
  EXPECT_EQ(reduced, 0);
  EXPECT_EQ(order, (64 << 20) / size);
}

TEST_F(PlanDecisions, BufferSettings) {
  vhctx()->ioBlockSize = 4096;
  struct Case {
    const char* value;
    int64_t expected;
  };
  // The numbers behave as KiB fitted to the 4096-byte block: 1 is raised to one block, 8 is two
  // blocks, and 9 is cut down to two. Unset, the size passed in comes back.
  const Case merge[] = {{nullptr, 4194304}, {"1", 4096}, {"8", 8192}, {"9", 8192}};
  for (const Case& c : merge) {
    set("VARNHOLT_MBUFF_SIZE", c.value);
    EXPECT_EQ(vh_merge_buffer_size(4194304), c.expected) << (c.value ? c.value : "unset");
  }
  // A value that is too large, negative or not a number falls back to 7, the same as unset.
  const Case direct[] = {{nullptr, 7}, {"9", 7}, {"2", 2}, {"-1", 7}, {"x", 7}};
  for (const Case& c : direct) {
    set("VARNHOLT_DIRECT", c.value);
    EXPECT_EQ(vh_direct_io_mask(), c.expected) << (c.value ? c.value : "unset");
  }
  EXPECT_EQ(vh_float_byte_order(), 2);
  const unsigned char* ascii = vh_control_char_table(0);
  const unsigned char* ebcdic = vh_control_char_table(1);
  int asciiCount = 0, ebcdicCount = 0;
  for (int i = 0; i < 256; ++i) {
    asciiCount += ascii[i] != 0;
    ebcdicCount += ebcdic[i] != 0;
  }
  EXPECT_EQ(asciiCount, 5);
  EXPECT_EQ(ascii[27], 27);
  EXPECT_EQ(ebcdicCount, 5);
  EXPECT_EQ(ebcdic[37], 37);
}

TEST_F(PlanDecisions, RecordSetsAndTheirKeyAreas) {
  // With every at 0 only the first set has a key area; with 1 each of the three has its own. The
  // key pointer handed back is the first set's either way.
  for (int every : {0, 1}) {
    RecordSetRequest request{65536, 8192, 3, 4096, 4096, every};
    RecordSet* first = nullptr;
    RecordSetKeyArea* key = nullptr;
    vh_make_record_sets(&request, &first, &key);
    int sets = 0, keyAreas = 0;
    for (RecordSet* s = first; s != nullptr; s = s->next) {
      ++sets;
      EXPECT_EQ(s->fill, s->buffer);
      EXPECT_EQ(s->size, 65536);
      if (s->keyArea != nullptr) ++keyAreas;
    }
    EXPECT_EQ(sets, 3);
    EXPECT_EQ(keyAreas, every != 0 ? 3 : 1);
    EXPECT_EQ(key, first->keyArea);
    vh_free_record_sets(&first);
    EXPECT_EQ(first, nullptr);
  }
  // Only the minimum can be had: the sets come at the minimum; without the fall-back none.
  vhbfral_set_test_limits(16384, 0);
  RecordSetRequest request{65536, 8192, 2, 0, 0, 0};
  RecordSet* first = nullptr;
  // Sets of 65536 do not fit the limit of 16384, so both come at the minimum of 8192, and the
  // result is 42 so that the caller can tell.
  ASSERT_EQ(vh_try_record_sets(&request, &first, nullptr), 42);
  EXPECT_EQ(first->size, 8192);
  vh_free_record_sets(&first);
  set("TLV_NO_MIN_BUF_SIZE", "1");
  EXPECT_EQ(vh_try_record_sets(&request, &first, nullptr), kMsgNoMemory);
  EXPECT_EQ(first, nullptr);
  // The make call raises the message number that the try call returns.
  EXPECT_EQ(raisedMessageNumber([&] { vh_make_record_sets(&request, &first, nullptr); }),
            kMsgNoMemory);
}

TEST_F(PlanDecisions, DeviceBlockFacts) {
  const int32_t page = static_cast<int32_t>(sysconf(_SC_PAGESIZE));
  // The size of -1 is left out of the total, 100000 + 3000, instead of lowering it. The largest,
  // 5000, comes from the third field, here of the input without a path.
  BlockFactsInput inputs[] = {{"/data/a", 100000, 1000}, {nullptr, 3000, 5000}, {"/x", -1, 0}};
  BlockFactsOutput outputs[] = {{0}};
  BlockFacts facts{};
  int64_t total = 0, largest = 0;
  vh_device_block_facts(inputs, 3, outputs, 1, 0, &facts, &total, &largest);
  EXPECT_EQ(facts.blockSize, page);
  EXPECT_EQ(facts.alignment, page);
  EXPECT_EQ(facts.largestTransfer, 4194304);
  EXPECT_EQ(total, 103000);
  EXPECT_EQ(largest, 5000);
  BlockFactsInput small[] = {{"/data/a", 100, 1}};
  vh_device_block_facts(small, 1, outputs, 1, 0, &facts, &total, &largest);
  EXPECT_EQ(facts.blockSize, 512);
  // The same small input as before: the flag alone lifts the block from 512 to a page.
  vh_device_block_facts(small, 1, outputs, 1, 1, &facts, &total, &largest);
  EXPECT_EQ(facts.blockSize, page);
}

TEST_F(PlanDecisions, InputSizeEstimate) {
  InputRecordFacts facts{};
  facts.longest = 100;
  facts.shortest = 100;
  TaskSizeFacts task{};
  task.planningLength = 100;
  struct Case {
    const char* what;
    InputSizeFacts size;
    int64_t estimate;
  };
  auto file = [](int64_t bytes) {
    InputSizeFacts s{};
    s.isFile = 1;
    s.fileSize = bytes;
    return s;
  };
  InputSizeFacts compressed = file(1000);
  compressed.compressed = 1;
  InputSizeFacts skipped = file(10000);
  skipped.skip = 20;
  InputSizeFacts allSkipped = file(1000);
  allSkipped.skip = 50;
  InputSizeFacts inRecords = file(10000);
  inRecords.sizeOption = 7;
  inRecords.sizeUnit = kSizeInRecords;
  // Sizes are first rounded up to 512-byte blocks: 1000 becomes 1024 and 10000 becomes 10240. A
  // skip then takes 100 bytes a record, so 50 records exceed 1024 and the estimate stays at one
  // record. Seven records by the size option give 700, whatever the file size.
  const Case cases[] = {
      {"a file in whole blocks", file(1000), 1024},
      {"a compressed file ten times that", compressed, 10240},
      {"a file without a size: one record", file(-1), 100},
      {"skipped records", skipped, 10240 - 2000},
      {"nothing left after the skip: one record", allSkipped, 100},
      {"the size option in records", inRecords, 700},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InputSizeEstimate e{};
    vh_estimate_input_size(&task, &facts, &c.size, 1, 512, &e);
    EXPECT_EQ(e.estimate, c.estimate);
  }
  // The task's stop-after count caps the estimate.
  task.stopAfter[1] = 3;
  InputSizeFacts big = file(1 << 20);
  InputSizeEstimate e{};
  vh_estimate_input_size(&task, &facts, &big, 1, 512, &e);
  // Three records of 100 bytes. The cap touches only the estimate; fileBytes still tells the full
  // file size.
  EXPECT_EQ(e.estimate, 300);
  EXPECT_EQ(e.fileBytes, 1 << 20);
}

}  // namespace
