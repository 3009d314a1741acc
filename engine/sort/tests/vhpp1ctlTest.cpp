// The parallel phase-1 control: records read and cut on the control's thread, stored into load
// partitions and sorted on CPU workers, sorted loads spilled to sortwork or kept for the merge;
// checked byte for byte against GNU sort, directly through the sort core and end to end through
// the command program. Also its record storage into partitions and its memory plan.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "engine/api/tests/InvocationFixture.h"
#include "engine/api/tests/MessageCapture.h"
#include "engine/sort/tests/SortCoreRun.h"
#include "engine/api/vhmem.h"
#include "engine/sort/vhOutputRecordSet.h"
#include "engine/sort/vhpp1ctl.h"
#include "engine/sort/vhpp1mem.h"
#include "engine/sort/vhppagg.h"
#include "engine/tasks/vhppctl.h"
#include "engine/sort/vhrsa.h"
#include "engine/sort/vhinmsrt.h"
#include "engine/sort/vhsrtcore.h"
#include "engine/sort/vhsrtpln.h"
#include "engine/sort/vhworker.h"

namespace TALVANE_UNITY_ID {

using namespace sortcore_test;

class ParallelPhase1 : public InvocationTest {
 protected:
  void SetUp() override {
    InvocationTest::SetUp();
    char pattern[] = "/tmp/tlv_pp1_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    getrlimit(RLIMIT_FSIZE, &savedLimit_);
    rlimit limit = savedLimit_;
    limit.rlim_cur = 2UL << 30;
    setrlimit(RLIMIT_FSIZE, &limit);
    for (const char* v : {"VARNHOLT_MAXIMUM_CPU_PROCESSES", "VARNHOLT_MAXIMUM_PROCESSES",
                          "VARNHOLT_PARALLEL_INPUT", "VARNHOLT_ULTRA", "TLV_CONFIGURED_MEM_LIMIT"}) {
      unsetenv(v);
    }
  }
  void TearDown() override {
    InvocationTest::TearDown();
    setrlimit(RLIMIT_FSIZE, &savedLimit_);
    unsetenv("VARNHOLT_MAXIMUM_CPU_PROCESSES");
    shell("rm -rf '" + dir_ + "'");
  }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  std::string makeDir(const std::string& name) const {
    std::string p = path(name);
    mkdir(p.c_str(), 0700);
    return p;
  }
  std::string gnuSorted(const std::string& input, int keyLength) {
    std::string out = input + ".gnu";
    EXPECT_EQ(shell("LC_ALL=C sort -s -k1.1,1." + std::to_string(keyLength) + " '" + input +
                    "' > '" + out + "'"),
              0);
    return readFile(out);
  }
  // Phase 1 through the parallel control, then the merge into the run's outputs.
  int runParallel(CoreRun* core) {
    return raisedMessageNumber([&] {
      vhppctl_init();
      vhParallelSortPhase1Control(&core->run);
      vh_merge_sorted_strings(&core->run);
      vh_workers_end();
    });
  }
  std::string dir_;
  rlimit savedLimit_{};
};

struct Setting {
  const char* what;
  int64_t records;
  int64_t memory;
  const char* cpuWorkers;  // VARNHOLT_MAXIMUM_CPU_PROCESSES
  bool spills;
  int length = 60;         // fixed record length, the newline included
  int keyLength = 4;
};

// Every setting of workers and memory gives GNU sort's stable order; equal keys are frequent, so
// a record stored out of its input order shows.
TEST_F(ParallelPhase1, EverySettingMatchesGnuSort) {
  const Setting settings[] = {
      {"fits memory, steps inline", 60000, 64 << 20, "0", false},
      {"fits memory, three workers", 60000, 64 << 20, "3", false},
      {"spills, steps inline", 200000, 2 << 20, "0", true},
      {"spills, one worker", 200000, 2 << 20, "1", true},
      {"spills, seven workers", 200000, 4 << 20, "7", true},
      // Records of 4 bytes fill a buffer's cut table before its bytes are cut: the buffer is cut
      // again once its records are stored.
      {"short records, tables fill", 400000, 2 << 20, "3", true, 4, 2},
      // Without workers a buffer is cut and stored in one step; a full table cuts it again.
      {"short records, tables fill, steps inline", 400000, 2 << 20, "0", true, 4, 2},
      // With memory to spare the tables grow once, and every buffer is cut in one pass.
      {"short records, tables grow", 400000, 64 << 20, "3", false, 4, 2},
      // Workers beside the partitions and the sort touch the loads' memory ahead of the records
      // (in the first setting too: one partition, one worker left over).
      {"fits memory, seven workers, three partitions", 500000, 96 << 20, "7", false},
      {"spills, seven workers, three partitions", 500000, 24 << 20, "7", true},
  };
  for (const Setting& s : settings) {
    SCOPED_TRACE(s.what);
    setenv("VARNHOLT_MAXIMUM_CPU_PROCESSES", s.cpuWorkers, 1);
    renew();
    const std::string input = path("in.dat");
    writeFile(input, makeRecords(s.records, s.length, s.keyLength, 3000, 11));
    {
      CoreRun core({input}, {makeDir("work")}, s.memory, s.length, s.keyLength);
      core.addOutput(path("out.dat"));
      ASSERT_EQ(runParallel(&core), 0);
      EXPECT_EQ(core.run.recordsIn, s.records);
      EXPECT_EQ(core.run.recordsOut, s.records);
      EXPECT_EQ(core.run.stringsWritten > 0, s.spills);
      vh_sort_core_end(&core.run);
    }
    EXPECT_TRUE(readFile(path("out.dat")) == gnuSorted(input, s.keyLength)) << "output differs";
  }
}

// The load that fills when the input ends sorts in ranges of its first two key bytes on several
// workers, after earlier loads sorted through the same distribution tables: GNU sort's stable
// order whether the leading bytes spread evenly, crowd into one range beside a few others, or are
// the same in every record (one range: the load sorts whole); equal keys are frequent.
TEST_F(ParallelPhase1, TheLastLoadSortedInRangesMatchesGnuSort) {
  struct Keys {
    const char* what;
    const char* leading;  // the first two key bytes are drawn from these, the first most often
    int crowded;          // of every 100 records, this many take the first leading pair
  };
  const Keys cases[] = {
      {"leading bytes spread", "abcdefghij", 0},
      {"one leading pair crowds the others", "QRSTUV", 95},
      {"one leading pair in every record", "Z", 100},
  };
  constexpr int kLength = 60;
  constexpr int kKeyLength = 6;
  for (const Keys& k : cases) {
    SCOPED_TRACE(k.what);
    setenv("VARNHOLT_MAXIMUM_CPU_PROCESSES", "7", 1);
    renew();
    std::mt19937 rng(5);
    const std::string leading = k.leading;
    std::string data;
    for (int r = 0; r < 500000; ++r) {
      std::string rec;
      if (static_cast<int>(rng() % 100) < k.crowded) {
        rec += leading.substr(0, 1) + leading.substr(0, 1);
      } else {
        rec += leading[rng() % leading.size()];
        rec += leading[rng() % leading.size()];
      }
      for (int i = 2; i < kKeyLength; ++i) rec += static_cast<char>('0' + rng() % 4);
      rec += std::to_string(r);
      rec.resize(kLength - 1, '.');
      data += rec + '\n';
    }
    const std::string input = path("in.dat");
    writeFile(input, data);
    unlink(path("out.dat").c_str());
    {
      CoreRun core({input}, {makeDir("work")}, 96 << 20, kLength, kKeyLength);
      core.addOutput(path("out.dat"));
      ASSERT_EQ(runParallel(&core), 0);
      EXPECT_EQ(core.run.recordsOut, 500000);
      EXPECT_EQ(core.run.stringsWritten, 0);
      vh_sort_core_end(&core.run);
    }
    EXPECT_TRUE(readFile(path("out.dat")) == gnuSorted(input, kKeyLength)) << "output differs";
  }
}

// Plans a run whose known data size (a megabyte) lies far below its data, with small key tables:
// loads are added as the records come.
void planLoadsAddedAsRecordsCome(CoreRun& core) {
  vh_plan_sort_run(&core.run);
  core.plan.memory = int64_t{256} << 20;
  core.plan.phase1Layout.recordBytes = int64_t{200} << 20;
  core.plan.phase1Layout.keyEntries = 200000;
  core.plan.phase1Layout.areaCount = 1;
  core.plan.dataSize = 1 << 20;
}

// A known data size smaller than the data makes fewer loads than the memory holds: loads are
// added as the records come, so data that fits the memory's loads still sorts without sortwork.
// The loads' key tables are kept small so that few records fill them.
TEST_F(ParallelPhase1, LoadsAreAddedWhenTheDataOutgrowsItsKnownSize) {
  setenv("VARNHOLT_MAXIMUM_CPU_PROCESSES", "3", 1);
  renew();
  const std::string input = path("in.dat");
  const int64_t records = 150000;
  writeFile(input, makeRecords(records, 60, 4, 3000, 17));
  {
    CoreRun core({input}, {makeDir("work")}, int64_t{256} << 20, 60, 4);
    core.addOutput(path("out.dat"));
    vhppctl_init();
    planLoadsAddedAsRecordsCome(core);
    Phase1BufferPlan plan{};
    RsaLayout layout{};
    ASSERT_EQ(vh_plan_parallel_phase1(100, &core.run, 64, &plan, &layout), 1);
    ASSERT_EQ(plan.partitions, 1);
    EXPECT_EQ(layout.areaCount, 2) << "a megabyte of data starts with two loads";
    ASSERT_GE(int64_t{layout.largestCount} * layout.keyEntries, records)
        << "the loads the memory holds take every record";
    ASSERT_LT(int64_t{2} * layout.keyEntries, records) << "the first two do not";
    ASSERT_EQ(runParallel(&core), 0);
    EXPECT_EQ(core.run.recordsOut, records);
    EXPECT_EQ(core.run.stringsWritten, 0) << "the added loads kept every string in memory";
    vh_sort_core_end(&core.run);
  }
  EXPECT_TRUE(readFile(path("out.dat")) == gnuSorted(input, 4)) << "output differs";
}

// The output record set a phase that kept its loads in memory leaves: every record once, merged
// by address from many loads into GNU sort's stable order (equal keys in every load); a phase
// whose loads went to sortwork has none.
TEST_F(ParallelPhase1, KeptLoadsGiveTheOutputSetInGnuSortsOrder) {
  setenv("VARNHOLT_MAXIMUM_CPU_PROCESSES", "3", 1);
  renew();
  const std::string input = path("in.dat");
  const int64_t records = 150000;
  writeFile(input, makeRecords(records, 60, 4, 3000, 17));
  std::string merged;
  {
    CoreRun core({input}, {makeDir("work")}, int64_t{256} << 20, 60, 4);
    vhppctl_init();
    // A known size far below the data's: loads are added as the records come, all kept.
    planLoadsAddedAsRecordsCome(core);
    KeyAddress* table = nullptr;
    int64_t n = -1;
    ASSERT_EQ(raisedMessageNumber([&] {
                vhParallelSortPhase1Control(&core.run);
                n = vh_output_set_of_kept_loads(&core.run, &table);
                vh_workers_end();
              }),
              0);
    EXPECT_EQ(core.run.stringsWritten, 0);
    EXPECT_GT(core.run.stringCount, 2) << "several loads are merged";
    ASSERT_EQ(n, records);
    for (int64_t i = 0; i < n; ++i) merged.append(reinterpret_cast<const char*>(table[i]), 60);
    // The merged table lies beside the loads: not beyond the run's memory.
    core.plan.memory = 8 << 20;
    EXPECT_EQ(vh_output_set_of_kept_loads(&core.run, &table), -1);
    vh_sort_core_end(&core.run);
  }
  EXPECT_TRUE(merged == gnuSorted(input, 4)) << "output set differs";
  {
    writeFile(input, makeRecords(200000, 60, 4, 3000, 11));
    CoreRun core({input}, {makeDir("work")}, 2 << 20, 60, 4);
    KeyAddress* table = nullptr;
    int64_t n = 0;
    ASSERT_EQ(raisedMessageNumber([&] {
                vhppctl_init();
                vhParallelSortPhase1Control(&core.run);
                n = vh_output_set_of_kept_loads(&core.run, &table);
                vh_workers_end();
              }),
              0);
    EXPECT_GT(core.run.stringsWritten, 0);
    EXPECT_EQ(n, -1) << "strings on sortwork make no output set";
    EXPECT_EQ(table, nullptr);
    vh_sort_core_end(&core.run);
  }
}

// Two inputs, the second of variable records with their 2-byte lengths: a record never splits
// across the end of its file and the sequence runs on from one file to the next. Spilled, and
// held in memory with workers to spare, which touch the loads ahead of the records as the first
// cut buffer counts them.
TEST_F(ParallelPhase1, VariableRecordsOverTwoFilesMatchGnuSort) {
  std::mt19937 rng(3);
  std::string lines;
  std::string framed[2];
  for (int r = 0; r < 120000; ++r) {
    std::string line;
    for (int i = 0; i < 3; ++i) line += static_cast<char>('a' + rng() % 5);
    line += std::to_string(r);
    line.resize(6 + rng() % 120, '=');
    line += '\n';
    lines += line;
    std::string& f = framed[r < 50000 ? 0 : 1];
    f += static_cast<char>(line.size() >> 8);
    f += static_cast<char>(line.size() & 0xFF);
    f += line;
  }
  writeFile(path("a.dat"), framed[0]);
  writeFile(path("b.dat"), framed[1]);
  writeFile(path("lines.txt"), lines);
  const std::string expected = gnuSorted(path("lines.txt"), 3);
  struct Case {
    const char* cpuWorkers;
    int64_t memory;
    bool spills;
  };
  for (const Case& c : {Case{"3", 1 << 20, true}, Case{"7", 64 << 20, false}}) {
    SCOPED_TRACE(c.cpuWorkers);
    setenv("VARNHOLT_MAXIMUM_CPU_PROCESSES", c.cpuWorkers, 1);
    renew();
    unlink(path("out.dat").c_str());
    {
      CoreRun core({path("a.dat"), path("b.dat")}, {makeDir("work")}, c.memory, 127, 3);
      core.run.context = vh_sort_core_context(&core.key, 1, 1, 0, ' ');
      core.run.variable = 1;
      core.source.kind = kSourcePrefixed;
      core.block.format = 1;
      core.addOutput(path("out.dat"));
      ASSERT_EQ(runParallel(&core), 0);
      EXPECT_EQ(core.run.stringsWritten > 1, c.spills);
      vh_sort_core_end(&core.run);
    }
    EXPECT_TRUE(readFile(path("out.dat")) == expected) << "output differs";
  }
}

// An aggregation object whose parts add up the bytes of every record they are given.
struct SummingParts {
  AggregationObject object;
  AggregationPart parts[2];
  int32_t recordLength;
  int64_t records[2];
  int64_t sums[2];
  int32_t loads[2];
  int32_t prepared[2];
  int32_t delivered[2];
  int32_t finishCalls;
};

int32_t partOf(AggregationObject* object, const AggregationBatch* batch) {
  return static_cast<int32_t>(batch->part - reinterpret_cast<SummingParts*>(object)->parts);
}

void sumLoad(AggregationObject* object, AggregationBatch* batch, RecordInstance*,
             ValueEvaluationState*) {
  auto* s = reinterpret_cast<SummingParts*>(object);
  const int32_t p = partOf(object, batch);
  for (int32_t i = 0; i < batch->recordCount; ++i) {
    for (int32_t k = 0; k < s->recordLength; ++k) s->sums[p] += batch->records[i][k];
  }
  s->records[p] += batch->recordCount;
  ++s->loads[p];
}

void prepareSum(AggregationObject* object, AggregationBatch* batch, RecordInstance*,
                ValueEvaluationState*) {
  ++reinterpret_cast<SummingParts*>(object)->prepared[partOf(object, batch)];
}

void giveSum(AggregationObject*, AggregationBatch* batch, RecordInstance*, ValueEvaluationState*) {
  batch->recordCount = 1;  // one summary record per part
  batch->carryCount = 0;
}

const AggregationRoutines kSumming{sumLoad, prepareSum, giveSum};

void* cloneSumming(void* object) {
  auto* copy = new SummingParts;
  *copy = *static_cast<SummingParts*>(object);
  return copy;
}
void releaseSumming(void* clone) { delete static_cast<SummingParts*>(clone); }
const CloneOperations kSummingOperations{cloneSumming, releaseSumming};

void deliverSum(void* owner, AggregationSlot* slot) {
  auto* s = static_cast<SummingParts*>(owner);
  s->delivered[partOf(&s->object, &slot->batch)] += slot->batch.recordCount;
}
void finishSum(void* owner) { ++static_cast<SummingParts*>(owner)->finishCalls; }

// An aggregating run takes the parallel control's reading and loads: every record reaches each
// part exactly once, over several loads, inline and on workers.
TEST_F(ParallelPhase1, AggregatingRunGivesEveryRecordToEveryPartOnce) {
  constexpr int64_t kRecords = 150000;
  constexpr int kLength = 60;
  const std::string input = path("in.dat");
  const std::string bytes = makeRecords(kRecords, kLength, 4, 3000, 11);
  writeFile(input, bytes);
  int64_t fileSum = 0;
  for (unsigned char b : bytes) fileSum += b;
  for (const char* cpu : {"0", "3"}) {
    SCOPED_TRACE(cpu);
    setenv("VARNHOLT_MAXIMUM_CPU_PROCESSES", cpu, 1);
    renew();
    SummingParts s{};
    s.object = AggregationObject{&kSummingOperations, 2, s.parts, &kSumming};
    s.recordLength = kLength;
    {
      CoreRun core({input}, {makeDir("work")}, 2 << 20, kLength, 4);
      ASSERT_EQ(raisedMessageNumber([&] {
                  vhppctl_init();
                  vh_parallel_records_to_outputs(
                      &core.run, &s.object, AggregationHooks{nullptr, finishSum, deliverSum, &s});
                  vh_workers_end();
                }),
                0);
      EXPECT_EQ(core.run.recordsIn, kRecords);
      EXPECT_EQ(core.run.stringsWritten, 0) << "nothing is sorted or spilled";
      vh_sort_core_end(&core.run);
    }
    EXPECT_EQ(s.finishCalls, 1);
    for (int p = 0; p < 2; ++p) {
      SCOPED_TRACE(p);
      EXPECT_EQ(s.records[p], kRecords);
      EXPECT_EQ(s.sums[p], fileSum);
      EXPECT_GT(s.loads[p], 1) << "2 MiB of memory holds the records in several loads";
      EXPECT_EQ(s.prepared[p], 1);
      EXPECT_EQ(s.delivered[p], 1);
    }
  }
}

// Records taken unsorted: every output receives the input byte for byte, in input order, over
// many loads, inline and on workers; nothing is sorted or spilled.
struct FinishCount {
  int32_t calls;
};
void countFinish(void* owner) { ++static_cast<FinishCount*>(owner)->calls; }

int recordsToOutputs(CoreRun* core, FinishCount* finish) {
  return raisedMessageNumber([&] {
    vhppctl_init();
    vh_parallel_records_to_outputs(&core->run, nullptr,
                                   AggregationHooks{nullptr, countFinish, nullptr, finish});
    vh_workers_end();
  });
}

TEST_F(ParallelPhase1, RecordsWithoutAggregationReachEveryOutputInInputOrder) {
  struct Case {
    int64_t records;
    int length;
    int64_t memory;
  };
  // Small loads, and loads large enough that a sort would split them between partitions.
  const Case cases[] = {{150000, 60, 2 << 20}, {700000, 20, 24 << 20}};
  for (const Case& k : cases) {
    const std::string input = path("in.dat");
    writeFile(input, makeRecords(k.records, k.length, 4, 3000, 5));
    for (const char* cpu : {"0", "3"}) {
      SCOPED_TRACE(testing::Message() << k.records << " records, cpu " << cpu);
      setenv("VARNHOLT_MAXIMUM_CPU_PROCESSES", cpu, 1);
      renew();
      FinishCount finish{};
      {
        CoreRun core({input}, {makeDir("work")}, k.memory, k.length, 4);
        core.addOutput(path("a.out"));
        core.addOutput(path("b.out"));
        ASSERT_EQ(recordsToOutputs(&core, &finish), 0);
        EXPECT_EQ(core.run.recordsIn, k.records);
        EXPECT_EQ(core.run.recordsOut, k.records);
        EXPECT_EQ(core.run.stringsWritten, 0);
        vh_sort_core_end(&core.run);
      }
      EXPECT_EQ(finish.calls, 1);
      EXPECT_EQ(shell("cmp -s '" + input + "' '" + path("a.out") + "'"), 0);
      EXPECT_EQ(shell("cmp -s '" + input + "' '" + path("b.out") + "'"), 0);
    }
  }
}

// Variable records over two files: the second file's records follow the first's, each written
// without its length, as `cat` joins the lines.
TEST_F(ParallelPhase1, VariableRecordsOfTwoFilesGoOutInFileOrder) {
  setenv("VARNHOLT_MAXIMUM_CPU_PROCESSES", "3", 1);
  renew();
  std::mt19937 rng(7);
  std::string framed[2];
  std::string lines[2];
  for (int r = 0; r < 90000; ++r) {
    std::string line = std::to_string(r);
    line.resize(3 + rng() % 100, '-');
    line += '\n';
    const int f = r < 40000 ? 0 : 1;
    lines[f] += line;
    framed[f] += static_cast<char>(line.size() >> 8);
    framed[f] += static_cast<char>(line.size() & 0xFF);
    framed[f] += line;
  }
  writeFile(path("a.dat"), framed[0]);
  writeFile(path("b.dat"), framed[1]);
  writeFile(path("a.txt"), lines[0]);
  writeFile(path("b.txt"), lines[1]);
  FinishCount finish{};
  {
    CoreRun core({path("a.dat"), path("b.dat")}, {makeDir("work")}, 1 << 20, 127, 3);
    core.run.context = vh_sort_core_context(&core.key, 1, 1, 0, ' ');
    core.run.variable = 1;
    core.source.kind = kSourcePrefixed;
    core.block.format = 1;
    core.addOutput(path("out.dat"));
    ASSERT_EQ(recordsToOutputs(&core, &finish), 0);
    vh_sort_core_end(&core.run);
  }
  EXPECT_EQ(shell("cat '" + path("a.txt") + "' '" + path("b.txt") + "' | cmp -s - '" +
                  path("out.dat") + "'"),
            0);
}

// A run with its own sink takes every load on the control's thread, in input order.
void collectRecords(void* context, const KeyAddress* records, int32_t count,
                    const SortRunState* run) {
  auto* out = static_cast<std::string*>(context);
  for (int32_t i = 0; i < count; ++i) {
    out->append(reinterpret_cast<const char*>(records[i]),
                static_cast<size_t>(vh_stored_length(run, records[i])));
  }
}

TEST_F(ParallelPhase1, RecordsWithoutAggregationGoToTheRunsSinkInOrder) {
  setenv("VARNHOLT_MAXIMUM_CPU_PROCESSES", "3", 1);
  renew();
  const std::string data = makeRecords(80000, 40, 3, 100, 2);
  writeFile(path("in.dat"), data);
  std::string collected;
  FinishCount finish{};
  {
    CoreRun core({path("in.dat")}, {makeDir("work")}, 1 << 20, 40, 3);
    core.run.sink = collectRecords;
    core.run.sinkContext = &collected;
    ASSERT_EQ(recordsToOutputs(&core, &finish), 0);
    vh_sort_core_end(&core.run);
  }
  EXPECT_TRUE(collected == data);
}

// A full device ends the run with message 75, not a stop of the process.
TEST_F(ParallelPhase1, AWriteFailureOfAnOutputIsMessage75) {
  setenv("VARNHOLT_MAXIMUM_CPU_PROCESSES", "3", 1);
  renew();
  writeFile(path("in.dat"), makeRecords(60000, 40, 3, 100, 4));
  FinishCount finish{};
  CoreRun core({path("in.dat")}, {makeDir("work")}, 1 << 20, 40, 3);
  core.addOutput("/dev/full");
  EXPECT_EQ(recordsToOutputs(&core, &finish), 75);
  vh_sort_core_end(&core.run);
}

TEST_F(ParallelPhase1, StopAfterKeepsExactlyThatManyRecords) {
  setenv("VARNHOLT_MAXIMUM_CPU_PROCESSES", "3", 1);
  renew();
  const std::string data = makeRecords(50000, 20, 3, 50, 9);
  writeFile(path("in.dat"), data);
  {
    CoreRun core({path("in.dat")}, {makeDir("work")}, 1 << 20, 20, 3);
    core.block.selection.preStopAfter = 1234;
    core.addOutput(path("out.dat"));
    ASSERT_EQ(runParallel(&core), 0);
    EXPECT_EQ(core.run.recordsIn, 1234);
    vh_sort_core_end(&core.run);
  }
  writeFile(path("first.dat"), data.substr(0, 1234 * 20));
  EXPECT_TRUE(readFile(path("out.dat")) == gnuSorted(path("first.dat"), 3));
}

TEST_F(ParallelPhase1, RecordCutShortByTheEndOfItsFileIsRefused) {
  writeFile(path("in.dat"), makeRecords(30000, 20, 3, 5, 1) + "abc");
  CoreRun core({path("in.dat")}, {makeDir("work")}, 1 << 20, 20, 3);
  core.addOutput(path("out.dat"));
  EXPECT_EQ(runParallel(&core), kMsgRecordLength);
  vh_sort_core_end(&core.run);
}

// A partition takes records while both its bytes and its entries last; each gets its input
// sequence number and, for variable records, its length in front of its data. Under a key
// minimum above the records' length each is stored padded with the fill byte up to it (its
// length stays), and the padding counts in the bytes it takes.
TEST_F(ParallelPhase1, PartitionTakesRecordsWhileTheyFit) {
  struct Case {
    const char* what;
    int32_t variable;
    int64_t sliceBytes;
    int32_t sliceEntries;
    int32_t stored;
    int32_t keyMinimum;
  };
  const Case cases[] = {
      {"bytes run out", 0, 2 * (8 + 5) + 12, 10, 2, 0},
      {"entries run out", 0, 1000, 3, 3, 0},
      {"all fit, variable", 1, 1000, 10, 4, 0},
      {"nothing fits", 1, 8, 10, 0, 0},
      {"padded to the key minimum", 1, 1000, 10, 4, 7},
      {"padding runs out of bytes", 1, 3 * (10 + 7) + 16, 10, 3, 7},
      {"key minimum within the records", 1, 1000, 10, 4, 3},
  };
  const char* texts[] = {"aaaaa", "bbbbb", "ccccc", "ddddd"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<unsigned char> records(1000);
    std::vector<KeyAddress> table(16);
    KatPartition part{};
    part.sliceRecordStart = part.sliceRecordCursor = records.data();
    part.sliceRecordBytes = c.sliceBytes;
    part.sliceTableStart = part.sliceTableCursor = table.data();
    part.sliceEntries = c.sliceEntries;
    part.shortestRecord = kRsaNoShortestRecord;
    const unsigned char* data[4];
    int32_t lengths[4];
    for (int i = 0; i < 4; ++i) {
      data[i] = reinterpret_cast<const unsigned char*>(texts[i]);
      lengths[i] = 5;
    }
    Phase1ReadBuffer b{};
    b.data = data;
    b.lengths = lengths;
    b.count = 4;
    b.sequence = 1000;
    b.partition = &part;
    const int32_t prefix = 8 + (c.variable != 0 ? 2 : 0);
    EXPECT_EQ(vh_store_into_partition(&b, prefix, c.variable, c.keyMinimum, '~'), c.stored);
    EXPECT_EQ(b.first, c.stored);
    EXPECT_EQ(b.count, 4 - c.stored);
    EXPECT_EQ(part.filledCount, c.stored);
    const int32_t held = std::max(5, c.keyMinimum);
    EXPECT_EQ(part.sliceRecordCursor - records.data(), c.stored * (prefix + held));
    for (int i = 0; i < c.stored; ++i) {
      const unsigned char* at = table[i];
      EXPECT_EQ(at, records.data() + i * (prefix + held) + prefix);
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(at), held),
                std::string(texts[i]) + std::string(held - 5, '~'));
      EXPECT_EQ(at[-prefix + 7], 1000 + i - 768);  // low byte of the big-endian sequence
      EXPECT_EQ(at[-prefix + 6], 3);
      if (c.variable != 0) {
        EXPECT_EQ(at[-1], 5);
      }
    }
    if (c.stored > 0) {
      EXPECT_EQ(part.shortestRecord, 5);
    }
  }
}

