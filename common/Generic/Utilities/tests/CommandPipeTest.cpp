#include "common/Generic/Utilities/CommandPipe.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <atomic>
#include <string>

namespace {

std::atomic<int> handlerCalls{0};
extern "C" void countingHandler(int) { ++handlerCalls; }

std::string readAll(FILE* stream) {
  std::string text;
  char buffer[256];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, stream)) > 0) text.append(buffer, n);
  return text;
}

// Installs a SIGCHLD action for one test and restores the previous one.
class ScopedSigchld {
 public:
  explicit ScopedSigchld(const struct sigaction& action) { sigaction(SIGCHLD, &action, &old_); }
  ~ScopedSigchld() { sigaction(SIGCHLD, &old_, nullptr); }

 private:
  struct sigaction old_;
};

TEST(CommandPipeTest, RunsTheCommandAndRestoresTheCallersAction) {
  struct sigaction handler = {};
  handler.sa_handler = countingHandler;
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction noWait = {};
  noWait.sa_handler = SIG_DFL;
  noWait.sa_flags = SA_NOCLDWAIT;
  struct sigaction none = {};
  none.sa_handler = SIG_DFL;

  struct Case {
    const char* name;
    struct sigaction action;
  } cases[] = {{"handler", handler}, {"ignore", ignore}, {"nocldwait", noWait}, {"default", none}};
  for (const auto& c : cases) {
    ScopedSigchld scoped(c.action);
    handlerCalls = 0;
    CommandPipe pipe;
    struct sigaction saved;
    ASSERT_EQ(open_command_pipe("printf 'a b\\n'; echo $TLV_PIPE_TEST; exit 3", &pipe, &saved), 1)
        << c.name;
    ASSERT_NE(pipe.stream, nullptr);

    struct sigaction during;
    sigaction(SIGCHLD, nullptr, &during);
    EXPECT_EQ(during.sa_handler, SIG_DFL) << c.name;
    EXPECT_EQ(during.sa_flags & SA_NOCLDWAIT, 0) << c.name;

    EXPECT_EQ(readAll(pipe.stream), "a b\nfrom parent\n") << c.name;
    int status = close_command_pipe(&pipe, &saved);
    // The shell is reaped by us, not by the caller's handler or the kernel.
    ASSERT_TRUE(WIFEXITED(status)) << c.name;
    EXPECT_EQ(WEXITSTATUS(status), 3) << c.name;
    EXPECT_EQ(handlerCalls.load(), 0) << c.name;

    struct sigaction after;
    sigaction(SIGCHLD, nullptr, &after);
    EXPECT_EQ(after.sa_handler, c.action.sa_handler) << c.name;
    EXPECT_EQ(after.sa_flags & SA_NOCLDWAIT, c.action.sa_flags & SA_NOCLDWAIT) << c.name;
  }
}

TEST(CommandPipeTest, ShellsDoNotInheritOtherOpenPipes) {
  // A shell that held another pipe's descriptors would keep that reader from ever seeing end of
  // file; the listing of the shell's descriptors must not change while another pipe is open.
  auto listing = [] {
    CommandPipe pipe;
    struct sigaction saved;
    EXPECT_EQ(open_command_pipe("ls /proc/self/fd", &pipe, &saved), 1);
    std::string text = readAll(pipe.stream);
    close_command_pipe(&pipe, &saved);
    return text;
  };
  std::string alone = listing();
  CommandPipe other;
  struct sigaction saved;
  ASSERT_EQ(open_command_pipe("echo held", &other, &saved), 1);
  EXPECT_EQ(listing(), alone);
  EXPECT_EQ(readAll(other.stream), "held\n");
  close_command_pipe(&other, &saved);
}

}  // namespace

// The command inherits the environment as it is when the pipe is opened.
static int setVariable = setenv("TLV_PIPE_TEST", "from parent", 1);
