// Signal handlers with use counts: the caller's action comes back only after the last use.
#include "engine/api/vhsthdlr.h"

#include <gtest/gtest.h>
#include <signal.h>

namespace {

// Neither handler is meant to run; the test compares their addresses.
void callersHandler(int) {}
void enginesHandler(int) {}

// Passing no new action makes sigaction report the current one without changing it.
void (*currentHandler(int signal))(int) {
  struct sigaction action {};
  sigaction(signal, nullptr, &action);
  return action.sa_handler;
}

TEST(SignalUseCounts, TheCallersActionReturnsAfterTheLastUse) {
  struct Case {
    int signal;
    void (*engines)(int);
  };
  const Case cases[] = {{SIGPIPE, SIG_IGN}, {SIGUSR1, enginesHandler}};
  for (const auto& c : cases) {
    struct sigaction callers {};
    // The caller's mask and SA_RESTART are set so that the test can tell a replaced handler from a
    // wholly replaced action. Two installs then need two releases before this action is back.
    callers.sa_handler = callersHandler;
    sigemptyset(&callers.sa_mask);
    sigaddset(&callers.sa_mask, SIGUSR2);
    callers.sa_flags = SA_RESTART;
    ASSERT_EQ(sigaction(c.signal, &callers, nullptr), 0);

    vhsthdlr(c.signal, c.engines);
    vhsthdlr(c.signal, c.engines);
    struct sigaction installed {};
    sigaction(c.signal, nullptr, &installed);
    EXPECT_EQ(installed.sa_handler, c.engines);
    EXPECT_TRUE(installed.sa_flags & SA_RESTART) << "flags kept";
    EXPECT_EQ(sigismember(&installed.sa_mask, SIGUSR2), 1) << "mask kept";
    vhrshdlr(c.signal);
    EXPECT_EQ(currentHandler(c.signal), c.engines) << "one use remains";
    vhrshdlr(c.signal);
    EXPECT_EQ(currentHandler(c.signal), callersHandler);
    // Signal actions belong to the whole process, so the default is put back for later tests.
    signal(c.signal, SIG_DFL);
  }
}

}  // namespace