// The partitions' filled entries become one table from the area's start.
TEST_F(ParallelPhase1, ClosedAreaJoinsItsPartitions) {
  std::vector<unsigned char> records(300);
  std::vector<KeyAddress> table(30);
  RecordStorageArea area{};
  area.tableStart = table.data();
  area.tableCapacity = 30;
  area.areaStart = records.data();
  area.recordBytes = 300;
  KatPartition parts[3]{};
  const int filled[3] = {2, 0, 3};
  for (int i = 0; i < 3; ++i) {
    parts[i].sliceTableStart = table.data() + 10 * i;
    parts[i].filledCount = filled[i];
    parts[i].sliceRecordCursor = records.data() + 100 * i + 7 * filled[i];
    parts[i].shortestRecord = 10 + i;
    parts[i].nullKeyFlag = i == 2 ? 1 : 0;
    for (int k = 0; k < filled[i]; ++k) table[10 * i + k] = records.data() + 100 * i + k;
    if (i < 2) parts[i].next = &parts[i + 1];
  }
  area.partitions = &parts[0];
  vh_close_partitioned_area(&area);
  ASSERT_EQ(area.entryCount, 5);
  const KeyAddress expected[5] = {records.data(), records.data() + 1, records.data() + 200,
                                  records.data() + 201, records.data() + 202};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(table[i], expected[i]) << i;
  EXPECT_EQ(area.shortestRecord, 10);
  EXPECT_EQ(area.nullKeyFlag, 1);
}

