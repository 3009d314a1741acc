// The sort core's worker threads: sorts of loads on CPU workers, sortwork transfers on I/O
// workers and the parallel-output merge give the same files as the serial run and as GNU sort;
// a failing step on a worker ends the run with a numbered message and leaves no thread behind;
// the I/O request blocks and the tail read of a file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "engine/api/InvocationContext.h"
#include "engine/api/tests/InvocationFixture.h"
#include "engine/api/tests/MessageCapture.h"
#include "engine/api/vhbusy.h"
#include "engine/api/vhqueue.h"
#include "engine/api/vhworker.h"
#include "engine/execution/RunContext.h"
#include "engine/sort/tests/SortCoreRun.h"
#include "engine/sort/vhioreq.h"
#include "engine/sort/vhmrgpass.h"
#include "engine/tasks/vhppctl.h"
#include "engine/sort/vhrsa.h"
#include "engine/sort/vhs1load.h"
#include "engine/sort/vhsrtcore.h"
#include "engine/sort/vhstep.h"
#include "engine/sort/vhworker.h"

namespace {

using namespace sortcore_test;

const char* const kSettings[] = {"VARNHOLT_MAXIMUM_CPU_PROCESSES", "VARNHOLT_MAXIMUM_PROCESSES",
                                 "VARNHOLT_PARALLEL_OUTPUT", "TLV_CONFIGURED_MEM_LIMIT",
                                 "VARNHOLT_TIMETRACE"};

class SortWorkers : public InvocationTest {
 protected:
  void SetUp() override {
    InvocationTest::SetUp();
    char pattern[] = "/tmp/tlv_workers_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    for (const char* v : kSettings) unsetenv(v);
  }
  void TearDown() override {
    InvocationTest::TearDown();
    for (const char* v : kSettings) unsetenv(v);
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
  std::string dir_;
};

// A comparison routine that answers what no comparison may answer.
int invalidAnswer(const unsigned char*, const unsigned char*, const int32_t*, const int32_t*,
                  void**) {
  return 9;
}

TEST_F(SortWorkers, WorkerSettingsGiveTheSameFilesAsGnuSort) {
  struct Case {
    const char* cpu;       // VARNHOLT_MAXIMUM_CPU_PROCESSES, null: unset
    const char* total;     // VARNHOLT_MAXIMUM_PROCESSES, null: unset
    const char* parallel;  // VARNHOLT_PARALLEL_OUTPUT, null: unset
    bool cpuWorkers;       // CPU workers are made
  };
  const Case cases[] = {
      {"0", nullptr, "1", false},  // steps inline, sortwork on an I/O worker
      {"4", nullptr, "0", true},   // serial output merge
      {"4", nullptr, "1", true},   // parallel output merge
      {"1", nullptr, "1", true},   // one CPU worker: the output merge stays serial
      {"4", "0", "1", false},      // no workers at all
  };
  std::string input = path("in.dat");
  writeFile(input, makeRecords(200000, 100, 10, 5000, 21));
  const std::string expected = gnuSorted(input, 10);
  std::string work = makeDir("work");
  std::string first;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("cpu ") + c.cpu + " total " + (c.total ? c.total : "-") +
                 " parallel " + c.parallel);
    setenv("VARNHOLT_MAXIMUM_CPU_PROCESSES", c.cpu, 1);
    if (c.total != nullptr) setenv("VARNHOLT_MAXIMUM_PROCESSES", c.total, 1);
    setenv("VARNHOLT_PARALLEL_OUTPUT", c.parallel, 1);
    {
      CoreRun core({input}, {work}, 2 << 20, 100, 10);
      core.addOutput(path("out1.dat"));
      core.addOutput(path("out2.dat"));
      ASSERT_EQ(raisedMessageNumber([&] { vh_run_sort_phases(&core.run); }), 0);
      EXPECT_GT(core.run.stringsWritten, 2);
      EXPECT_EQ(core.run.recordsOut, 200000);
      const ParallelProcessingControl* control = vhppctl_get();
      ASSERT_NE(control, nullptr);
      EXPECT_EQ(control->cpuWorkersStartedTotal > 0, c.cpuWorkers);
      // Every worker has ended with the run, and no step is counted in progress any more.
      EXPECT_EQ(vhctx()->sortWorkers, nullptr);
      EXPECT_EQ(vhbusy_total(), 0);
      EXPECT_EQ(vhworker_active_count(), 0);
      vh_sort_core_end(&core.run);
      EXPECT_EQ(sortworkFilesIn(work), 0);
    }
    const std::string out1 = readFile(path("out1.dat"));
    EXPECT_TRUE(out1 == expected) << "output differs from GNU sort";
    EXPECT_TRUE(readFile(path("out2.dat")) == out1) << "the two outputs differ";
    unsetenv("VARNHOLT_MAXIMUM_PROCESSES");
    renew();
  }
}

