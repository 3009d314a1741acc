// The command program's entry when no invocation can be had: the failure reaches the caller as a
// failure, with the message line on standard error. The entry ignores SIGPIPE and binds the
// process to its cores for the rest of the process, so each test calls it in a fresh process.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/api/tests/CallHarness.h"
#include "engine/api/tests/FreshProcess.h"
#include "talvane/xsort.h"

namespace {

TEST(CommandEntry, NoFreeInvocationIsAFailureWithItsMessageLine) {
  expectInFreshProcess([] {
    std::vector<int> taken;
    for (;;) {
      int handle = 0;
      if (vhinvocation_allocate(&handle) != kVhSuccess) break;
      taken.push_back(handle);
    }
    ASSERT_FALSE(taken.empty());

    std::fflush(stderr);
    FILE* file = std::tmpfile();
    int saved = dup(STDERR_FILENO);
    dup2(fileno(file), STDERR_FILENO);
    long packed = 0;
    int status = vhsyn_exec(&packed);
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::string text;
    std::rewind(file);
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) text.push_back(static_cast<char>(c));
    std::fclose(file);

    EXPECT_NE(status, 0);
    EXPECT_EQ(packed & 0xFFFF, 2000);
    EXPECT_EQ(packed >> 16, status);
    EXPECT_NE(text.find("(MAXINVOC)"), std::string::npos) << text;
    for (int handle : taken) vhinvocation_free(&handle);
  });
}

// The packed result is the caller's variable to give or not: without one the run still ends with
// the same status, and nothing is written through a null pointer.
TEST(CommandEntry, NoResultVariableStillGivesTheStatus) {
  expectInFreshProcess([] {
    // The task is read from standard input: an empty one, so a run at a terminal does not wait.
    const int empty = open("/dev/null", O_RDONLY);
    ASSERT_GE(empty, 0);
    dup2(empty, STDIN_FILENO);
    close(empty);
    long packed = 0;
    int status = vhsyn_exec(&packed);
    EXPECT_EQ(packed >> 16, status);
    EXPECT_EQ(vhsyn_exec(nullptr), status);
  });
}

}  // namespace