// The touch ahead of a load covers exactly what its records will write, as the partitions fill
// alike: per partition the leading record bytes and table entries of its share, in stretches of
// at most the chunk, each byte once, every partition's parts listed from their ends backwards.
TEST_F(ParallelPhase1, PrefaultCoversWhatTheRecordsWriteAndNoMore) {
  struct Case {
    const char* what;
    int32_t partitions;
    int64_t records;
    int64_t span;
    int64_t chunk;
    int32_t capacity;  // stretches out has room for
  };
  const Case cases[] = {
      {"one partition, part of it", 1, 30, 108, 1000, 1000},
      {"three partitions filled", 3, 1000000, 108, 1024, 1000},
      {"three partitions, records not divisible", 3, 31, 108, 512, 1000},
      {"table runs out before the bytes", 3, 1000000, 20, 4096, 1000},
      {"stretches larger than any part", 3, 50, 108, 1 << 20, 1000},
      {"no records", 3, 0, 108, 1024, 1000},
      {"room for a few stretches only", 3, 1000000, 108, 256, 5},
  };
  constexpr int64_t kBytes = 30000;
  constexpr int32_t kEntries = 200;
  std::vector<unsigned char> memory(kBytes + 8 * kEntries);
  RecordStorageArea area{};
  area.areaStart = memory.data();
  area.recordBytes = kBytes;
  area.tableStart = reinterpret_cast<KeyAddress*>(memory.data() + kBytes);
  area.tableCapacity = kEntries;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // What the records write, as vhPartitionKatAndRsa cuts the area and they fill it.
    std::vector<int> expected(memory.size(), 0);
    std::vector<int64_t> ends;  // per partition: where its record share and its table share end
    const int64_t bytesPerPart = kBytes / c.partitions / 8 * 8;
    const int32_t entriesPerPart = kEntries / c.partitions;
    for (int32_t k = 0; k < c.partitions; ++k) {
      const bool last = k == c.partitions - 1;
      const int64_t bytes = last ? kBytes - (c.partitions - 1) * bytesPerPart : bytesPerPart;
      const int64_t entries = last ? kEntries - (c.partitions - 1) * entriesPerPart : entriesPerPart;
      const int64_t share = std::min({c.records / c.partitions + (k < c.records % c.partitions),
                                      bytes / c.span, entries});
      for (int64_t i = 0; i < share * c.span; ++i) expected[k * bytesPerPart + i] = 1;
      for (int64_t i = 0; i < share * 8; ++i) expected[kBytes + 8 * k * entriesPerPart + i] = 1;
      if (share > 0) {
        ends.push_back(k * bytesPerPart + share * c.span);
        ends.push_back(kBytes + 8 * k * entriesPerPart + share * 8);
      }
    }
    std::vector<Phase1Prefault> out(static_cast<size_t>(c.capacity) + 1);
    const int32_t n = vh_plan_load_prefault(&area, c.partitions, c.records, c.span, c.chunk,
                                            out.data(), c.capacity);
    ASSERT_LE(n, c.capacity);
    std::vector<int> touched(memory.size(), 0);
    for (int32_t i = 0; i < n; ++i) {
      const int64_t from = out[i].start - memory.data();
      ASSERT_GT(out[i].bytes, 0);
      ASSERT_LE(out[i].bytes, c.chunk);
      ASSERT_GE(from, 0);
      ASSERT_LE(from + out[i].bytes, static_cast<int64_t>(memory.size()));
      int64_t unwritten = 0;
      int64_t twice = 0;
      for (int64_t b = from; b < from + out[i].bytes; ++b) {
        unwritten += expected[b] == 0 ? 1 : 0;
        twice += touched[b]++ != 0 ? 1 : 0;
      }
      EXPECT_EQ(unwritten, 0) << "bytes of stretch " << i << " that no record writes";
      EXPECT_EQ(twice, 0) << "bytes of stretch " << i << " touched before";
    }
    if (n < c.capacity) {
      EXPECT_EQ(touched, expected) << "every byte the records write is touched";
    }
    // The first stretches end where the partitions' shares end, each part in turn: the parts
    // go backwards from their ends.
    for (size_t i = 0; i < ends.size() && i < static_cast<size_t>(n); ++i) {
      EXPECT_EQ(out[i].start + out[i].bytes - memory.data(), ends[i]) << "stretch " << i;
    }
  }
}

