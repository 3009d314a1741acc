/*
 * Tests a scheduler that spreads activities over two thread pools by their kind: kind 1 goes to
 * the first pool, the other kinds tried go to the second. A handle from schedule is waited for,
 * queried and then released, and is not used after that unless schedule gives it out again. Gates
 * hold workers inside an activity so that queues fill up in a known way before shutdown, deletion
 * or abort is tried. The last test adds a sequencer that keeps order across both pools.
 */
#include "common/Generic/System/IntegratedActivitySchedulerImp.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "common/Generic/System/ActivitySequencer.h"
#include "common/Generic/System/SystemThreadPool.h"
#include "common/Generic/System/tests/TestRunnables.h"

namespace {

// The pools go straight into the scheduler; the tests keep no pointer to them and deal with the
// scheduler alone.
std::unique_ptr<IntegratedActivityScheduler> newScheduler(uint32_t first, uint32_t second) {
  return std::unique_ptr<IntegratedActivityScheduler>(IntegratedActivityScheduler::create(
      SystemThreadPool::create(first), SystemThreadPool::create(second)));
}

TEST(IntegratedActivitySchedulerImpTest, KindOneRunsOnTheFirstPoolEveryOtherKindOnTheSecond) {
  // The first pool cannot start workers: its activities run on the scheduling thread at once.
  auto scheduler = newScheduler(0, 4);
  // Negative and large kinds are included because the second pool is the catch-all, not just the
  // pool for kind 0.
  struct Case {
    int32_t kind;
    bool onFirstPool;
  } cases[] = {{1, true}, {0, false}, {2, false}, {-1, false}, {1000, false}};
  for (const auto& c : cases) {
    pthread_t ranOn{};
    LambdaRunnable body([&] { ranOn = pthread_self(); });
    ActivityID* id = scheduler->schedule(&body, c.kind);
    // Only the first pool can be checked before waiting: with no workers, schedule returns after
    // the body has run. On the second pool a worker may not have reached the activity yet.
    if (c.onFirstPool) {
      EXPECT_TRUE(scheduler->isFinished(id)) << c.kind;
    }
    scheduler->waitFor(id);
    EXPECT_TRUE(scheduler->isFinished(id));
    EXPECT_EQ(pthread_equal(ranOn, pthread_self()) != 0, c.onFirstPool) << "kind " << c.kind;
    scheduler->release(id);
  }
}

TEST(IntegratedActivitySchedulerImpTest, KindsCompeteOnlyForTheirOwnPool) {
  // Kind 1 is held on the first pool's only worker; other kinds still run on the second pool.
  auto scheduler = newScheduler(1, 2);
  Gate gate;
  LambdaRunnable blocker([&] { gate.pass(); });
  std::atomic<int> others{0};
  LambdaRunnable other([&] { ++others; });
  ActivityID* held = scheduler->schedule(&blocker, 1);
  // From here on the first pool's only worker is known to be occupied, so the six activities below
  // can finish only because they go elsewhere.
  gate.awaitArrivals(1);
  std::vector<ActivityID*> ids;
  for (int i = 0; i < 6; ++i) ids.push_back(scheduler->schedule(&other, i % 2 == 0 ? 0 : 7));
  for (ActivityID* id : ids) {
    scheduler->waitFor(id);
    scheduler->release(id);
  }
  EXPECT_EQ(others.load(), 6);
  EXPECT_FALSE(scheduler->isFinished(held));
  // The gate has to open before the wait on held, which would otherwise never return.
  gate.open();
  scheduler->waitFor(held);
  EXPECT_TRUE(scheduler->isFinished(held));
  scheduler->release(held);
}

TEST(IntegratedActivitySchedulerImpTest, ReleasedHandleIsReusedByTheNextSchedule) {
  auto scheduler = newScheduler(2, 2);
  LambdaRunnable quick([] {});
  ActivityID* a = scheduler->schedule(&quick, 1);
  ActivityID* b = scheduler->schedule(&quick, 0);
  ActivityID* c = scheduler->schedule(&quick, 1);
  // The wait makes sure b has finished, since a handle released while its activity runs is not
  // free yet. a and c stay unreleased, which leaves b as the one handle to give out again.
  scheduler->waitFor(b);
  scheduler->release(b);
  ActivityID* d = scheduler->schedule(&quick, 0);
  EXPECT_EQ(d, b);
  for (ActivityID* id : {a, c, d}) {
    scheduler->waitFor(id);
    scheduler->release(id);
  }
}

TEST(IntegratedActivitySchedulerImpTest, ManyProducersWithMixedKinds) {
  auto scheduler = newScheduler(2, 255);
  const int kProducers = 4, kEach = 1000;
  std::atomic<int> done{0};
  LambdaRunnable body([&] { ++done; });
  std::vector<std::thread> producers;
  for (int p = 0; p < kProducers; ++p)
    producers.emplace_back([&, p] {
      for (int i = 0; i < kEach; ++i) {
        // The kinds run through 0, 1 and 2, shifted by producer, so both pools are fed from
        // several threads at once.
        ActivityID* id = scheduler->schedule(&body, (i + p) % 3);
        if (i % 3 == 0) scheduler->waitFor(id);
        scheduler->release(id);
      }
    });
  for (auto& t : producers) t.join();
  // Two thirds of the activities are released without a wait, so the count is final only once
  // shutdown has run the queues empty: 4 producers times 1000 is 4000.
  scheduler->shutdown();
  EXPECT_EQ(done.load(), kProducers * kEach);
}

TEST(IntegratedActivitySchedulerImpTest, DeletingRunsEveryQueuedActivity) {
  IntegratedActivityScheduler* scheduler =
      IntegratedActivityScheduler::create(SystemThreadPool::create(1), SystemThreadPool::create(1));
  Gate gate;
  std::atomic<int> done{0};
  LambdaRunnable blocker([&] {
    gate.pass();
    ++done;
  });
  LambdaRunnable quick([&] { ++done; });
  // Releasing a handle at once does not cancel its activity; it only gives up the right to ask
  // about it.
  scheduler->release(scheduler->schedule(&blocker, 0));
  for (int i = 0; i < 3; ++i) scheduler->release(scheduler->schedule(&quick, i == 1 ? 1 : 0));
  gate.awaitArrivals(1);
  // Deletion waits for the blocked worker, so the gate must be opened from another thread. The
  // total of 4 is the blocker plus three quick activities, one of them on the first pool.
  std::thread opener([&] { gate.open(); });
  delete scheduler;
  EXPECT_EQ(done.load(), 4);
  opener.join();
}

TEST(IntegratedActivitySchedulerImpTest, AbortDropsQueuedActivitiesOfBothPools) {
  auto scheduler = newScheduler(1, 1);
  Gate firstGate, secondGate;
  std::atomic<int> blockersDone{0}, quickRuns{0};
  LambdaRunnable firstBlocker([&] {
    firstGate.pass();
    ++blockersDone;
  });
  LambdaRunnable secondBlocker([&] {
    secondGate.pass();
    ++blockersDone;
  });
  LambdaRunnable quick([&] { ++quickRuns; });
  ActivityID* held1 = scheduler->schedule(&firstBlocker, 1);
  ActivityID* held0 = scheduler->schedule(&secondBlocker, 0);
  // Both workers must be inside their blockers before anything is queued; otherwise a worker could
  // run a quick activity and spoil the count of zero.
  firstGate.awaitArrivals(1);
  secondGate.awaitArrivals(1);
  std::vector<ActivityID*> queued;
  // Entries 0 and 2 wait in the first pool, 1 and 3 in the second, which is why the openers below
  // watch entries 0 and 1.
  for (int kind : {1, 0, 1, 0}) queued.push_back(scheduler->schedule(&quick, kind));
  // The first pool is aborted (and its worker joined) before the second: each worker is let go
  // only once its pool's queue has been dropped, as a waiter for a queued activity sees.
  std::thread firstOpener([&] {
    scheduler->waitFor(queued[0]);
    firstGate.open();
  });
  std::thread secondOpener([&] {
    scheduler->waitFor(queued[1]);
    secondGate.open();
  });
  scheduler->abort();
  firstOpener.join();
  secondOpener.join();
  EXPECT_EQ(blockersDone.load(), 2);
  EXPECT_EQ(quickRuns.load(), 0);
  // For a dropped activity the wait returns but isFinished stays false. That is how a caller tells
  // it from one that ran.
  for (ActivityID* id : queued) {
    scheduler->waitFor(id);
    EXPECT_FALSE(scheduler->isFinished(id));
  }
  EXPECT_TRUE(scheduler->isFinished(held1));
  EXPECT_TRUE(scheduler->isFinished(held0));
}

TEST(IntegratedActivitySchedulerImpTest, ScheduleInSequenceKeepsOrderAcrossKinds) {
  auto scheduler = newScheduler(4, 4);
  std::unique_ptr<ActivitySequencer> sequencer(ActivitySequencer::create());
  std::mutex orderMutex;
  std::vector<int> order;
  std::atomic<bool> inside{false}, overlapped{false};
  const int kActivities = 30;
  // The scheduler is handed raw pointers to the bodies, so each lives in its own allocation that
  // stays put when the vector grows.
  std::vector<std::unique_ptr<LambdaRunnable>> bodies;
  std::vector<ActivityID*> ids;
  for (int i = 0; i < kActivities; ++i) {
    bodies.push_back(std::make_unique<LambdaRunnable>([&, i] {
      // exchange returns the old value, so true means another body is still between here and the
      // reset below. The yield widens that window to make an overlap more likely to show.
      if (inside.exchange(true)) overlapped = true;
      std::this_thread::yield();
      {
        std::lock_guard<std::mutex> lock(orderMutex);
        order.push_back(i);
      }
      inside = false;
    }));
    // Neighbours alternate between two pools of up to four workers, so nothing but the sequencer
    // can keep them in order and apart.
    ids.push_back(scheduler->scheduleInSequence(bodies.back().get(), i % 2, sequencer.get()));
  }
  // Waiting for the last one walks the sequencer's queue; each handle is released once after.
  scheduler->waitFor(ids.back());
  EXPECT_TRUE(scheduler->isFinished(ids.back()));
  for (ActivityID* id : ids) {
    EXPECT_TRUE(scheduler->isFinished(id));
    scheduler->release(id);
  }
  sequencer.reset();
  std::vector<int> expected;
  for (int i = 0; i < kActivities; ++i) expected.push_back(i);
  EXPECT_EQ(order, expected);
  EXPECT_FALSE(overlapped.load());
}

}  // namespace
