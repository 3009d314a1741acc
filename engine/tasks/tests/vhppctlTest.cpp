// The parallel decision of an invocation: how many I/O and CPU workers its run may start.
#include "engine/tasks/vhppctl.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/api/tests/CallHarness.h"
#include "talvane/vhutil.h"

namespace {

TEST(ParallelDecision, WorkersAreDealtByTheSettingsAndCores) {
  struct Case {
    int32_t maxProcesses;  // -1 not set
    int32_t maxCpu;        // -1 not set
    int32_t cores;
    int32_t mode;
    int32_t io;
    int32_t cpu;
    int32_t stepMode;
  } cases[] = {
      {-1, -1, 8, 11, 57, 7, 4},
      {100, -1, 8, 11, 57, 7, 4},   // the hard limit of 64 holds
      {0, -1, 8, 12, 0, 0, 3},      // serial
      {-5, -1, 8, 12, 0, 0, 3},
      {1, -1, 8, 11, 1, 0, 3},
      {5, -1, 8, 11, 3, 2, 4},
      {-1, 0, 8, 11, 64, 0, 3},
      {-1, -1, 1, 11, 64, 0, 3},    // one core: no CPU worker
      {-1, 3, 1, 11, 61, 3, 4},
      {-1, 200, 200, 11, 32, 32, 4},
  };
  for (const Case& c : cases) {
    ParallelProcessingControl control{12, 1, 3, 15, 0, 9, 5, 0, 0, 0, 0,
                                      0,  0, 0, 1,  0, 17, 20, 0, 0, 1};
    vhppctl_decide(&control, c.maxProcesses, c.maxCpu, c.cores, 1);
    EXPECT_EQ(control.mode, c.mode) << c.maxProcesses << " " << c.maxCpu << " " << c.cores;
    EXPECT_EQ(control.ioWorkersPlanned, c.io) << c.maxProcesses << " " << c.maxCpu;
    EXPECT_EQ(control.cpuWorkersPlanned, c.cpu) << c.maxProcesses << " " << c.maxCpu;
    EXPECT_EQ(control.stepMode, c.stepMode) << c.maxProcesses << " " << c.maxCpu;
    EXPECT_EQ(control.parallelSteps, c.stepMode == 4 ? 16 : 15);
    EXPECT_EQ(control.workerKind, c.mode == 11 ? 7 : 0);
  }
}

TEST(ParallelDecision, NoProcessesRunsTheInvocationSerially) {
  setenv("VARNHOLT_MAXIMUM_PROCESSES", "0", 1);
  int handle = 0;
  int parallel = -1;
  int canStart = -1;
  callMapped(
      [&](StateRecord*) {
        parallel = vhppctl_is_parallel();
        canStart = vhppctl_can_start_io_worker();
      },
      StatePair{0, 7}, &handle);
  unsetenv("VARNHOLT_MAXIMUM_PROCESSES");
  endAllInvocations();
  EXPECT_EQ(parallel, 0);
  EXPECT_EQ(canStart, 0);
}

// The mark of the process-wide resources: each use answers the previous mark; the end clears it
// and a second end does nothing.
TEST(ProcessResources, MarkAnswersThePreviousOneUntilCleared) {
  vhpprclp();
  EXPECT_EQ(vhpprini(), 0);
  EXPECT_EQ(vhpprini(), 1);
  vhpprclp();
  vhpprclp();
  EXPECT_EQ(vhpprini(), 0);
  vhpprclp();
}

TEST(ParallelDecision, AttributesChangeByCode) {
  int handle = 0;
  ParallelProcessingControl after{};
  callMapped(
      [&](StateRecord*) {
        vhsetppa(4);
        vhsetppa(6);
        vhsetppa(20);
        vhsetppa(14);
        vhsetppa(12);
        after = *vhppctl_get();
      },
      StatePair{0, 7}, &handle);
  endAllInvocations();
  EXPECT_EQ(after.mode, 12);
  EXPECT_EQ(after.stepMode, 3);
  EXPECT_EQ(after.memoryKind, 5);
  EXPECT_EQ(after.workerKind, 0);
  EXPECT_EQ(after.admission, 18);
  EXPECT_EQ(after.degradeReason, 14);
  EXPECT_EQ(after.readingExtent, 20);
}

}  // namespace
