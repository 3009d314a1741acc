// The task runner's requests and the run's dates.
#include "engine/tasks/vhgoapl.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

#include "common/ValueHandling/TimeStamp.h"
#include "engine/api/tests/CallHarness.h"
#include "engine/api/vhcall.h"
#include "engine/api/vhinvstate.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/tasks/vhncph0.h"
#include "engine/tasks/vhrundate.h"
#include "engine/api/vhmsgctl.h"

namespace {

// Only the terminal and in-memory kinds are run; the old command interface and kinds no caller
// can give are refused with message 269 instead of stopping the process.
TEST(TaskRunner, UnsupportedRequestKindsAreRefusedWithAMessage) {
  for (int kind : {1, 0, 4, -7}) {
    TaskTextRequest request{};
    request.kind = kind;
    CallResult result{};
    int handle = 0;
    vhgoapl(&request, &result, &handle);
    EXPECT_EQ(result.status, -1) << kind;
    EXPECT_EQ(result.errorNumber, 1269) << kind;
    endAllInvocations();
  }
}

// A task whose application type no statement gives is refused by the dispatcher with message
// 269, and the process goes on.
TEST(RunDispatch, AnUnknownApplicationTypeIsRefusedWithAMessage) {
  for (int type : {0, 6, 99}) {
    int handle = 0;
    const CallOutcome outcome = callMapped(
        [type](StateRecord* state) {
          auto* task = static_cast<TaskDefinition*>(vhgtmps(sizeof(TaskDefinition)));
          vhipstrc(task);
          task->taskType = type;
          state->task = task;
          vhcoopex(state);
        },
        StatePair{0, 7}, &handle);
    EXPECT_EQ(outcome.result.errorNumber, 1269) << type;
    endAllInvocations();
  }
}

TEST(RunDates, TheRunDateIsFixedTheCurrentDateFollowsTheClock) {
  int handle = 0;
  callMapped(
      [](StateRecord*) {
        const RunDate* run = vh_get_run_date();
        EXPECT_EQ(vh_get_run_date(), run) << "one record per invocation";
        const RunDate before = *run;
        RunDate* now = vh_date_now();
        const std::time_t clock = std::time(nullptr);
        std::tm local{};
        localtime_r(&clock, &local);
        EXPECT_EQ(now->year, local.tm_year + 1900);
        EXPECT_EQ(now->month, local.tm_mon);
        // A record refilled by hand or by the current-date call takes the clock again.
        now->year = 1901;
        vh_date_refresh(now);
        EXPECT_EQ(now->year, local.tm_year + 1900);
        const RunDate* current = vh_get_current_date();
        EXPECT_EQ(vh_get_current_date(), current) << "the same record, refilled";
        EXPECT_EQ(current->year, local.tm_year + 1900);
        EXPECT_EQ(run->year, before.year);
        EXPECT_EQ(run->second, before.second);
        // The run's time stamp counts months from 1.
        std::unique_ptr<TimeStamp> stamp(vh_run_time_stamp());
        EXPECT_EQ(stamp->getYear(), run->year);
        EXPECT_EQ(stamp->getMonth(), run->month + 1);
        EXPECT_EQ(stamp->getDay(), run->day);
        EXPECT_EQ(stamp->getHour() * 3600 + stamp->getMinute() * 60 + stamp->getSeconds(),
                  run->hour * 3600 + run->minute * 60 + run->second);
      },
      StatePair{0, 7}, &handle);
  endAllInvocations();
}

}  // namespace

namespace {

// What a call writes to the standard error while it runs.
template <typename Call>
std::string standardErrorOf(Call call) {
  std::fflush(stderr);
  char path[] = "/tmp/tlv_goapl_errXXXXXX";
  const int file = mkstemp(path);
  EXPECT_GE(file, 0);
  const int saved = dup(2);
  dup2(file, 2);
  call();
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  std::string text;
  char buffer[4096];
  lseek(file, 0, SEEK_SET);
  for (ssize_t n; (n = read(file, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
  close(file);
  unlink(path);
  return text;
}

// The one-shot sort of a task text runs like a command: its start, options and end messages and
// its statistics report go out as the invocation's message control routes them (here printed, as
// a caller's message settings may ask), around a sort whose output is GNU sort's.
TEST(OneShotSort, ReportsItsRunLikeTheCommand) {
  char work[] = "/tmp/tlv_goapl_sortXXXXXX";
  ASSERT_NE(mkdtemp(work), nullptr);
  const std::string in = std::string(work) + "/in.txt";
  const std::string out = std::string(work) + "/out.txt";
  {
    FILE* f = std::fopen(in.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("pear\napple\nfig\nplum\npeach\n", f);
    std::fclose(f);
  }
  const std::string task = "/INFILE " + in + " STREAM LF /KEYS 1 CHARACTER 3 /OUTFILE " + out +
                           " STREAM LF OVERWRITE";
  int handle = 0;
  callMapped(
      [](StateRecord*) {
        vhmsgctl_set_disposition(1);
        vhmsgctl_set_statistics_wanted(1);
      },
      StatePair{0, 0}, &handle);
  ASSERT_NE(handle, 0);
  TaskTextRequest block{};
  block.kind = kTaskTextInMemory;
  block.text = task.data();
  block.textLength = static_cast<int>(task.size());
  CallResult result{};
  const std::string messages = standardErrorOf([&] { vhgoapl(&block, &result, &handle); });
  EXPECT_EQ(result.status, 0) << messages;
  endAllInvocations();
  size_t at = 0;
  for (const char* expected : {"(PROCSTART)", "(VALOP)", "Records read:", "(COMPL)"}) {
    const size_t found = messages.find(expected, at);
    EXPECT_NE(found, std::string::npos) << expected << " in order\n" << messages;
    if (found != std::string::npos) at = found;
  }
  FILE* gnu = popen(("LC_ALL=C sort -s -k1.1,1.3 '" + in + "' | cmp -s - '" + out + "'").c_str(), "r");
  ASSERT_NE(gnu, nullptr);
  EXPECT_EQ(pclose(gnu), 0) << "output differs from GNU sort";
  std::system(("rm -rf '" + std::string(work) + "'").c_str());
}

}  // namespace