TEST_F(ParallelPhase1, ParallelInputCountFollowsItsSetting) {
  struct Case {
    const char* setting;  // null: unset
    int32_t wanted;
    int allowed;
    int32_t count;
  };
  const Case cases[] = {
      {nullptr, 4, 1, 4}, {nullptr, 4, 0, 1}, {"0", 4, 1, 1}, {"-3", 4, 1, 1},
      {"2", 4, 0, 2},     {"9", 4, 1, 4},     {"x", 4, 1, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting != nullptr ? c.setting : "unset");
    if (c.setting != nullptr) {
      setenv("VARNHOLT_PARALLEL_INPUT", c.setting, 1);
    } else {
      unsetenv("VARNHOLT_PARALLEL_INPUT");
    }
    EXPECT_EQ(vh_parallel_input_count(c.wanted, c.allowed), c.count);
  }
  unsetenv("VARNHOLT_PARALLEL_INPUT");
}

// Each try after a failed one plans with the product of the shares so far: 100, 90, 72, 50 ...
// down to 0 percent, where no plan is made.
TEST_F(ParallelPhase1, ReplanningShrinksTheShareByTheProductOfTheTries) {
  CoreRun core({path("none.dat")}, {}, 64 << 20, 100, 10);
  core.plan.phase1Layout.recordBytes = 40 << 20;
  core.plan.phase1Layout.keyEntries = 300000;
  core.plan.phase1Layout.areaCount = 1;
  core.plan.bufferPlan.inputBufferSize = 1 << 20;
  Phase1BufferPlan plan{};
  RsaLayout layout{};
  const int32_t expected[] = {100, 90, 72, 50, 30, 15, 6, 1};
  int64_t previous = INT64_MAX;
  for (int i = 0; i < 8; ++i) {
    ASSERT_EQ(vh_plan_parallel_phase1(100 - 10 * i, &core.run, 512, &plan, &layout), 1) << i;
    EXPECT_EQ(plan.percent, expected[i]);
    const int64_t loads = layout.recordBytes * layout.areaCount;
    EXPECT_LE(loads, previous);
    previous = loads;
  }
  EXPECT_EQ(vh_plan_parallel_phase1(20, &core.run, 512, &plan, &layout), 0);
}

