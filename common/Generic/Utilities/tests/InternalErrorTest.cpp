/*
 * Checks the internal error report and the handlers for crash signals in forked children, because
 * both end the process. runInChild returns the wait status together with what the child wrote to
 * stderr, so a test can check how the child ended and what it printed.
 */
#include "common/Generic/Utilities/InternalError.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace {

// Runs body in a forked child with stderr redirected to a pipe; returns (wait status, stderr text).
template <typename Body>
std::pair<int, std::string> runInChild(Body body) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  // Buffered output would otherwise be copied into the child and could be written twice.
  fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    dup2(fds[1], 2);
    body();
    _exit(0);
  }
  // The parent must close its own write end, or read would never see the end of the pipe.
  close(fds[1]);
  std::string out;
  char buf[256];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, n);
  close(fds[0]);
  int status = 0;
  // Waiting comes after the read loop, since a child blocked on a full pipe would never exit.
  waitpid(pid, &status, 0);
  return {status, out};
}

TEST(InternalErrorTest, WritesTheLineAndAbortsForEachLineForm) {
  struct Case {
    const char* source;
    int line;
    const char* expected;
  } cases[] = {
      {"VHDFSWD", 1, "Talvane : (INERR) an internal error has occurred (1 in VHDFSWD)\n"},
      {"ObjectCollector.cpp", 50,
       "Talvane : (INERR) an internal error has occurred (50 in ObjectCollector.cpp)\n"},
      {"x.h", -1, "Talvane : (INERR) an internal error has occurred (4294967295 in x.h)\n"},
  };
  // The line number is printed as an unsigned 32-bit value, which turns -1 into 4294967295.
  for (const auto& c : cases) {
    auto [status, text] = runInChild([&] {
      // The default action is restored so that the wait status shows SIGABRT itself.
      signal(SIGABRT, SIG_DFL);
      reportInternalError(c.source, c.line);
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << c.source;
    EXPECT_EQ(WTERMSIG(status), SIGABRT);
    EXPECT_EQ(text, c.expected);
  }
}

TEST(InternalErrorTest, BufferedStderrOutputComesFirst) {
  auto [status, text] = runInChild([] {
    static char buffer[1024];
    // With full buffering the earlier line is still in memory when the report starts, and it could
    // be lost in the abort if the stream were not flushed.
    setvbuf(stderr, buffer, _IOFBF, sizeof buffer);
    fputs("earlier\n", stderr);
    reportInternalError("a.cpp", 7);
  });
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(text, "earlier\nTalvane : (INERR) an internal error has occurred (7 in a.cpp)\n");
}

TEST(InternalErrorTest, CrashGuardEndsChildWithStatusOne) {
  for (int sig : {SIGILL, SIGSEGV, SIGABRT}) {
    auto [status, text] = runInChild([sig] {
      install_crash_exit_handlers();
      raise(sig);
    });
    ASSERT_TRUE(WIFEXITED(status)) << sig;
    EXPECT_EQ(WEXITSTATUS(status), 1);
  }
  // The handlers were installed in the children, so the parent must not have them.
  struct sigaction current;
  sigaction(SIGILL, nullptr, &current);
  EXPECT_NE(current.sa_handler, exit_on_crash_signal);
}

}  // namespace
