// The command program's entry when no invocation can be had: the failure reaches the caller as a
// failure, with the message line on standard error.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/api/tests/CallHarness.h"
#include "talvane/xsort.h"

namespace {

TEST(CommandEntry, NoFreeInvocationIsAFailureWithItsMessageLine) {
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
}

// The packed result is the caller's variable to give or not: without one the run still ends with
// the same status, and nothing is written through a null pointer.
TEST(CommandEntry, NoResultVariableStillGivesTheStatus) {
  long packed = 0;
  int status = vhsyn_exec(&packed);
  EXPECT_EQ(packed >> 16, status);
  EXPECT_EQ(vhsyn_exec(nullptr), status);
}

}  // namespace