// What phase 1 holds at once stays within the sort's memory, serial or parallel: the loads,
// the distribution tables of every load sorting at once, the read buffers (two for the serial
// phase 1 over files, each with its carry area) and the sortwork writer's buffer.
TEST_F(ParallelPhase1, PhaseOneHoldsNoMoreThanTheMemory) {
  setenv("VARNHOLT_MAXIMUM_CPU_PROCESSES", "7", 1);
  vhppctl_init();
  for (int64_t memory : {int64_t{16} << 20, int64_t{128} << 20, int64_t{1} << 30}) {
    for (int length : {100, 2000}) {
      CoreRun core({path("none.dat")}, {}, memory, length, 10);
      vh_plan_sort_run(&core.run);
      const RsaLayout& serial = core.plan.phase1Layout;
      const int64_t read = core.plan.bufferPlan.inputBufferSize;
      const int64_t write = core.plan.outputPlan.recordBufferSize;
      const int64_t tablesPerEntry = 8 + kDsortTableBytesPerEntry;
      const int64_t carry = length + 2;
      EXPECT_LE(serial.recordBytes + tablesPerEntry * serial.keyEntries + kDsortTableBytes +
                    2 * (read + carry) + write,
                memory)
          << memory << " " << length;
      Phase1BufferPlan plan{};
      RsaLayout loads{};
      if (vh_plan_parallel_phase1(100, &core.run, carry, &plan, &loads) == 0) continue;
      const int64_t held =
          loads.areaCount * (loads.recordBytes + tablesPerEntry * loads.keyEntries +
                             kDsortTableBytes) +
          plan.inputBufferCount * (plan.inputBufferSize + carry) + write;
      EXPECT_LE(held, memory) << memory << " " << length;
      EXPECT_GE(held, memory * 3 / 4) << "the loads use the memory: " << memory << " " << length;
    }
  }
  vh_workers_end();
}

