/*
 * Checks two memory queries against the operating system: a soft data segment limit is set with
 * setrlimit and read back, and the physical memory size is compared with sysconf and then with an
 * environment setting.
 */
#include "talvane/vhutil.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <climits>

namespace {

TEST(DataSegmentLimit, ReadsTheSoftLimitAndUnlimitedAsNegative) {
  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_DATA, &saved), 0);
  struct Case {
    rlim_t soft;
    long long expected;
  };
  const Case cases[] = {{RLIM_INFINITY, LLONG_MIN}, {rlim_t{1} << 40, 1LL << 40}};
  for (const Case& c : cases) {
    // setrlimit refuses a soft limit above the hard one, so such a case is skipped.
    if (saved.rlim_max != RLIM_INFINITY && c.soft > saved.rlim_max) continue;
    struct rlimit l = saved;
    l.rlim_cur = c.soft;
    ASSERT_EQ(setrlimit(RLIMIT_DATA, &l), 0);
    EXPECT_EQ(vhulimit(), c.expected);
  }
  setrlimit(RLIMIT_DATA, &saved);
}

TEST(PhysicalMemory, MatchesTheSystemAndHonoursTheConfiguredSize) {
  unsetenv("TLV_SYSTEM_PHYSICAL_MEMORY");
  int over = -1;
  EXPECT_EQ(vhspmem(&over), static_cast<long long>(sysconf(_SC_PHYS_PAGES)) * sysconf(_SC_PAGESIZE));
  EXPECT_EQ(over, 0);
  setenv("TLV_SYSTEM_PHYSICAL_MEMORY", "2048", 1);
  over = -1;
  // 2048 * 1048576 = 2147483648, one more than a 32-bit int holds.
  EXPECT_EQ(vhspmem(&over), 2147483648LL);
  EXPECT_EQ(over, 0);
  unsetenv("TLV_SYSTEM_PHYSICAL_MEMORY");
}

}  // namespace
