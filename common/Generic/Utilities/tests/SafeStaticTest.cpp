/*
 * Checks that SafeStatic creates its object on the first get, once even when threads race for it,
 * and destroys it with the holder only if it was created. Counted records constructions and
 * destructions in static counters shared by the tests, so each test resets those it reads.
 */
#include "common/Generic/Utilities/SafeStatic.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

namespace {

struct Counted {
  Counted() { ++made; }
  ~Counted() { ++destroyed; }
  static std::atomic<int> made;
  static std::atomic<int> destroyed;
};
std::atomic<int> Counted::made{0};
std::atomic<int> Counted::destroyed{0};

TEST(SafeStaticTest, ManyThreadsGetOneInstanceMadeOnce) {
  Counted::made = 0;
  Counted::destroyed = 0;
  {
    SafeStatic<Counted> shared;
    EXPECT_EQ(Counted::made, 0);  // nothing is made before first use
    std::vector<std::thread> threads;
    std::vector<Counted*> seen(8);
    std::atomic<bool> go{false};
    for (int t = 0; t < 8; ++t) {
      threads.emplace_back([&, t] {
        while (!go) std::this_thread::yield();
        // Each thread writes only its own slot of the presized vector, so no lock is needed.
        seen[t] = shared.get();
      });
    }
    go = true;
    for (auto& t : threads) t.join();
    EXPECT_EQ(Counted::made, 1);
    EXPECT_EQ(std::set<Counted*>(seen.begin(), seen.end()).size(), 1u);
    EXPECT_EQ(shared.get(), seen[0]);
  }
  EXPECT_EQ(Counted::destroyed, 1);
}

TEST(SafeStaticTest, UnusedStaticDestroysNothing) {
  Counted::destroyed = 0;
  { SafeStatic<Counted> unused; }
  EXPECT_EQ(Counted::destroyed, 0);
}

}  // namespace