TEST_F(SortWorkers, FailingSortStepOnAWorkerEndsTheRunWithANumberedMessage) {
  // The key's routine answers 9: inline the sort raises 70; on a worker the worker reports it
  // and fails, and the master ends the run with 77.
  struct Case {
    const char* cpu;
    int expected;
  };
  const Case cases[] = {{"0", kMsgUserCompareInvalid}, {"4", 77}};
  std::string input = path("in.dat");
  writeFile(input, makeRecords(60000, 50, 8, 2000, 5));
  std::string work = makeDir("work");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cpu);
    setenv("VARNHOLT_MAXIMUM_CPU_PROCESSES", c.cpu, 1);
    {
      CoreRun core({input}, {work}, 1 << 20, 50, 8);
      core.key.kind = kKeyRoutineFixed;
      core.key.routine = invalidAnswer;
      core.run.context = vh_sort_core_context(&core.key, 1, 0, 50, ' ');
      core.addOutput(path("out.dat"));
      EXPECT_EQ(raisedMessageNumber([&] { vh_run_sort_phases(&core.run); }), c.expected);
      vh_sort_core_end(&core.run);
      EXPECT_EQ(vhctx()->sortWorkers, nullptr);
      EXPECT_EQ(sortworkFilesIn(work), 0);
    }
    renew();
  }
}

TEST_F(SortWorkers, AStepOnACpuWorkerCountsAsInProgressUntilItsReplyIsTaken) {
  setenv("VARNHOLT_MAXIMUM_CPU_PROCESSES", "2", 1);
  vhppctl_init();
  ASSERT_EQ(vhppctl_steps_to_workers(), 1);
  // A load of three records sorted by their first 2 bytes.
  KeyPart key{};
  key.kind = kKeyBytes;
  key.length = 2;
  KeyCompareContext* context = vh_sort_core_context(&key, 1, 0, 4, ' ');
  vhctx()->keyCompareContext = context;
  unsigned char records[] = "cc03bb02aa01";
  KeyAddress table[3] = {records, records + 4, records + 8};
  RecordStorageArea load{};
  load.tableStart = table;
  load.tableCapacity = 3;
  load.entryCount = 3;
  load.shortestRecord = 4;
  // A sort on a worker compares through the load's own copy of the context.
  SortRunState run{};
  run.context = context;
  vh_load_sort_prepare(&run, &load, vh_load_context_copy(context));
  StepContext* step = vh_start_phase1_step(kStepSort, &load);
  ASSERT_EQ(step->onWorker, 1);
  // Counted as a phase-1 step (kind 2) from the hand-off until the reply is taken, however soon
  // the worker finishes.
  EXPECT_EQ(vhbusy_counters()->counts[2], 1);
  EXPECT_EQ(vhbusy_counters()->counts[3], 0);
  vh_wait_step(step);
  EXPECT_EQ(vhbusy_total(), 0);
  EXPECT_EQ(table[0], records + 8);
  EXPECT_EQ(table[2], records);
  StepContext* done = vh_take_step_completion();
  ASSERT_EQ(done, step);
  int32_t type = 0;
  void* node = nullptr;
  vhPh1CpuCheck(done, &type, &node);
  EXPECT_EQ(node, &load);
  vh_workers_end();
}

TEST_F(SortWorkers, StoppedWorkerGivesNoReply) {
  setenv("VARNHOLT_MAXIMUM_CPU_PROCESSES", "2", 1);
  vhppctl_init();
  InvocationQueue* queue = vh_cpu_work_queue();
  ASSERT_NE(queue, nullptr);
  // The failed-call clean-up posts stops and joins the threads.
  vhworker_stop_all_now();
  EXPECT_EQ(vhnumelq(vhctx()->runtime.requestQueue), 0);
  vh_workers_end();
  EXPECT_EQ(vhctx()->sortWorkers, nullptr);
}

// A run that leaves its workers waiting on their queues (the command program's copy keeps its
// CPU worker) has them stopped and joined by the run context's tear-down before the invocation's
// memory, their queues and monitors with it, goes. Many short runs give a worker left behind
// every chance to wake on freed memory under the address sanitizer.
TEST_F(SortWorkers, TheRunsTearDownEndsTheWorkersBeforeItsMemoryGoes) {
  setenv("VARNHOLT_MAXIMUM_CPU_PROCESSES", "2", 1);
  setenv("VARNHOLT_MAXIMUM_PROCESSES", "4", 1);
  for (int run = 0; run < 20; ++run) {
    vhpiini();
    vhppctl_init();
    ASSERT_NE(vh_cpu_work_queue(), nullptr) << run;
    ASSERT_NE(vh_io_worker_for_device(), nullptr) << run;
    ASSERT_EQ(vhworker_active_count(), 2) << run;
    vhpiini_term();
    ASSERT_EQ(vhctx()->sortWorkers, nullptr) << run;
    renew();
  }
}

