// Interrupt handlers switched per invocation, the poll that stops a run, and the trap handler.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "engine/api/tests/CallHarness.h"
#include "engine/api/vhintr.h"
#include "engine/api/vhmsgctl.h"

namespace {

// The caller's own SIGINT handler, to see whether it is in place.
extern "C" void callersHandler(int) {}

// With a null new action, sigaction only reads the present one and changes nothing.
struct sigaction currentAction(int signal) {
  struct sigaction action;
  sigaction(signal, nullptr, &action);
  return action;
}

// Puts a known SIGINT handler in place before the engine installs its own, so that a test can tell
// whose handler is active. Messages go to a temporary file that logText reads back.
class Interrupts : public ::testing::Test {
 protected:
  void SetUp() override {
    struct sigaction mine {};
    mine.sa_handler = callersHandler;
    sigemptyset(&mine.sa_mask);
    sigaction(SIGINT, &mine, &saved_);
    log_ = std::tmpfile();
    ASSERT_NE(log_, nullptr);
  }
  void TearDown() override {
    // The invocations end first: handlers they still had could otherwise be taken out after the
    // saved action is back, and their messages go to the log that is closed last.
    endAllInvocations();
    sigaction(SIGINT, &saved_, nullptr);
    std::fclose(log_);
  }
  // Runs the body in the invocation behind *handle with its messages printed to the test's log.
  CallOutcome run(int* handle, const CallBody& body) {
    // The log call takes the address of a file pointer; passing a copy keeps log_ as the test
    // opened it.
    FILE* log = log_;
    return callMapped(
        [&](StateRecord* state) {
          vhmsglog_new(&log);
          vhmsgctl_set_disposition(1);
          body(state);
        },
        StatePair{0, 7}, handle);
  }
  std::string logText() {
    // The stream changes from writing to reading here, which needs a flush or a repositioning in
    // between.
    std::fflush(log_);
    std::rewind(log_);
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, log_)) > 0) text.append(buffer, n);
    return text;
  }
  struct sigaction saved_ {};
  FILE* log_ = nullptr;
};

// The handlers are shared by the process: the second request finds them installed, the first
// removal leaves them for the other invocation, and only the second removal restores the caller's
// action.
TEST_F(Interrupts, TwoInvocationsInstallOnceAndTheCallersActionComesBackAfterTheLast) {
  int first = 0;
  int second = 0;
  run(&first, [](StateRecord*) { vhintr_handlers(1); });
  struct sigaction engines = currentAction(SIGINT);
  EXPECT_NE(engines.sa_handler, callersHandler);
  EXPECT_NE(engines.sa_flags & SA_RESTART, 0) << "the caller's blocking calls must not fail";
  run(&second, [](StateRecord*) { vhintr_handlers(1); });
  EXPECT_EQ(currentAction(SIGINT).sa_handler, engines.sa_handler);
  run(&first, [](StateRecord*) { vhintr_handlers(0); });
  EXPECT_EQ(currentAction(SIGINT).sa_handler, engines.sa_handler);
  run(&second, [](StateRecord*) { vhintr_handlers(0); });
  EXPECT_EQ(currentAction(SIGINT).sa_handler, callersHandler);
}

TEST_F(Interrupts, AnInterruptStopsOnlyTheRunThatCaughtIt) {
  int handle = 0;
  std::vector<int> polls;
  run(&handle, [&](StateRecord*) {
    vhintr_handlers(1);
    // With the flag down the first poll answers 0, but the interrupt is not lost: once the flag is
    // up, the second poll answers 1 before anything more is raised.
    vhinvocation_set_signal_flag(0);  // no invocation asks for interrupts yet
    raise(SIGINT);
    polls.push_back(vhintr_poll());
    vhinvocation_set_signal_flag(1);
    polls.push_back(vhintr_poll());
    raise(SIGINT);  // a second interrupt adds nothing
    polls.push_back(vhintr_poll());
    vhintr_handlers(0);
  });
  EXPECT_EQ(polls, (std::vector<int>{0, 1, 1}));
  const std::string text = logText();
  EXPECT_NE(text.find("(CTRLY) You have interrupted the run of Talvane"), std::string::npos)
      << text;
  EXPECT_NE(text.find("(INTRRUPT) the process is terminating ..."), std::string::npos) << text;
  // The first and the last occurrence are the same one, so two polls that answered 1 printed a
  // single report.
  EXPECT_EQ(text.find("CTRLY"), text.rfind("CTRLY")) << "reported once: " << text;

  // Once the interrupted run has removed its handlers, the next run is not stopped.
  int next = 0;
  // Starts at a value the checks do not expect, so a body that never ran would show.
  int poll = -1;
  run(&next, [&](StateRecord*) {
    vhintr_handlers(1);
    poll = vhintr_poll();
    vhintr_handlers(0);
  });
  EXPECT_EQ(poll, 0);
}

TEST_F(Interrupts, TerminationIsReportedWithTheKillMessage) {
  int handle = 0;
  int poll = -1;
  run(&handle, [&](StateRecord*) {
    vhintr_handlers(1);
    // raise returns only after the handler has run, so the poll can see the signal at once.
    // Without an installed handler it would end the test program.
    raise(SIGTERM);
    poll = vhintr_poll();
    vhintr_handlers(0);
  });
  EXPECT_EQ(poll, 1);
  EXPECT_NE(logText().find("(KILLED) the process has been terminated with the kill command"),
            std::string::npos);
}

// The handler must not swallow the signal: after its line the process still dies of SIGSEGV, whose
// number 11 appears as the case in the message.
TEST(TrapHandlers, ATrapWritesItsLineAndEndsTheProcessWithTheSignal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        int handle = 0;
        callMapped([](StateRecord*) { vh_install_trap_handler(); }, StatePair{0, 7}, &handle);
        raise(SIGSEGV);
      },
      ::testing::KilledBySignal(SIGSEGV),
      "Talvane : \\(INERR\\) an internal error has occurred \\(11 in VHTRPHDL\\)");
}

TEST(TrapHandlers, RestoreBringsBackThePreviousActions) {
  struct sigaction before = currentAction(SIGFPE);
  int handle = 0;
  // Installing and restoring happen in two separate calls, so the saved actions have to outlast
  // the call that saved them.
  callMapped([](StateRecord*) { vh_install_trap_handler(); }, StatePair{0, 7}, &handle);
  EXPECT_NE(currentAction(SIGFPE).sa_handler, before.sa_handler);
  callMapped([](StateRecord*) { vhtrphdl_restore(); }, StatePair{0, 7}, &handle);
  EXPECT_EQ(currentAction(SIGFPE).sa_handler, before.sa_handler);
  EXPECT_EQ(vhtrphdl_trapped(), 0);
  endAllInvocations();
}

}  // namespace
