/*
 * Checks the engine's process-wide locks with real threads. The message output lock may be taken
 * repeatedly by its owner and becomes free only after as many releases, while a release by a
 * thread that does not hold it stops the process. The other mutexes come in lock and unlock pairs,
 * each tested with a plain counter that would lose increments without exclusion.
 */
#include "engine/api/vhlock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

TEST(MessageOutputLock, OwnerTakesItAgainAndOthersWaitForTheLastRelease) {
  std::atomic<int> stage{0};
  std::atomic<bool> otherHasIt{false};
  vhmsgout_lock();
  vhmsgout_lock();
  vhmsgout_lock();
  std::thread other([&] {
    stage = 1;
    vhmsgout_lock();
    otherHasIt = true;
    vhmsgout_unlock();
  });
  while (stage.load() == 0) std::this_thread::yield();
  vhmsgout_unlock();
  vhmsgout_unlock();
  // Two of three releases done: the other thread must still be waiting.
  for (int i = 0; i < 1000; ++i) std::this_thread::yield();
  // Cannot fail by bad timing: while one take is outstanding, a correct lock keeps the other
  // thread out however long it runs.
  EXPECT_FALSE(otherHasIt.load());
  vhmsgout_unlock();
  other.join();
  EXPECT_TRUE(otherHasIt.load());
}

TEST(MessageOutputLock, GuardsSharedDataAcrossThreadsWithNestedTakes) {
  long counter = 0;
  auto work = [&] {
    for (int i = 0; i < 2000; ++i) {
      vhmsgout_lock();
      vhmsgout_lock();
      ++counter;
      vhmsgout_unlock();
      // The inner release must leave the lock held, or this increment would race.
      ++counter;
      vhmsgout_unlock();
    }
  };
  std::thread a(work), b(work), c(work);
  a.join();
  b.join();
  c.join();
  EXPECT_EQ(counter, 3 * 2000 * 2);
}

TEST(ProcessMutexes, EachGuardsItsDataAcrossThreads) {
  struct Case {
    void (*lock)();
    void (*unlock)();
  };
  const Case cases[] = {{vhlock_slots, vhunlock_slots},       {vhlock_keys, vhunlock_keys},
                        {vhlock_memory, vhunlock_memory},     {vhlock_signals, vhunlock_signals},
                        {vhlock_topology, vhunlock_topology}, {vhlock_xmlenv, vhunlock_xmlenv}};
  // One pair at a time is tested, with a counter of its own.
  for (const Case& c : cases) {
    long counter = 0;
    auto work = [&] {
      for (int i = 0; i < 2000; ++i) {
        c.lock();
        ++counter;
        c.unlock();
      }
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
    EXPECT_EQ(counter, 4000);
  }
}

TEST(MessageOutputLockDeathTest, ReleaseByANonOwnerStops) {
  EXPECT_DEATH(vhmsgout_unlock(), "INERR");
}

}  // namespace