// Loads that carry records to an aggregation are cut to the cap, their key entries in the same
// ratio; the number of loads and partitions stays the memory's.
TEST_F(ParallelPhase1, AggregatedLoadsKeepToTheirCap) {
  setenv("VARNHOLT_MAXIMUM_CPU_PROCESSES", "7", 1);
  vhppctl_init();
  CoreRun core({path("none.dat")}, {}, int64_t{1} << 30, 25, 10);
  vh_plan_sort_run(&core.run);
  Phase1BufferPlan free{};
  RsaLayout loads{};
  ASSERT_EQ(vh_plan_parallel_phase1(100, &core.run, 27, &free, &loads), 1);
  ASSERT_GT(loads.recordBytes, int64_t{8} << 20);
  Phase1BufferPlan capped{};
  capped.loadLimit = int64_t{8} << 20;
  RsaLayout small{};
  ASSERT_EQ(vh_plan_parallel_phase1(100, &core.run, 27, &capped, &small), 1);
  EXPECT_EQ(small.recordBytes, int64_t{8} << 20);
  EXPECT_EQ(small.minimumRecordBytes, small.recordBytes);
  EXPECT_NEAR(static_cast<double>(small.keyEntries) / loads.keyEntries,
              static_cast<double>(small.recordBytes) / loads.recordBytes, 0.001);
  EXPECT_EQ(small.largestCount, loads.largestCount);
  EXPECT_EQ(capped.partitions, free.partitions);
  vh_workers_end();
}

