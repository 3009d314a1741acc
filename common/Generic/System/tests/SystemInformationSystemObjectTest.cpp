/*
 * Tests queries about the machine: clock ticks, host name, host comparison and host lookup.
 * Results are checked against an independent source, such as times or the uname program, so that
 * no value of a particular machine is built in. The host tests use the loopback address and names
 * under .invalid, a domain reserved so that it never resolves.
 */
#include "common/Generic/System/SystemInformationSystemObject.h"

#include <gtest/gtest.h>
#include <netdb.h>
#include <stdio.h>
#include <sys/times.h>

#include <memory>
#include <string>

namespace {

std::unique_ptr<SystemInformationSystemObject> newInformation() {
  return std::unique_ptr<SystemInformationSystemObject>(SystemInformationSystemObject::create());
}

TEST(SystemInformationSystemObjectTest, ClockTicksFollowTimes) {
  auto info = newInformation();
  struct tms unused;
  // Taking times before and after brackets the result, which shows that getClockTicks uses the
  // same clock and unit.
  uint64_t before = static_cast<uint64_t>(times(&unused));
  uint64_t ticks = 0;
  ASSERT_TRUE(info->getClockTicks(ticks));
  uint64_t after = static_cast<uint64_t>(times(&unused));
  EXPECT_LE(before, ticks);
  EXPECT_LE(ticks, after);
}

TEST(SystemInformationSystemObjectTest, HostNameMatchesTheUnameProgram) {
  auto info = newInformation();
  // The old content must be replaced, not added to.
  std::string name = "stale";
  ASSERT_TRUE(info->getHostName(name));
  char buffer[300] = {};
  FILE* pipe = popen("uname -n", "r");
  ASSERT_NE(pipe, nullptr);
  ASSERT_NE(fgets(buffer, sizeof buffer, pipe), nullptr);
  pclose(pipe);
  std::string expected(buffer);
  while (!expected.empty() && expected.back() == '\n') expected.pop_back();
  EXPECT_EQ(name, expected);
}

TEST(SystemInformationSystemObjectTest, SameHostComparesFirstAddresses) {
  auto info = newInformation();
  // Names that cannot be resolved never count as the same host, even when they are spelled alike,
  // because addresses are compared and not text.
  struct Case {
    const char* first;
    const char* second;
    bool expected;
  } cases[] = {
      {"127.0.0.1", "localhost", true},
      {"localhost", "localhost", true},
      {"127.0.0.1", "127.0.0.1", true},
      {"no-such-host-a.invalid", "no-such-host-b.invalid", false},
      {"no-such-host-a.invalid", "no-such-host-a.invalid", false},
      {"127.0.0.1", "no-such-host-a.invalid", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(info->isSameHost(c.first, c.second), c.expected) << c.first << " " << c.second;
}

TEST(SystemInformationSystemObjectTest, LookUpHost) {
  auto info = newInformation();
  struct hostent* entry = info->lookUpHost("127.0.0.1");
  ASSERT_NE(entry, nullptr);
  ASSERT_NE(entry->h_addr_list[0], nullptr);
  EXPECT_EQ(static_cast<unsigned char>(entry->h_addr_list[0][0]), 127);
  EXPECT_EQ(info->lookUpHost("no-such-host-a.invalid"), nullptr);
  // An empty name is a caller's mistake and stops the process, unlike an unknown name, which gives
  // null.
  EXPECT_DEATH(info->lookUpHost(""), "\\(159 in SystemInformationSystemObject\\)");
}

}  // namespace
