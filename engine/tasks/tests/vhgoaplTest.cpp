// The task runner's requests and the run's dates.
#include "engine/tasks/vhgoapl.h"

#include <gtest/gtest.h>

#include <ctime>

#include "engine/api/tests/CallHarness.h"
#include "engine/api/vhcall.h"
#include "engine/api/vhinvstate.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/tasks/vhncph0.h"
#include "engine/tasks/vhrundate.h"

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
      },
      StatePair{0, 7}, &handle);
  endAllInvocations();
}

}  // namespace