// A worker the end of a run stopped and joined is finished for the failed-call clean-up too:
// that clean-up neither joins its thread again nor counts it off a second time.
TEST_F(SortWorkers, AWorkerStoppedAtTheEndIsNotStoppedAgainByTheCleanUp) {
  setenv("VARNHOLT_MAXIMUM_CPU_PROCESSES", "2", 1);
  vhppctl_init();
  ASSERT_NE(vh_cpu_work_queue(), nullptr);
  ASSERT_EQ(vhworker_active_count(), 1);
  vhworker_stop_kind(2);
  EXPECT_EQ(vhworker_active_count(), 0);
  vhworker_stop_all_now();
  EXPECT_EQ(vhworker_active_count(), 0);
  vh_workers_end();
  EXPECT_EQ(vhctx()->sortWorkers, nullptr);
}

TEST_F(SortWorkers, WithoutCpuWorkersNoWorkQueueIsMade) {
  setenv("VARNHOLT_MAXIMUM_CPU_PROCESSES", "0", 1);
  vhppctl_init();
  EXPECT_EQ(vh_cpu_work_queue(), nullptr);
  EXPECT_EQ(vhppctl_get()->cpuWorkersStartedTotal, 0);
  vh_workers_end();
}

TEST_F(SortWorkers, IoRequestBlocksComeBackFromTheFreeList) {
  setenv("VARNHOLT_MAXIMUM_CPU_PROCESSES", "0", 1);
  vhppctl_init();
  IoRequest* a = vh_get_io_request();
  IoRequest* b = vh_get_io_request();
  ASSERT_NE(a, b);
  IoRequest* kept = a;
  vh_free_io_request(&a);
  EXPECT_EQ(a, nullptr);
  IoRequest* again = vh_get_io_request();
  EXPECT_EQ(again, kept);
  EXPECT_EQ(again->part->envelope.kind, kRequestIo);
  EXPECT_EQ(again->part->envelope.io, again);
  // A seek through an I/O worker answers its new offset.
  WorkerRecord* worker = vh_io_worker_for_device();
  ASSERT_NE(worker, nullptr);
  std::string file = path("seek.dat");
  writeFile(file, std::string(5000, 'x'));
  SortworkFile target{};
  target.fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  again->part->operation = kIoSeek;
  again->part->file = &target;
  again->part->argument = 1234;
  again->part->secondArgument = SEEK_SET;
  vh_start_io_request(worker, again);
  vh_wait_worker_request(again);
  EXPECT_EQ(again->part->position, 1234);
  close(target.fd);
  vh_free_io_request(&again);
  vh_free_io_request(&b);
  vh_workers_end();
}

TEST_F(SortWorkers, FileTailIsReadThroughAMappingOnlyWhenShorterThanAPage) {
  const long page = sysconf(_SC_PAGESIZE);
  struct Case {
    int64_t size;       // file bytes
    int64_t wanted;     // bytes still wanted from position 1 + transferLength - wanted
    int answer;
    int64_t copied;
  };
  const Case cases[] = {
      {page * 2 + 100, 100, 1, 100},  // a short tail after whole pages
      {page * 2, 0, 1, 0},            // nothing left: done at once
      {page * 3, page, 0, 0},         // a whole page: ordinary reads
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    std::string file = path("tail.dat");
    std::string data;
    for (int64_t i = 0; i < c.size; ++i) data += static_cast<char>('a' + i % 26);
    writeFile(file, data);
    int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    std::vector<unsigned char> out(static_cast<size_t>(page), 0);
    int64_t remaining = c.wanted;
    int error = -1;
    // The transfer asked for all bytes up to the end; wanted of them are still missing.
    const int answer = vh_read_file_tail(fd, static_cast<double>(c.size), 1.0, out.data(),
                                         &remaining, &error);
    close(fd);
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(c.wanted - remaining, c.copied);
    if (answer == 0) {
      EXPECT_EQ(error, 0);
    }
    EXPECT_EQ(std::string(out.begin(), out.begin() + c.copied),
              data.substr(static_cast<size_t>(c.size - c.copied)));
  }
}

}  // namespace
