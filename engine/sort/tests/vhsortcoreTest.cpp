// A sort larger than memory end to end through the sort core: phase 1 into memory loads,
// sorted strings spilled to sortwork files, merge passes through the tree of losers, sortwork
// removed; checked byte for byte against GNU sort.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "engine/api/tests/InvocationFixture.h"
#include "engine/api/tests/MessageCapture.h"
#include "engine/sort/tests/SortCoreRun.h"
#include "engine/api/InvocationContext.h"
#include "engine/api/vhinvoc.h"
#include "engine/sort/vhbfral.h"
#include "engine/sort/vhstep.h"
#include "engine/sort/vhsrtcore.h"
#include "engine/sort/vhswdir.h"

namespace {

using namespace sortcore_test;

class SortCore : public InvocationTest {
 protected:
  void SetUp() override {
    InvocationTest::SetUp();
    char pattern[] = "/tmp/tlv_sortcore_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    // A fault that writes without end must not fill the disk: files stop at 2 GiB.
    getrlimit(RLIMIT_FSIZE, &savedLimit_);
    rlimit limit = savedLimit_;
    limit.rlim_cur = 2UL << 30;
    setrlimit(RLIMIT_FSIZE, &limit);
    for (const char* v : {"VARNHOLT_IGNORE_CONTENTION", "VARNHOLT_MAX_IO_SIZE", "VARNHOLT_TIMETRACE",
                          "TLV_CONFIGURED_MEM_LIMIT"}) {
      unsetenv(v);
    }
  }
  void TearDown() override {
    InvocationTest::TearDown();
    setrlimit(RLIMIT_FSIZE, &savedLimit_);
    shell("rm -rf '" + dir_ + "'");
  }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  std::string makeDir(const std::string& name) const {
    std::string p = path(name);
    mkdir(p.c_str(), 0700);
    return p;
  }
  // GNU sort's stable order of the records by their first keyLength bytes.
  std::string gnuSorted(const std::string& input, int keyLength, const std::string& extra = "") {
    std::string out = input + ".gnu";
    EXPECT_EQ(shell("LC_ALL=C sort -s " + extra + " -k1.1,1." + std::to_string(keyLength) + " '" +
                    input + "' > '" + out + "'"),
              0);
    return readFile(out);
  }
  std::string dir_;
  rlimit savedLimit_{};
};

struct Variant {
  const char* what;
  int64_t records;
  int64_t memory;
  int workDirs;
  const char* env;  // NAME=value or null
};

TEST_F(SortCore, LargerThanMemoryMatchesGnuSort) {
  const Variant variants[] = {
      {"one work directory", 1000000, 1 << 20, 1, nullptr},
      {"two work directories", 300000, 600 << 10, 2, nullptr},
      {"contention ignored", 300000, 600 << 10, 2, "VARNHOLT_IGNORE_CONTENTION=0"},
      {"smallest transfer", 300000, 600 << 10, 1, "VARNHOLT_MAX_IO_SIZE=0"},
  };
  for (const Variant& v : variants) {
    SCOPED_TRACE(v.what);
    if (v.env != nullptr) putenv(const_cast<char*>(v.env));
    std::string input = path("in.dat");
    writeFile(input, makeRecords(v.records, 100, 10, 20000, 7));
    std::vector<std::string> work;
    for (int i = 0; i < v.workDirs; ++i) work.push_back(makeDir("work" + std::to_string(i)));
    {
      CoreRun core({input}, work, v.memory, 100, 10);
      core.addOutput(path("out.dat"));
      EXPECT_EQ(raisedMessageNumber([&] { vh_run_sort_phases(&core.run); }), 0);
      EXPECT_GT(core.run.stringsWritten, 1);
      EXPECT_GE(core.run.mergePasses, 2);
      EXPECT_EQ(core.run.recordsIn, v.records);
      EXPECT_EQ(core.run.recordsOut, v.records);
      if (v.workDirs == 2) {
        // Which directory takes the next extent follows measured write times, so only the use of
        // the directories as a whole is certain.
        // Sortwork files leave their folder as soon as they are open: the set's files name it.
        int used = 0;
        for (const SortworkFile* f = core.sortwork.directories->files; f != nullptr; f = f->next) {
          const std::string name = f->name;
          used += name.rfind(work[0] + "/", 0) == 0 || name.rfind(work[1] + "/", 0) == 0 ? 1 : 0;
        }
        EXPECT_GT(used, 0);
      }
      vh_sort_core_end(&core.run);
      for (const auto& w : work) EXPECT_EQ(sortworkFilesIn(w), 0) << w;
    }
    EXPECT_TRUE(readFile(path("out.dat")) == gnuSorted(input, 10)) << "output differs";
    if (v.env != nullptr) unsetenv(std::string(v.env).substr(0, std::string(v.env).find('=')).c_str());
    renew();
  }
}

TEST_F(SortCore, InputThatFitsOneLoadMakesNoSortworkFile) {
  std::string input = path("in.dat");
  writeFile(input, makeRecords(5000, 40, 6, 300, 3));
  std::string work = makeDir("work");
  CoreRun core({input}, {work}, 8 << 20, 40, 6);
  core.addOutput(path("out.dat"));
  ASSERT_EQ(raisedMessageNumber([&] { vh_run_sort_phases(&core.run); }), 0);
  EXPECT_EQ(core.run.stringsWritten, 0);
  EXPECT_EQ(core.sortwork.directories->fileCount, 0);
  EXPECT_EQ(sortworkFilesIn(work), 0);
  vh_sort_core_end(&core.run);
  EXPECT_TRUE(readFile(path("out.dat")) == gnuSorted(input, 6));
}

TEST_F(SortCore, SeveralInputsAndTwoOutputsGiveIdenticalFiles) {
  std::string a = path("a.dat");
  std::string b = path("b.dat");
  std::string empty = path("empty.dat");
  writeFile(a, makeRecords(40000, 30, 4, 500, 11));
  writeFile(empty, "");
  writeFile(b, makeRecords(25000, 30, 4, 500, 12));
  std::string work = makeDir("work");
  CoreRun core({a, empty, b}, {work}, 256 << 10, 30, 4);
  core.addOutput(path("out1.dat"));
  core.addOutput(path("out2.dat"));
  ASSERT_EQ(raisedMessageNumber([&] { vh_run_sort_phases(&core.run); }), 0);
  vh_sort_core_end(&core.run);
  writeFile(path("all.dat"), readFile(a) + readFile(b));
  std::string expected = gnuSorted(path("all.dat"), 4);
  EXPECT_TRUE(readFile(path("out1.dat")) == expected);
  EXPECT_TRUE(readFile(path("out2.dat")) == expected);
}

TEST_F(SortCore, SortedAndPartlySortedInputsMatchGnuSort) {
  // Sorted input gives strings whose key ranges do not overlap: they are copied one after
  // another. Sorted runs with a random middle give both copied and merged groups.
  std::string random = makeRecords(40000, 20, 3, 4000, 31);
  writeFile(path("random.dat"), random);
  std::string sorted = gnuSorted(path("random.dat"), 3);
  std::string middle = makeRecords(10000, 20, 3, 4000, 32);
  const std::string inputs[] = {sorted, sorted.substr(0, 400000) + middle + sorted.substr(400000)};
  for (const char* removal : {"", "-u"}) {
    for (const std::string& data : inputs) {
      writeFile(path("in.dat"), data);
      CoreRun core({path("in.dat")}, {makeDir("work")}, 64 << 10, 20, 3);
      core.modes.summaryWithoutFields = *removal != '\0' ? 1 : 0;
      core.addOutput(path("out.dat"));
      ASSERT_EQ(raisedMessageNumber([&] { vh_run_sort_phases(&core.run); }), 0);
      EXPECT_GT(core.run.stringsWritten, 5);
      vh_sort_core_end(&core.run);
      EXPECT_TRUE(readFile(path("out.dat")) == gnuSorted(path("in.dat"), 3, removal)) << removal;
      renew();
    }
  }
}

TEST_F(SortCore, SortedStringsThatOverlapOneRandomStringContinueEachOtherInTheMerge) {
  // A random stretch first, then sorted input: the sorted strings' ranges all overlap the random
  // one's but follow one another, so the merge reads them as one string of several pieces (on
  // sortwork, the last ones still in memory) against the random one.
  std::string sorted = makeRecords(40000, 20, 3, 4000, 41);
  writeFile(path("sorted.dat"), sorted);
  sorted = gnuSorted(path("sorted.dat"), 3);
  std::string data = makeRecords(300, 20, 3, 4000, 42) + sorted;
  writeFile(path("in.dat"), data);
  for (const char* removal : {"", "-u"}) {
    CoreRun core({path("in.dat")}, {makeDir("work")}, 64 << 10, 20, 3);
    core.modes.summaryWithoutFields = *removal != '\0' ? 1 : 0;
    core.addOutput(path("out.dat"));
    ASSERT_EQ(raisedMessageNumber([&] { vh_run_sort_phases(&core.run); }), 0);
    EXPECT_GT(core.run.stringsWritten, 5);
    // The random string against the chain of sorted ones.
    EXPECT_EQ(core.run.largestOrder, 2);
    vh_sort_core_end(&core.run);
    EXPECT_TRUE(readFile(path("out.dat")) == gnuSorted(path("in.dat"), 3, removal)) << removal;
    renew();
  }
}

TEST_F(SortCore, VariableRecordsWithTheirLengthMatchGnuSort) {
  // Records of 8 to 200 bytes, each after a 2-byte big-endian length; their data are text lines.
  std::mt19937 rng(21);
  std::string lines;
  std::string input;
  for (int r = 0; r < 60000; ++r) {
    std::string line;
    for (int i = 0; i < 6; ++i) line += static_cast<char>('a' + rng() % 6);
    line += std::to_string(r);
    line.resize(8 + rng() % 192, '-');
    line += '\n';
    lines += line;
    input += static_cast<char>(line.size() >> 8);
    input += static_cast<char>(line.size() & 0xFF);
    input += line;
  }
  writeFile(path("in.dat"), input);
  writeFile(path("lines.txt"), lines);
  CoreRun core({path("in.dat")}, {makeDir("work")}, 512 << 10, 201, 6);
  core.run.context = vh_sort_core_context(&core.key, 1, 1, 0, ' ');
  core.run.variable = 1;
  core.source.kind = kSourcePrefixed;
  core.block.format = 1;
  core.addOutput(path("out.dat"));
  ASSERT_EQ(raisedMessageNumber([&] { vh_run_sort_phases(&core.run); }), 0);
  EXPECT_GT(core.run.stringsWritten, 1);
  vh_sort_core_end(&core.run);
  EXPECT_TRUE(readFile(path("out.dat")) == gnuSorted(path("lines.txt"), 6));
}

TEST_F(SortCore, DuplicateRemovalKeepsTheFirstRecordOfEachKeyAcrossStrings) {
  std::string input = path("in.dat");
  writeFile(input, makeRecords(60000, 20, 3, 2000, 5));
  std::string work = makeDir("work");
  CoreRun core({input}, {work}, 128 << 10, 20, 3);
  core.modes.summaryWithoutFields = 1;
  core.addOutput(path("out.dat"));
  ASSERT_EQ(raisedMessageNumber([&] { vh_run_sort_phases(&core.run); }), 0);
  EXPECT_GT(core.run.stringsWritten, 1);
  vh_sort_core_end(&core.run);
  // sort -s -u keeps the first of each run of equal keys of the stable order.
  EXPECT_TRUE(readFile(path("out.dat")) == gnuSorted(input, 3, "-u"));
}

TEST_F(SortCore, StopAfterKeepsExactlyThatManyRecords) {
  std::string input = path("in.dat");
  std::string data = makeRecords(100, 20, 3, 50, 9);
  writeFile(input, data);
  CoreRun core({input}, {makeDir("work")}, 1 << 20, 20, 3);
  core.block.selection.preStopAfter = 3;
  core.addOutput(path("out.dat"));
  ASSERT_EQ(raisedMessageNumber([&] { vh_run_sort_phases(&core.run); }), 0);
  vh_sort_core_end(&core.run);
  EXPECT_EQ(core.run.recordsIn, 3);
  EXPECT_EQ(core.block.selection.preStopAfter, -1);
  writeFile(path("first3.dat"), data.substr(0, 60));
  EXPECT_TRUE(readFile(path("out.dat")) == gnuSorted(path("first3.dat"), 3));
}

TEST_F(SortCore, RecordCutShortByTheEndOfItsFileIsRefused) {
  std::string input = path("in.dat");
  writeFile(input, makeRecords(10, 20, 3, 5, 1) + "abc");
  CoreRun core({input}, {makeDir("work")}, 1 << 20, 20, 3);
  core.addOutput(path("out.dat"));
  EXPECT_EQ(raisedMessageNumber([&] { vh_run_sort_phases(&core.run); }), kMsgRecordLength);
  vh_sort_core_end(&core.run);
}

TEST_F(SortCore, WorkSpaceExhaustedAndMissingAreReportedByNumber) {
  std::string input = path("in.dat");
  writeFile(input, makeRecords(50000, 100, 10, 1000, 4));
  // A work directory that is not there, and one whose path leaves no room for a file name.
  std::string tooLong = dir_ + "/" + std::string(240, 'd');
  {
    CoreRun core({input}, {path("missing/work"), tooLong}, 256 << 10, 100, 10);
    core.addOutput(path("out.dat"));
    EXPECT_EQ(raisedMessageNumber([&] { vh_run_sort_phases(&core.run); }), kMsgNoWorkSpace);
    vh_sort_core_end(&core.run);
  }
  renew();
  // A sortwork file on a device that is full at once.
  {
    CoreRun core({input}, {"/dev/full"}, 256 << 10, 100, 10);
    core.addOutput(path("out.dat"));
    EXPECT_EQ(raisedMessageNumber([&] { vh_run_sort_phases(&core.run); }), kMsgWorkSpaceExhausted);
    vh_sort_core_end(&core.run);
    struct stat st {};
    EXPECT_EQ(stat("/dev/full", &st), 0) << "a named file the run did not make is never removed";
  }
  renew();
  // A file size limit below one sortwork write: every file fails at its first extent and the
  // space is exhausted (in a child, since the limit is the process's).
  std::string work = makeDir("small");
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    int status = 0;
    {
      CoreRun core({input}, {work}, 256 << 10, 100, 10);
      core.addOutput("/dev/null");
      status = raisedMessageNumber([&] { vh_run_sort_phases(&core.run); });
      vh_sort_core_end(&core.run);
    }
    int left = sortworkFilesIn(work);
    if (status != kMsgWorkSpaceExhausted || left != 0) {
      std::fprintf(stderr, "child: message %d, %d sortwork files left\n", status, left);
      _exit(1);
    }
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(SortCore, ReplanningWithTooLittleMemoryEndsWithANumberedMessage) {
  std::string input = path("in.dat");
  writeFile(input, makeRecords(20000, 100, 10, 1000, 4));
  CoreRun core({input}, {makeDir("work")}, 256 << 10, 100, 10);
  core.addOutput(path("out.dat"));
  ASSERT_EQ(raisedMessageNumber([&] { vh_phase1_files(&core.run); }), 0);
  ASSERT_GT(core.run.stringsWritten, 2);
  // No buffer larger than a block can be had any more.
  vhbfral_set_test_limits(512, 0);
  EXPECT_EQ(raisedMessageNumber([&] { vh_merge_sorted_strings(&core.run); }), kMsgNoMemory);
  vhbfral_set_test_limits(0, 0);
  vh_sort_core_end(&core.run);
}

TEST_F(SortCore, TimeTraceStopsAtTheLastEntryOfItsTable) {
  putenv(const_cast<char*>("VARNHOLT_TIMETRACE=33"));
  StepTraceTable* table = vh_time_trace_table();
  ASSERT_NE(table, nullptr);
  for (int i = 0; i < kTraceEntries + 1; ++i) {
    vh_trace_begin(table, 'S');
    vh_trace_end(table);
  }
  unsetenv("VARNHOLT_TIMETRACE");
  EXPECT_EQ(table->on, 0);
  EXPECT_EQ(table->next, kTraceEntries - 1);
  EXPECT_EQ(table->entries[kTraceEntries - 1].tag, '*');
  EXPECT_EQ(table->entries[kTraceEntries - 2].tag, 'S');
}

TEST_F(SortCore, TimeTracePastItsTableNeverFailsTheRun) {
  putenv(const_cast<char*>("VARNHOLT_TIMETRACE=33"));
  std::string input = path("in.dat");
  // Many small loads and merge steps: the run outlives the 4000 entries of the table.
  writeFile(input, makeRecords(150000, 16, 4, 3000, 2));
  CoreRun core({input}, {makeDir("work")}, 16 << 10, 16, 4);
  core.addOutput(path("out.dat"));
  EXPECT_EQ(raisedMessageNumber([&] { vh_run_sort_phases(&core.run); }), 0);
  vh_sort_core_end(&core.run);
  unsetenv("VARNHOLT_TIMETRACE");
  auto* table = static_cast<StepTraceTable*>(vhctx()->timeTraceTable);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->on, 0);
  EXPECT_TRUE(readFile(path("out.dat")) == gnuSorted(input, 4));
}

}  // namespace
