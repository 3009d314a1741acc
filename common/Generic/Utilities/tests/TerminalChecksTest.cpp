#include "common/Generic/Utilities/TerminalChecks.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

TEST(TerminalChecksTest, StreamWithoutTerminalReportsTheFailedCall) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  FILE* stream = fdopen(fds[0], "r");
  const char* call = "x";
  int error = -1;
  EXPECT_EQ(is_foreground_process(stream, &call, &error), 0);
  EXPECT_STREQ(call, "tcgetpgrp");
  EXPECT_EQ(error, ENOTTY);
  fclose(stream);
  close(fds[1]);
}

// In a child that becomes a session leader with a pseudo-terminal as controlling terminal:
// answers the foreground and interactive checks before and after another group takes the
// foreground. Exit code bits: 1 foreground, 2 interactive, 4 foreground after the switch.
int runOnTerminal(bool stdinIsTerminal) {
  int master, slave;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    if (ioctl(slave, TIOCSCTTY, 0) != 0) _exit(100);
    if (stdinIsTerminal) dup2(slave, 0);
    else dup2(open("/dev/null", O_RDONLY), 0);
    dup2(slave, 2);
    FILE* stream = fdopen(slave, "r");
    const char* call;
    int error;
    int code = is_foreground_process(stream, &call, &error);
    code |= is_interactive_session(&call, &error) << 1;
    // Move the terminal's foreground to a new group of a second child.
    pid_t other = fork();
    if (other == 0) {
      setpgid(0, 0);
      pause();
      _exit(0);
    }
    setpgid(other, other);
    signal(SIGTTOU, SIG_IGN);
    tcsetpgrp(slave, other);
    code |= is_foreground_process(stream, &call, &error) << 2;
    kill(other, SIGKILL);
    waitpid(other, nullptr, 0);
    _exit(code);
  }
  close(slave);
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(TerminalChecksTest, ForegroundAndInteractiveOnAControllingTerminal) {
  EXPECT_EQ(runOnTerminal(true), 1 | 2);
  EXPECT_EQ(runOnTerminal(false), 1);  // standard input is no terminal: not interactive
}

}  // namespace