TEST_F(ParallelPhase1, AggregationBufferMemoryOfOneInputAndOneOutput) {
  int64_t merge = 0;
  int64_t total = 0;
  vh_aggregation_buffer_memory(1, 1, &merge, &total);
  EXPECT_EQ(merge, 24LL << 20);
  EXPECT_EQ(total, 30LL << 20);
  vh_aggregation_buffer_memory(2, 3, &merge, &total);
  EXPECT_EQ(merge, (6 + 3) * (4LL << 20));
  EXPECT_EQ(total, merge + 4 * (2LL << 20));
}

// Which file sorts take the parallel phase 1: by default files of at least 100 MiB with enough
// memory, with VARNHOLT_ULTRA=1234 any file, with VARNHOLT_ULTRA=0 none. The inputs are sparse
// files: only their sizes count.
TEST_F(ParallelPhase1, TheDataSizeAndTheSettingChooseTheParallelPhase1) {
  struct Case {
    const char* what;
    int64_t bytes;
    const char* ultra;  // null: unset
    int wanted;
  };
  const Case cases[] = {
      {"large, default", 120LL << 20, nullptr, 1},
      {"large, off", 120LL << 20, "0", 0},
      {"small, default", 6LL << 20, nullptr, 0},
      {"small, any file", 6LL << 20, "1234", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    setenv("VARNHOLT_MAXIMUM_CPU_PROCESSES", "3", 1);
    if (c.ultra != nullptr) {
      setenv("VARNHOLT_ULTRA", c.ultra, 1);
    } else {
      unsetenv("VARNHOLT_ULTRA");
    }
    renew();
    const std::string input = path("sparse.dat");
    ASSERT_EQ(shell("truncate -s " + std::to_string(c.bytes) + " '" + input + "'"), 0);
    CoreRun core({input}, {makeDir("work")}, 512LL << 20, 100, 10);
    int wanted = -1;
    ASSERT_EQ(raisedMessageNumber([&] {
                vhppctl_init();
                wanted = vh_parallel_phase1_wanted(&core.run);
              }),
              0);
    EXPECT_EQ(wanted, c.wanted);
    shell("rm -f '" + input + "'");
  }
  unsetenv("VARNHOLT_ULTRA");
}

// ---- End to end through the command program -------------------------------------------------

class ParallelSortCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tlv_pp1cmd_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    program_ = std::string(TALVANE_BINARY_DIR) + "/tools/talvane/talvane";
    struct stat st {};
    if (stat(program_.c_str(), &st) != 0) GTEST_SKIP() << "the command program is not built";
  }
  void TearDown() override {
    if (!dir_.empty()) shell("rm -rf '" + dir_ + "'");
  }
  int run(const std::string& task, const std::string& environment) {
    writeFile(dir_ + "/job.task", task);
    shell("rm -f '" + dir_ + "/out.txt'");
    const int status = std::system(("cd '" + dir_ + "' && env " + environment + " '" + program_ +
                                    "' < job.task > job.log 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string dir_;
  std::string program_;
};

// A line file of more than 5120 KiB with many equal keys, sorted serially and through the
// parallel control with several CPU workers, with the memory each plans and with less memory
// than the data: every output is GNU sort's.
TEST_F(ParallelSortCommand, SerialAndParallelRunsGiveGnuSortsOutput) {
  std::mt19937 rng(17);
  std::string data;
  for (int r = 0; data.size() < 6u << 20; ++r) {
    std::string line;
    for (int i = 0; i < 3; ++i) line += static_cast<char>('A' + rng() % 4);
    line += ' ' + std::to_string(r) + ' ';
    line.resize(line.size() + rng() % 90, 'x');
    data += line + '\n';
  }
  writeFile(dir_ + "/in.txt", data);
  ASSERT_EQ(shell("cd '" + dir_ + "' && LC_ALL=C sort -s -k1.1,1.3 in.txt > gnu.txt"), 0);
  const std::string expected = readFile(dir_ + "/gnu.txt");
  // The last memory is too small to cut into loads: the parallel setting then sorts serially.
  const char* memories[] = {"", "/MEMORY 2 MEGABYTES\n", "/MEMORY 300 KILOBYTES\n"};
  const char* environments[] = {
      "VARNHOLT_ULTRA=0",
      "VARNHOLT_ULTRA=1234 VARNHOLT_MAXIMUM_CPU_PROCESSES=0",
      "VARNHOLT_ULTRA=1234 VARNHOLT_MAXIMUM_CPU_PROCESSES=3",
      "VARNHOLT_ULTRA=1234 VARNHOLT_MAXIMUM_CPU_PROCESSES=7 VARNHOLT_PARALLEL_INPUT=0",
  };
  for (const char* memory : memories) {
    for (const char* environment : environments) {
      SCOPED_TRACE(std::string(memory) + environment);
      ASSERT_EQ(run(std::string(memory) + "/INFILE in.txt STREAM LF\n/KEYS 1 CHARACTER 3\n"
                                          "/WORKSPACE " + dir_ + "\n/OUTFILE out.txt STREAM LF\n",
                    environment),
                0)
          << readFile(dir_ + "/job.log");
      EXPECT_TRUE(readFile(dir_ + "/out.txt") == expected) << "output differs";
    }
  }
}

// Fixed and variable organisations and two line files (the first ending inside a record), cut
// by their input record procedures: the parallel control with three CPU workers gives the serial
// run's output byte for byte, and that is GNU sort's order of the fixed records as lines.
TEST_F(ParallelSortCommand, OrganisationsGiveTheSerialOutput) {
  std::mt19937 rng(29);
  std::string fixedLines;
  std::string framed;
  std::string varLines;
  for (int r = 0; r < 150000; ++r) {
    std::string key;
    for (int i = 0; i < 4; ++i) key += static_cast<char>('a' + rng() % 3);
    std::string f = key + std::to_string(r);
    f.resize(39, '.');
    fixedLines += f + '\n';
    std::string v = key + std::to_string(r);
    v.resize(v.size() + rng() % 60, '-');
    framed += static_cast<char>(v.size() >> 8);
    framed += static_cast<char>(v.size() & 0xFF);
    framed += v;
    varLines += v + '\n';
  }
  writeFile(dir_ + "/in.fix", fixedLines);
  writeFile(dir_ + "/in.var", framed);
  writeFile(dir_ + "/a.txt", varLines.substr(0, varLines.size() / 2 + 17));
  writeFile(dir_ + "/b.txt", varLines.substr(varLines.size() / 2 + 17));
  struct Case {
    const char* what;
    const char* files;
    const char* output;
    int status;  // the first line file ends inside a record: its last record is repaired (1)
    const char* gnu = nullptr;  // the shell pipeline whose output the runs must give, if any
  };
  const Case cases[] = {
      {"fixed", "/INFILE in.fix 40 FIXED\n", "/OUTFILE out.txt 40 FIXED\n", 0},
      {"variable", "/INFILE in.var VARIABLE 200\n", "/OUTFILE out.txt VARIABLE\n", 0},
      {"two line files", "/INFILE a.txt STREAM LF\n/INFILE b.txt STREAM LF\n",
       "/OUTFILE out.txt STREAM LF\n", 1},
      // The next read of an input runs while its last buffer is cut: the first file's own count
      // ends it with a read of it under way, and the task's count ends the reading with a read of
      // the second input under way.
      {"an input's own count ends it while it is read ahead",
       "/INFILE a.txt STREAM LF FSTOPAFTER 40000\n/INFILE b.txt STREAM LF\n",
       "/OUTFILE out.txt STREAM LF\n", 0,
       "(head -n 40000 a.txt; cat b.txt) | LC_ALL=C sort -s -k1.1,1.4"},
      {"the task's count ends the reading while it is read ahead",
       "/INFILE b.txt STREAM LF\n/INFILE b.txt STREAM LF\n/STOPAFTER 100000\n",
       "/OUTFILE out.txt STREAM LF\n", 0,
       "cat b.txt b.txt | head -n 100000 | LC_ALL=C sort -s -k1.1,1.4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string outputs[2];
    const char* environments[] = {"VARNHOLT_ULTRA=0",
                                  "VARNHOLT_ULTRA=1234 VARNHOLT_MAXIMUM_CPU_PROCESSES=3"};
    for (int i = 0; i < 2; ++i) {
      ASSERT_EQ(run(std::string("/MEMORY 3 MEGABYTES\n") + c.files + "/KEYS 1 CHARACTER 4\n" +
                        "/WORKSPACE " + dir_ + "\n" + c.output,
                    environments[i]),
                c.status)
          << readFile(dir_ + "/job.log");
      outputs[i] = readFile(dir_ + "/out.txt");
    }
    EXPECT_FALSE(outputs[0].empty());
    EXPECT_TRUE(outputs[0] == outputs[1]) << "parallel output differs";
    if (c.gnu != nullptr) {
      ASSERT_EQ(shell("cd '" + dir_ + "' && " + c.gnu + " > gnu.txt"), 0);
      EXPECT_TRUE(outputs[1] == readFile(dir_ + "/gnu.txt")) << "output differs from GNU sort's";
    }
  }
  ASSERT_EQ(shell("cd '" + dir_ + "' && LC_ALL=C sort -s -k1.1,1.4 in.fix > gnu.txt"), 0);
  ASSERT_EQ(run("/INFILE in.fix 40 FIXED\n/KEYS 1 CHARACTER 4\n/OUTFILE out.txt 40 FIXED\n",
                "VARNHOLT_ULTRA=1234 VARNHOLT_MAXIMUM_CPU_PROCESSES=3"),
            0);
  EXPECT_TRUE(readFile(dir_ + "/out.txt") == readFile(dir_ + "/gnu.txt"));
}

}  // namespace TALVANE_UNITY_ID
