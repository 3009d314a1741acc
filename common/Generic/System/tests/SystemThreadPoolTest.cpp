/*
 * Tests a pool that runs activities on worker threads started on demand, up to a maximum. schedule
 * returns a handle, which may be waited for and queried until it is released and which the pool
 * later gives out again. A Gate keeps workers inside an activity, so tests can look at the queue
 * and the busy workers at a known moment. Shutdown runs what is queued, abort drops it, and a
 * closed pool accepts activities without running them.
 */
#include "common/Generic/System/SystemThreadPool.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "common/Generic/System/tests/TestRunnables.h"

namespace {

std::unique_ptr<SystemThreadPool> newPool(uint32_t maximum) {
  return std::unique_ptr<SystemThreadPool>(SystemThreadPool::create(maximum));
}

TEST(SystemThreadPoolTest, MaximumZeroRunsOnTheSchedulingThread) {
  auto pool = newPool(0);
  for (int i = 0; i < 5; ++i) {
    pthread_t ranOn{};
    LambdaRunnable body([&] { ranOn = pthread_self(); });
    ActivityID* id = pool->schedule(&body);
    // Both checks come before waitFor on purpose: with no workers the body must already have run
    // when schedule returns.
    EXPECT_TRUE(pthread_equal(ranOn, pthread_self()));
    EXPECT_TRUE(pool->isFinished(id));
    pool->waitFor(id);
    pool->release(id);
  }
  pool->shutdown();
}

TEST(SystemThreadPoolTest, StartsWorkersOnDemandUpToTheMaximumInScheduleOrder) {
  struct Case {
    uint32_t maximum;
    int activities;
  } cases[] = {{1, 4}, {2, 5}, {3, 3}, {4, 9}};
  for (const auto& c : cases) {
    auto pool = newPool(c.maximum);
    Gate gate;
    std::mutex recordMutex;
    std::vector<int> startOrder;
    std::set<pthread_t> threads;
    std::atomic<int> running{0}, mostRunning{0};
    std::vector<std::unique_ptr<LambdaRunnable>> bodies;
    std::vector<ActivityID*> ids;
    for (int i = 0; i < c.activities; ++i) {
      bodies.emplace_back(new LambdaRunnable([&, i] {
        int now = ++running;
        int seen = mostRunning.load();
        // This raises the recorded maximum without a lock. A failed exchange reloads seen, and the
        // loop ends once the stored value is at least now.
        while (now > seen && !mostRunning.compare_exchange_weak(seen, now)) {
        }
        {
          std::lock_guard<std::mutex> lock(recordMutex);
          startOrder.push_back(i);
          threads.insert(pthread_self());
        }
        gate.pass();
        --running;
      }));
      ids.push_back(pool->schedule(bodies.back().get()));
    }
    // With a maximum of 2 and 5 activities, 2 can be busy at once; with 3 and 3, all of them.
    int expectedBusy = std::min<int>(c.maximum, c.activities);
    gate.awaitArrivals(expectedBusy);
    {
      // Every worker is held at the gate: exactly the first activities have started.
      std::lock_guard<std::mutex> lock(recordMutex);
      // Sets are compared because the workers may record themselves in either order. For a maximum
      // of 2 the set must be 0 and 1.
      std::set<int> started(startOrder.begin(), startOrder.end());
      std::set<int> expected;
      for (int i = 0; i < expectedBusy; ++i) expected.insert(i);
      EXPECT_EQ(started, expected) << "maximum " << c.maximum;
    }
    gate.open();
    for (ActivityID* id : ids) {
      pool->waitFor(id);
      EXPECT_TRUE(pool->isFinished(id));
      pool->release(id);
    }
    // Shutdown comes before the totals are read, so no worker is still adding to them.
    pool->shutdown();
    EXPECT_LE(mostRunning.load(), static_cast<int>(c.maximum));
    EXPECT_LE(threads.size(), c.maximum);
    // With at least one worker allowed, the scheduling thread must never run a body itself.
    EXPECT_FALSE(threads.count(pthread_self()));
    EXPECT_EQ(startOrder.size(), static_cast<size_t>(c.activities));
    if (c.maximum == 1) {
      // One worker takes the queue first in first out.
      std::vector<int> expected;
      for (int i = 0; i < c.activities; ++i) expected.push_back(i);
      EXPECT_EQ(startOrder, expected);
    }
  }
}

TEST(SystemThreadPoolTest, ManyShortActivitiesFromManyProducers) {
  auto pool = newPool(4);
  const int kProducers = 4, kEach = 2000;
  std::atomic<int> done{0};
  // One body serves all activities and runs on several workers at once, which is why the counter
  // is atomic.
  LambdaRunnable body([&] { ++done; });
  std::vector<std::thread> producers;
  for (int p = 0; p < kProducers; ++p)
    producers.emplace_back([&, p] {
      for (int i = 0; i < kEach; ++i) {
        ActivityID* id = pool->schedule(&body);
        // Half wait for their activity, half let it go unwatched.
        if ((i + p) % 2 == 0) {
          pool->waitFor(id);
          EXPECT_TRUE(pool->isFinished(id));
        }
        pool->release(id);
      }
    });
  for (auto& t : producers) t.join();
  // Half the activities were never waited for, so the total of 4 times 2000 is certain only after
  // shutdown.
  pool->shutdown();
  EXPECT_EQ(done.load(), kProducers * kEach);
}

TEST(SystemThreadPoolTest, ActivitiesMayScheduleOnTheirOwnPool) {
  auto pool = newPool(2);
  std::atomic<int> children{0};
  LambdaRunnable child([&] { ++children; });
  // Parents do not wait for their children: with every worker busy in a parent, a waiting
  // parent would wait for ever.
  LambdaRunnable parent([&] {
    for (int i = 0; i < 10; ++i) pool->release(pool->schedule(&child));
  });
  std::vector<ActivityID*> ids;
  for (int i = 0; i < 3; ++i) ids.push_back(pool->schedule(&parent));
  // The parents are waited for before shutdown, because a child scheduled on a closed pool would
  // never run. Three parents with ten children each give 30.
  for (ActivityID* id : ids) {
    pool->waitFor(id);
    pool->release(id);
  }
  pool->shutdown();
  EXPECT_EQ(children.load(), 30);
}

TEST(SystemThreadPoolTest, ShutdownWhileBusyRunsEveryQueuedActivity) {
  auto pool = newPool(1);
  Gate gate;
  std::atomic<int> done{0};
  LambdaRunnable blocker([&] {
    gate.pass();
    ++done;
  });
  LambdaRunnable quick([&] { ++done; });
  std::vector<ActivityID*> ids{pool->schedule(&blocker)};
  for (int i = 0; i < 3; ++i) ids.push_back(pool->schedule(&quick));
  for (ActivityID* id : ids) pool->release(id);  // fire and forget
  gate.awaitArrivals(1);
  std::thread opener([&] {
    // The pause lets shutdown begin while the only worker is still held and three activities are
    // queued. It affects only what is exercised, not the result.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    gate.open();
  });
  pool->shutdown();
  EXPECT_EQ(done.load(), 4);
  opener.join();
}

TEST(SystemThreadPoolTest, AbortWithAFullQueueDropsItAndWakesWaiters) {
  auto pool = newPool(1);
  Gate gate;
  std::atomic<int> blockerDone{0}, quickRuns{0};
  LambdaRunnable blocker([&] {
    gate.pass();
    ++blockerDone;
  });
  LambdaRunnable quick([&] { ++quickRuns; });
  ActivityID* running = pool->schedule(&blocker);
  std::vector<ActivityID*> queued;
  for (int i = 0; i < 3; ++i) queued.push_back(pool->schedule(&quick));
  // The blocker must be running before the abort; if it were still queued, it would be dropped
  // with the rest.
  gate.awaitArrivals(1);

  std::atomic<bool> waiterReturned{false};
  std::thread waiter([&] {
    pool->waitFor(queued[2]);
    waiterReturned = true;
  });
  // Abort needs its own thread because it does not return until the running activity ends, and
  // that happens only when the gate opens further down.
  std::thread aborter([&] { pool->abort(); });
  // The waiter of a dropped activity returns while the running one is still held.
  waiter.join();
  EXPECT_TRUE(waiterReturned.load());
  // This fixes the order inside abort: the queue is dropped and its waiters are woken first, and
  // only then is the running activity waited for.
  EXPECT_EQ(blockerDone.load(), 0);
  gate.open();
  aborter.join();

  EXPECT_EQ(blockerDone.load(), 1);
  EXPECT_EQ(quickRuns.load(), 0);
  // The running activity counts as finished although the pool was aborted, which sets it apart
  // from the dropped ones.
  EXPECT_TRUE(pool->isFinished(running));
  for (ActivityID* id : queued) {
    EXPECT_FALSE(pool->isFinished(id));
    pool->waitFor(id);  // returns at once
    pool->release(id);
  }
  pool->release(running);
  // A closed pool takes the activity but never runs it.
  ActivityID* late = pool->schedule(&quick);
  pool->waitFor(late);
  EXPECT_FALSE(pool->isFinished(late));
  pool->release(late);
  EXPECT_EQ(quickRuns.load(), 0);
}

TEST(SystemThreadPoolTest, ScheduleAfterShutdownNeverRuns) {
  auto pool = newPool(2);
  std::atomic<int> runs{0};
  LambdaRunnable body([&] { ++runs; });
  pool->shutdown();
  ActivityID* id = pool->schedule(&body);
  // The wait must return at once for an activity that will never run, or callers would hang after
  // a shutdown. Only isFinished tells them that it did not run.
  pool->waitFor(id);
  EXPECT_FALSE(pool->isFinished(id));
  pool->release(id);
  EXPECT_EQ(runs.load(), 0);
}

TEST(SystemThreadPoolTest, HandlesAreRecycledOnlyWhenFinishedAndReleased) {
  auto pool = newPool(1);
  Gate gate;
  LambdaRunnable blocker([&] { gate.pass(); });
  LambdaRunnable quick([] {});
  // Released while it still runs: not given out again until it has finished.
  ActivityID* early = pool->schedule(&blocker);
  pool->release(early);
  gate.awaitArrivals(1);
  std::vector<ActivityID*> held;
  for (int i = 0; i < 5; ++i) {
    held.push_back(pool->schedule(&quick));
    // The early handle has been released but its activity is still running, so giving it out now
    // would let two activities share one handle.
    EXPECT_NE(held.back(), early);
  }
  gate.open();
  // The single worker takes activities in order, so once these are finished the early one is
  // finished too. It became free before the others were released, which makes it the oldest.
  for (ActivityID* id : held) pool->waitFor(id);
  // Finished and released: the oldest free handle is the early one.
  for (ActivityID* id : held) pool->release(id);
  ActivityID* next = pool->schedule(&quick);
  EXPECT_EQ(next, early);
  pool->waitFor(next);
  pool->release(next);
  pool->shutdown();

  // Released after it finished: free again at once.
  auto inline0 = newPool(0);
  ActivityID* a = inline0->schedule(&quick);
  ActivityID* b = inline0->schedule(&quick);
  ActivityID* c = inline0->schedule(&quick);
  inline0->release(b);
  // b is the only free handle here, as a and c are still held. The release of b further down
  // therefore belongs to this second use.
  EXPECT_EQ(inline0->schedule(&quick), b);
  inline0->release(a);
  inline0->release(b);
  inline0->release(c);
  inline0->shutdown();
}

TEST(SystemThreadPoolTest, MisuseOfHandlesStops) {
  LambdaRunnable quick([] {});
  // Each misuse runs in a child process that is expected to die, so the broken pool state does not
  // reach the other tests. A released handle may be neither queried nor waited for.
  EXPECT_DEATH(
      {
        auto pool = newPool(0);
        ActivityID* id = pool->schedule(&quick);
        pool->release(id);
        pool->isFinished(id);
      },
      "\\(563 in SystemThreadPool\\)");
  EXPECT_DEATH(
      {
        auto pool = newPool(0);
        ActivityID* id = pool->schedule(&quick);
        pool->release(id);
        pool->waitFor(id);
      },
      "\\(463 in SystemThreadPool\\)");
  EXPECT_DEATH(
      {
        SystemThreadPool* pool = SystemThreadPool::create(1);
        static Gate gate;
        static LambdaRunnable blocker([] { gate.pass(); });
        ActivityID* id = pool->schedule(&blocker);
        std::thread first([&] { pool->waitFor(id); });
        first.detach();
        // Let the first waiter register, then wait a second time.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        pool->waitFor(id);
      },
      "\\(506 in SystemThreadPool\\)");
}

}  // namespace
