// The per-database quota of concurrent DB2 fast loads, with its setting from the environment.
#include <stdlib.h>

#include <atomic>
#include <thread>
#include <vector>

#include "common/DatabaseIo/ODBC/DB2FastLoadQuotaManager.h"

namespace TALVANE_UNITY_ID {

// Sets or clears VARNHOLT_DB2_FASTLOAD_QUOTA for the life of the object.
class QuotaVariable {
 public:
  // A null pointer unsets the variable, while an empty string sets it to an empty value, so the
  // two cases can be tested apart.
  explicit QuotaVariable(const char* value) {
    if (value == nullptr) {
      unsetenv("VARNHOLT_DB2_FASTLOAD_QUOTA");
    } else {
      setenv("VARNHOLT_DB2_FASTLOAD_QUOTA", value, 1);
    }
  }
  ~QuotaVariable() { unsetenv("VARNHOLT_DB2_FASTLOAD_QUOTA"); }
};

TEST(DB2FastLoadQuota, QuotaFromTheEnvironment) {
  struct Case {
    const char* value;
    int32_t quota;
  };
  // Text that is not wholly a number in range gives the default 8: "3x" has a trailing letter and
  // 2147483648 is one above the largest int32_t. Zero is accepted as a quota that grants nothing.
  const Case cases[] = {{nullptr, 8}, {"", 8}, {"1", 1}, {"-1", 8}, {"x", 8}, {"0", 0},
                        {"12", 12}, {"3x", 8}, {"2147483648", 8}};
  for (const Case& c : cases) {
    QuotaVariable variable(c.value);
    DB2FastLoadQuotaManager manager;
    EXPECT_EQ(manager.getQuota(), c.quota) << (c.value ? c.value : "(unset)");
    // The loop makes at most quota + 1 attempts, so a manager without a limit still ends it: for 8
    // the ninth attempt must fail, for 0 the first.
    int granted = 0;
    while (granted <= c.quota && manager.acquire("SAMPLE")) ++granted;
    EXPECT_EQ(granted, c.quota) << (c.value ? c.value : "(unset)");
  }
}

TEST(DB2FastLoadQuota, CountsPerDatabaseAndGivesQuotasBack) {
  QuotaVariable variable(nullptr);
  DB2FastLoadQuotaManager manager;
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(manager.acquire("SAMPLE"));
  EXPECT_FALSE(manager.acquire("SAMPLE"));  // the ninth while eight are held
  EXPECT_TRUE(manager.acquire("OTHER"));
  EXPECT_TRUE(manager.acquire("sample"));  // names differing in case count apart
  manager.release("SAMPLE");
  EXPECT_TRUE(manager.acquire("SAMPLE"));
  EXPECT_FALSE(manager.acquire("SAMPLE"));

  QuotaVariable one("1");
  DB2FastLoadQuotaManager single;
  EXPECT_TRUE(single.acquire("SAMPLE"));
  EXPECT_FALSE(single.acquire("SAMPLE"));
  single.release("SAMPLE");
  EXPECT_TRUE(single.acquire("SAMPLE"));
}

TEST(DB2FastLoadQuota, ConcurrentWritersNeverExceedTheQuota) {
  QuotaVariable variable("3");
  DB2FastLoadQuotaManager manager;
  std::atomic<int> holding{0};
  std::atomic<int> most{0};
  std::vector<std::thread> writers;
  for (int t = 0; t < 8; ++t) {
    writers.emplace_back([&] {
      for (int round = 0; round < 2000; ++round) {
        if (!manager.acquire("SAMPLE")) continue;
        // The count rises after the acquire and falls before the release, so it cannot exceed the
        // quotas really held at that moment.
        const int now = ++holding;
        int seen = most.load();
        // A failed exchange reloads seen, so the loop ends once this thread's maximum is stored or
        // another thread has stored one at least as high.
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
        --holding;
        manager.release("SAMPLE");
      }
    });
  }
  for (std::thread& writer : writers) writer.join();
  EXPECT_LE(most.load(), 3);
  // Every quota came back: three can be held again.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(manager.acquire("SAMPLE"));
  EXPECT_FALSE(manager.acquire("SAMPLE"));
}

}  // namespace TALVANE_UNITY_ID
