/*
 * Tests the engine's monitors and thread holders inside an invocation set up for parallel work.
 * Monitors come in two forms, a plain lock and a counting one, and are registered so that they can
 * be released together. The thread tests cover starting, joining, recognising the master and a
 * refused start.
 */
#include "engine/api/vhmonitor.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <thread>
#include <vector>

#include "engine/api/InvocationContext.h"
#include "engine/api/tests/InvocationFixture.h"
#include "engine/api/vhmemarea.h"
#include "engine/api/vhthread.h"
#include "engine/tasks/vhppctl.h"
#include "engine/records/vhrtsvc.h"

namespace {

class Monitors : public InvocationTest {
 protected:
  // The order matters: the parallel control has to exist before its workerKind can be set, and
  // both are in place before the monitors are made.
  void SetUp() override {
    InvocationTest::SetUp();
    vhismast();
    vhppctl_init();  // the run's parallel control exists
    vhppctl_get()->workerKind = 7;
    vhmonitor_ensure();
  }
};

TEST_F(Monitors, ACountingMonitorHandsOutExactlyWhatWasGivenBack) {
  EngineMonitor* semaphore = vhmonitor_new(1);
  constexpr int kTakers = 4, kEach = 250;
  std::atomic<int> taken{0};
  std::vector<std::thread> takers;
  for (int t = 0; t < kTakers; ++t)
    takers.emplace_back([&] {
      for (int i = 0; i < kEach; ++i) {
        vhmonitor_enter(semaphore);
        ++taken;
      }
    });
  // This thread leaves without ever having entered, which a counting monitor allows. Takers that
  // arrive early wait; 4 x 250 leaves match the 1000 enters, so every taker finishes and none is
  // left available.
  for (int i = 0; i < kTakers * kEach; ++i) vhmonitor_leave(semaphore);
  for (auto& t : takers) t.join();
  EXPECT_EQ(taken.load(), kTakers * kEach);
  EXPECT_EQ(semaphore->available, 0);
}

TEST_F(Monitors, ThePlainLockExcludesOtherThreads) {
  EngineMonitor* lock = vhmonitor_new(0);
  long counter = 0;
  auto work = [&] {
    for (int i = 0; i < 2000; ++i) {
      vhmonitor_enter(lock);
      ++counter;
      vhmonitor_leave(lock);
    }
  };
  std::thread a(work), b(work);
  a.join();
  b.join();
  EXPECT_EQ(counter, 4000);
}

TEST_F(Monitors, ReleaseAllDestroysEachRegisteredMonitorOnce) {
  EngineMonitor* a = vhmonitor_new(0);
  EngineMonitor* b = vhmonitor_new(1);
  // Destroyed ahead of the general release, so a count of 1 below shows that it was not destroyed
  // again. Both monitors are read after the release, so their storage has to outlive it.
  vhmonitor_destroy(a);
  vhmonitor_release_all();
  EXPECT_EQ(a->destroyed, 1);
  EXPECT_EQ(b->destroyed, 1);
  EXPECT_EQ(vhctx()->runtime.memoryMonitor, nullptr);
}

using MonitorsDeathTest = Monitors;

TEST_F(MonitorsDeathTest, MakingTheMonitorListTwiceStops) {
  EXPECT_DEATH(
      {
        vhmonitor_list_init();
        vhmonitor_list_init();
      },
      "INERR");
}

TEST_F(Monitors, ThreadsStartJoinAndKnowTheMaster) {
  // Static because the thread function is a lambda without captures, which could not reach an
  // ordinary local.
  static std::atomic<int> ran{0};
  ThreadHolder* holder = vhthread_create([](void*) -> void* { ++ran; return nullptr; }, nullptr,
                                         nullptr);
  ASSERT_NE(holder, nullptr);
  vhthread_join(holder);
  EXPECT_EQ(ran.load(), 1);
  EXPECT_EQ(vhthread_is(vhthread_master()), 1);
  EXPECT_EQ(vhthread_is(holder), 0);
  EXPECT_TRUE(pthread_equal(vhthread_self(), pthread_self()));
  // Starts at neither possible answer, so 0 proves that the other thread asked and was told no.
  int masterSeenByOther = -1;
  std::thread other([&] { masterSeenByOther = vhthread_is(vhthread_master()); });
  other.join();
  EXPECT_EQ(masterSeenByOther, 0);
}

TEST_F(Monitors, AThreadTheLibraryRefusesLeavesNoHolder) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  // A stack far beyond what the process may map makes pthread_create fail.
  pthread_attr_setstacksize(&attributes, static_cast<size_t>(1) << 46);
  // A failed start must give back whatever it took for the holder, so the area's byte count has to
  // return to this value.
  const std::int64_t before = vhctx()->runtime.generalArea->currentBytes;
  ThreadHolder* holder = vhthread_create([](void*) -> void* { return nullptr; }, nullptr,
                                         &attributes);
  pthread_attr_destroy(&attributes);
  EXPECT_EQ(holder, nullptr);
  EXPECT_EQ(vhctx()->runtime.generalArea->currentBytes, before);
}

}  // namespace
