// Invocation state, run modes and the task set-up.
#include "engine/api/vhinvstate.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/api/tests/CallHarness.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhintr.h"
#include "engine/definitions/TaskDefinition.h"

namespace {

// Checks the state an invocation keeps between calls: the run mode cells, the task structure, the
// debug switch and the interrupt handlers. Most tests set the state up first, then run a body
// through callMapped and look at the context inside the call or after it. The handle is shared by
// the steps of a test, so each step sees what the earlier ones left. The tear-down clears the
// debug variable and ends the invocations, so that the next test starts fresh.
class InvocationStateTest : public ::testing::Test {
 protected:
  void TearDown() override {
    unsetenv("VARNHOLT_DEBUG");
    endAllInvocations();
  }
  int handle_ = 0;
};

TEST_F(InvocationStateTest, RunModeCellsAreMadeOnFirstUseAndKeepUnchangedValues) {
  ASSERT_EQ(vhinvocation_attach(&handle_), 42);
  int runMode = -1;
  vhctx_get_run_mode(&runMode);
  EXPECT_EQ(runMode, 0);  // no cell yet
  struct Case {
    int runMode;
    int secondMode;
    int expectedRun;
    int expectedSecond;
  };
  // The rows work on the same cells in turn; a run mode of 0 and a second mode of 2 leave a cell
  // as it is. After {5, 2}, the row {0, 7} keeps 5 and stores 7, and {1, 2} then stores 1 and
  // keeps 7.
  const Case cases[] = {{0, 2, 0, 2}, {5, 2, 5, 2}, {0, 7, 5, 7}, {1, 2, 1, 7}, {4, 3, 4, 3}};
  for (const auto& c : cases) {
    vhctx_set_run_mode(c.runMode, c.secondMode);
    vhctx_get_run_mode(&runMode);
    EXPECT_EQ(runMode, c.expectedRun);
    EXPECT_EQ(*vhctx()->secondMode, c.expectedSecond);
  }
}

TEST_F(InvocationStateTest, ASecondTaskSetUpReusesTheStructureFromItsDefaults) {
  setState(0, &handle_);
  callMapped(
      [](StateRecord* state) {
        TaskDefinition* task = state->task;
        ASSERT_NE(task, nullptr);
        EXPECT_EQ(vhctx()->firstTask, task);
        EXPECT_EQ(task->recordState, 1);
        EXPECT_EQ(task->warningLimit, -1);
        EXPECT_EQ(task->memoryFraction, -1.0);
        EXPECT_EQ(task->numericSettings[2], -1);
        EXPECT_EQ(task->optionFields[4], 1);
        EXPECT_EQ(task->debugFlag, 0);
        // Two defaults are changed so that the second set-up has something to put back.
        task->taskType = 3;
        task->warningLimit = 10;
        // The pointer already names a structure, so the reset must fill that one again and not
        // replace it.
        TaskDefinition* again = task;
        vh_task_reset(&again);
        EXPECT_EQ(again, task);
        EXPECT_EQ(task->taskType, 0);
        EXPECT_EQ(task->warningLimit, -1);
      },
      StatePair{0, 0}, &handle_);
}

TEST_F(InvocationStateTest, TheDebugSwitchIsReadOncePerInvocation) {
  setState(0, &handle_);
  // Set only after the set-up has read the variable, so this invocation keeps the answer it got
  // when the variable was absent.
  setenv("VARNHOLT_DEBUG", "33", 1);
  callMapped(
      [](StateRecord* state) {
        TaskDefinition* task = state->task;
        vh_task_reset(&task);
        EXPECT_EQ(task->debugFlag, 0);  // the first question in this invocation said off
      },
      StatePair{0, 0}, &handle_);
  // Ending the invocation drops the remembered answer; the next set-up reads the variable and
  // turns the flag to 1, whatever number it holds.
  CallResult ended{};
  vhcall_end(&ended, &handle_);
  setState(0, &handle_);
  callMapped([](StateRecord* state) { EXPECT_EQ(state->task->debugFlag, 1); }, StatePair{0, 0},
             &handle_);
}

TEST_F(InvocationStateTest, TheInterruptOptionDecidesThePerCallHandlers) {
  setState(2, &handle_);
  struct Case {
    int option;
    int perCall;
  };
  // Options 0 and 2 switch the handlers per call, 1 and 3 do not. The rows share one invocation,
  // so the last two also show the setting going from 1 back to 0.
  const Case cases[] = {{0, 1}, {2, 1}, {1, 0}, {3, 0}};
  for (const auto& c : cases) {
    callMapped(
        [&](StateRecord* state) {
          state->task->interruptOption = c.option;
          vhinvocation_init_signals();
          EXPECT_EQ(vhctx()->state->perCallInterrupt, c.perCall) << c.option;
          EXPECT_EQ(vhinvocation_signal_flag(), c.perCall) << c.option;
        },
        StatePair{2, 2}, &handle_);
  }
}

TEST_F(InvocationStateTest, HandlersSwitchedPerCallStayAfterALowerFailureAndGoWithTheInvocation) {
  setState(2, &handle_);
  callMapped(
      [](StateRecord* state) {
        state->task->interruptOption = 0;
        vhinvocation_init_signals();
        // Taking the handlers out here means that the 1 seen in the next call can come only from
        // that call's own installation.
        vhintr_handlers(0);  // a call that asks for them installs them itself
      },
      StatePair{2, 2}, &handle_);
  // Keeps the number, because handle_ is 0 once the last call has ended the invocation.
  int number = handle_;
  callMapped([](StateRecord*) { EXPECT_EQ(*vhctx()->interruptHandlersInstalled, 1); },
             StatePair{2, 2}, &handle_);
  EXPECT_EQ(*vhctx()->interruptHandlersInstalled, 0);  // removed again after the call
  // The record calls leave the handlers as they are.
  CallBody seesNone = [](StateRecord*) { EXPECT_EQ(*vhctx()->interruptHandlersInstalled, 0); };
  CallResult recordResult{};
  vhcall_record(runBody, &seesNone, StatePair{2, 2}, &recordResult, &handle_);
  EXPECT_EQ(recordResult.errorNumber, 0);
  // The error leaves the call by unwinding, which skips the removal that a normal return makes;
  // the invocation itself stays alive.
  callMapped([](StateRecord*) { vhperr_raise(380, 1024, 0); }, StatePair{2, 2}, &handle_);
  EXPECT_EQ(*vhctx()->interruptHandlersInstalled, 1);  // the unwound path leaves them
  EXPECT_EQ(vhinvocation_signal_flag(), 1);
  callMapped([](StateRecord*) { vhperr_raise(84, 1024, 0); }, StatePair{7, 7}, &handle_);
  EXPECT_EQ(handle_, 0);
  EXPECT_FALSE(vhinvocation_is_valid(number));
}

TEST_F(InvocationStateTest, ParentAndChild) {
  setState(0, &handle_);
  EXPECT_FALSE(vhinvocation_is_child());
  EXPECT_EQ(vhinvocation_parent_or_current(), handle_);
  // Written by hand: 9 names no invocation of this test, and the lookup hands it back as it
  // stands.
  vhctx()->state->creatingInvocation = 9;
  EXPECT_TRUE(vhinvocation_is_child());
  EXPECT_EQ(vhinvocation_parent_or_current(), 9);
}

TEST_F(InvocationStateTest, RefusedRunModesAndAMissingTaskStopTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  setState(0, &handle_);
  // The set-up runs again in the child process, so the call there has a task to reset after run
  // mode 3 is set.
  EXPECT_DEATH(callMapped(
                   [](StateRecord* state) {
                     vhctx_set_run_mode(3, 2);
                     vh_task_reset(&state->task);
                   },
                   StatePair{0, 0}, &handle_),
               "\\(1 in VHOLDLI\\)");
  EXPECT_DEATH(vhipstrc(nullptr), "\\(98 in vhipstrc\\)");
}

}  // namespace
