/*
 * Compares each system wrapper with a second source for the same fact: shell programs for the host
 * name and page size, the proc file system for memory, and direct pthread calls for the mutex
 * state. The expected values are therefore read from the running machine, not fixed here, except
 * for the byte order.
 */
#include "common/Generic/Utilities/SystemCallHelper.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <string>

namespace {

// Output of a shell command with the trailing newline removed.
std::string commandOutput(const char* command) {
  // Stays empty if the command cannot be started, which then fails the host name comparison and
  // makes std::stol throw.
  std::string out;
  FILE* pipe = popen(command, "r");
  if (pipe == nullptr) return out;
  char buffer[512];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

TEST(SystemCallHelperTest, AssertSucceededStopsOnlyOnFailure) {
  SystemCallHelper::assertSucceeded(true);
  EXPECT_DEATH(SystemCallHelper::assertSucceeded(false),
               "^Talvane : \\(INERR\\) an internal error has occurred \\(38 in SystemCallHelper\\)\n");
}

TEST(SystemCallHelperTest, HostNameMatchesTheUnameProgram) {
  char buffer[257];
  // Filled with non-zero bytes so that the terminator read below has to come from the call itself.
  memset(buffer, 'x', sizeof buffer);
  int length = -1;
  ASSERT_EQ(get_host_name(buffer, &length), 1);
  std::string expected = commandOutput("uname -n");
  EXPECT_EQ(std::string(buffer), expected);
  EXPECT_EQ(length, static_cast<int>(expected.size()));
}

TEST(SystemCallHelperTest, PageSizeMatchesGetconf) {
  EXPECT_EQ(get_page_size(), std::stol(commandOutput("getconf PAGESIZE")));
}

TEST(SystemCallHelperTest, ResidentSetSizeAgreesWithStatm) {
  // statm's second field is the resident page count, read independently of the stat file.
  long rss = get_resident_set_size();
  long pages = 0;
  FILE* statm = fopen("/proc/self/statm", "r");
  ASSERT_NE(statm, nullptr);
  ASSERT_EQ(fscanf(statm, "%*s %ld", &pages), 1);
  fclose(statm);
  long fromStatm = pages * sysconf(_SC_PAGESIZE);
  ASSERT_GT(rss, 0);
  // The size is in bytes but counted in whole pages, so it must divide evenly.
  EXPECT_EQ(rss % get_page_size(), 0);
  // Both are read moments apart; allow a few MiB of movement.
  EXPECT_LT(labs(rss - fromStatm), 8L << 20);
}

TEST(SystemCallHelperTest, ByteOrderIsLittleEndian) {
  EXPECT_EQ(get_host_byte_order(), 2);
}

TEST(SystemCallHelperTest, PlainMutexCallsWorkOnAZeroedRecord) {
  pthread_mutex_t mutex;
  // Garbage first, to show that init_mutex does not rely on the caller having cleared the record.
  memset(&mutex, 0xAB, sizeof mutex);
  init_mutex(&mutex);
  EXPECT_EQ(lock_mutex(&mutex), 0);
  // Trying the lock directly shows whether it is really held: EBUSY while locked, 0 once released.
  EXPECT_EQ(pthread_mutex_trylock(&mutex), EBUSY);
  EXPECT_EQ(unlock_mutex(&mutex), 0);
  EXPECT_EQ(pthread_mutex_trylock(&mutex), 0);
  EXPECT_EQ(unlock_mutex(&mutex), 0);
  EXPECT_EQ(destroy_mutex(&mutex), 0);
}

}  // namespace
