/*
 * Runs the activity sequencer on real thread pools and checks order, exclusion, waiting, handle
 * reuse, abort and destruction. The bodies are runnables that log or count, and a gate holds one
 * of them inside the sequence while the test queues more behind it. The sequencer gets plain
 * pointers to the bodies, so each body has to live until it has run or been dropped. A handle
 * returned by schedule is given back with release, which may happen before the activity has run.
 * Most tests destroy the sequencer before they shut down the pool it schedules on.
 */
#include "common/Generic/System/ActivitySequencerImp.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "common/Generic/System/SystemThreadPool.h"
#include "common/Generic/System/tests/TestRunnables.h"

namespace {

// Records the order in which activities ran and whether two ever overlapped.
class RunLog {
 public:
  std::unique_ptr<LambdaRunnable> activity(int label) {
    return std::make_unique<LambdaRunnable>([this, label] {
      // The exchange sets the flag and returns its former value in one step; true means another
      // body had entered and not yet left.
      if (inside_.exchange(true)) overlapped_ = true;
      // Gives other threads a chance to enter while the flag is set, so that a missing exclusion
      // is more likely to show.
      std::this_thread::yield();
      {
        // Locked although the bodies should not overlap: if they did, the test has to report it
        // and not corrupt the vector.
        std::lock_guard<std::mutex> lock(mutex_);
        order_.push_back(label);
      }
      inside_ = false;
    });
  }
  std::vector<int> order() {
    std::lock_guard<std::mutex> lock(mutex_);
    return order_;
  }
  bool overlapped() const { return overlapped_.load(); }

 private:
  std::atomic<bool> inside_{false}, overlapped_{false};
  std::mutex mutex_;
  std::vector<int> order_;
};

// The expected order for n activities: upTo(3) is 0, 1, 2, and upTo(0) is empty.
std::vector<int> upTo(int n) {
  std::vector<int> v;
  for (int i = 0; i < n; ++i) v.push_back(i);
  return v;
}

TEST(ActivitySequencerImpTest, RunsStrictlyInScheduleOrderAcrossPools) {
  // Pools of 8 workers, a pool of one, and a pool that runs on the scheduling thread.
  struct Case {
    const char* name;
    // With {8, 3}, activity 5 goes to pool 5 % 2 = 1, the pool of 3, so neighbours in the sequence
    // run on different pools. A maximum of 0 gives the inline pool.
    std::vector<uint32_t> maxima;  // activity i runs on pool i % size
  } cases[] = {
      {"one pool of 8", {8}},
      {"two pools alternating", {8, 3}},
      {"worker pool and inline pool", {4, 0}},
      {"inline pool only", {0}},
  };
  for (const auto& c : cases) {
    std::vector<std::unique_ptr<SystemThreadPool>> pools;
    for (uint32_t m : c.maxima) pools.emplace_back(SystemThreadPool::create(m));
    RunLog log;
    const int kActivities = 40;
    std::vector<std::unique_ptr<LambdaRunnable>> bodies;
    std::vector<ActivityID*> ids;
    {
      // The inner block destroys the sequencer while its pools are still open; bodies and log are
      // declared outside it and so outlive the sequencer.
      std::unique_ptr<ActivitySequencer> sequencer(ActivitySequencer::create());
      for (int i = 0; i < kActivities; ++i) {
        bodies.push_back(log.activity(i));
        ids.push_back(sequencer->schedule(bodies.back().get(), pools[i % pools.size()].get()));
      }
      sequencer->waitForAll();
      for (ActivityID* id : ids) {
        EXPECT_TRUE(sequencer->isFinished(id));
        sequencer->release(id);
      }
    }
    for (auto& pool : pools) pool->shutdown();
    EXPECT_EQ(log.order(), upTo(kActivities)) << c.name;
    EXPECT_FALSE(log.overlapped()) << c.name;
  }
}

TEST(ActivitySequencerImpTest, InlinePoolDoesNotReenterTheSequencer) {
  // A pool that cannot start a worker runs the sequencer before its schedule returns.
  auto pool = std::unique_ptr<SystemThreadPool>(SystemThreadPool::create(0));
  std::unique_ptr<ActivitySequencer> sequencer(ActivitySequencer::create());
  RunLog log;
  auto body = log.activity(7);
  ActivityID* id = sequencer->schedule(body.get(), pool.get());
  // Asked without any wait before it: with a maximum of 0 the body has already run on this thread
  // inside schedule.
  EXPECT_TRUE(sequencer->isFinished(id));
  sequencer->waitFor(id);
  sequencer->release(id);
  EXPECT_EQ(log.order(), std::vector<int>{7});
  pool->shutdown();
}

TEST(ActivitySequencerImpTest, ConcurrentProducersKeepTheirOrderWithoutOverlap) {
  struct Case {
    uint32_t maximum;
  } cases[] = {{4}, {0}};
  for (const auto& c : cases) {
    auto pool = std::unique_ptr<SystemThreadPool>(SystemThreadPool::create(c.maximum));
    std::unique_ptr<ActivitySequencer> sequencer(ActivitySequencer::create());
    const int kProducers = 4, kEach = 300;
    std::atomic<bool> inside{false}, overlapped{false};
    std::mutex orderMutex;
    // One list for each producer, because the order between producers depends on thread timing;
    // only the order within one producer is fixed.
    std::vector<std::vector<int>> seen(kProducers);
    std::vector<std::thread> producers;
    std::vector<std::vector<std::unique_ptr<LambdaRunnable>>> bodies(kProducers);
    for (int p = 0; p < kProducers; ++p)
      for (int i = 0; i < kEach; ++i)
        bodies[p].push_back(std::make_unique<LambdaRunnable>([&, p, i] {
          if (inside.exchange(true)) overlapped = true;
          {
            std::lock_guard<std::mutex> lock(orderMutex);
            seen[p].push_back(i);
          }
          inside = false;
        }));
    for (int p = 0; p < kProducers; ++p)
      producers.emplace_back([&, p] {
        // The handle is given back at once, perhaps before its body has run. That gives up the
        // handle and not the activity, so all 4 * 300 = 1200 bodies must still run.
        for (int i = 0; i < kEach; ++i) sequencer->release(sequencer->schedule(bodies[p][i].get(), pool.get()));
      });
    // The producers are joined before waitForAll, so nothing can be scheduled after that wait has
    // returned.
    for (auto& t : producers) t.join();
    sequencer->waitForAll();
    sequencer.reset();
    pool->shutdown();
    EXPECT_FALSE(overlapped.load()) << c.maximum;
    for (int p = 0; p < kProducers; ++p) EXPECT_EQ(seen[p], upTo(kEach)) << c.maximum;
  }
}

TEST(ActivitySequencerImpTest, WaitForALaterHandleWaitsForEveryEarlierOne) {
  auto pool = std::unique_ptr<SystemThreadPool>(SystemThreadPool::create(8));
  std::unique_ptr<ActivitySequencer> sequencer(ActivitySequencer::create());
  Gate gate;
  std::atomic<int> done{0};
  LambdaRunnable first([&] {
    gate.pass();
    ++done;
  });
  LambdaRunnable quick([&] { ++done; });
  ActivityID* a = sequencer->schedule(&first, pool.get());
  ActivityID* b = sequencer->schedule(&quick, pool.get());
  ActivityID* c = sequencer->schedule(&quick, pool.get());
  ActivityID* d = sequencer->schedule(&quick, pool.get());
  // Once first has arrived at the gate it is running and holds up the sequence, so b, c and d are
  // certain to be queued behind it.
  gate.awaitArrivals(1);
  // Opened from another thread because this one goes on to block in waitFor.
  std::thread opener([&] { gate.open(); });
  sequencer->waitFor(c);
  // a, b and c make 3. The activity of d may have run as well by now, which would make 4, so an
  // exact count would fail at random.
  EXPECT_GE(done.load(), 3);
  EXPECT_TRUE(sequencer->isFinished(a));
  EXPECT_TRUE(sequencer->isFinished(b));
  EXPECT_TRUE(sequencer->isFinished(c));
  opener.join();
  sequencer->waitForAll();
  EXPECT_EQ(done.load(), 4);

  // Walking past a and b did not give them back: they are still held, so nothing new may
  // reuse them, and no handle is handed out twice.
  std::vector<ActivityID*> fresh;
  for (int i = 0; i < 4; ++i) fresh.push_back(sequencer->schedule(&quick, pool.get()));
  std::set<ActivityID*> distinct(fresh.begin(), fresh.end());
  EXPECT_EQ(distinct.size(), fresh.size());
  for (ActivityID* held : {a, b, c, d}) EXPECT_EQ(distinct.count(held), 0u);
  sequencer->waitForAll();
  for (ActivityID* id : {a, b, c, d}) sequencer->release(id);
  for (ActivityID* id : fresh) sequencer->release(id);
  sequencer.reset();
  pool->shutdown();
}

TEST(ActivitySequencerImpTest, AHandleWaitedForAndReleasedIsRecycledOnce) {
  auto pool = std::unique_ptr<SystemThreadPool>(SystemThreadPool::create(2));
  std::unique_ptr<ActivitySequencer> sequencer(ActivitySequencer::create());
  LambdaRunnable quick([] {});
  for (int round = 0; round < 20; ++round) {
    ActivityID* id = sequencer->schedule(&quick, pool.get());
    sequencer->waitFor(id);
    sequencer->release(id);
  }
  // Were a handle on the free queue twice, two live activities would share it.
  std::vector<ActivityID*> live;
  // Eight handles are held at the same time, without a release in between; a handle queued twice
  // as free would come out twice and leave the set with fewer than 8 entries.
  for (int i = 0; i < 8; ++i) live.push_back(sequencer->schedule(&quick, pool.get()));
  EXPECT_EQ(std::set<ActivityID*>(live.begin(), live.end()).size(), live.size());
  sequencer->waitForAll();
  for (ActivityID* id : live) sequencer->release(id);
  sequencer.reset();
  pool->shutdown();
}

TEST(ActivitySequencerImpTest, HandleReleasedBeforeItRanIsReusedAfterItRan) {
  auto pool = std::unique_ptr<SystemThreadPool>(SystemThreadPool::create(2));
  std::unique_ptr<ActivitySequencer> sequencer(ActivitySequencer::create());
  Gate gate;
  std::atomic<int> done{0};
  LambdaRunnable first([&] {
    gate.pass();
    ++done;
  });
  LambdaRunnable quick([&] { ++done; });
  ActivityID* a = sequencer->schedule(&first, pool.get());
  ActivityID* b = sequencer->schedule(&quick, pool.get());
  ActivityID* c = sequencer->schedule(&quick, pool.get());
  // Released while first still blocks the sequence, so b cannot have run yet. Its activity must
  // run all the same, which the count of 3 below shows.
  sequencer->release(b);
  gate.awaitArrivals(1);
  gate.open();
  sequencer->waitForAll();
  EXPECT_EQ(done.load(), 3);
  // a and c are still held, so b is the one handle that is free again. This schedule takes it for
  // a new use, which is why b is released a second time below.
  EXPECT_EQ(sequencer->schedule(&quick, pool.get()), b);
  sequencer->waitForAll();
  sequencer->release(a);
  sequencer->release(b);
  sequencer->release(c);
  sequencer.reset();
  pool->shutdown();
}

TEST(ActivitySequencerImpTest, IdleWaitsReturnAndDestructionRunsTheQueue) {
  auto pool = std::unique_ptr<SystemThreadPool>(SystemThreadPool::create(1));
  std::atomic<int> done{0};
  LambdaRunnable quick([&] { ++done; });
  Gate gate;
  LambdaRunnable first([&] {
    gate.pass();
    ++done;
  });
  ActivitySequencer* sequencer = ActivitySequencer::create();
  sequencer->waitForAll();  // idle: returns at once
  sequencer->release(sequencer->schedule(&first, pool.get()));
  sequencer->release(sequencer->schedule(&quick, pool.get()));
  sequencer->release(sequencer->schedule(&quick, pool.get()));
  gate.awaitArrivals(1);
  // The destructor blocks this thread until the queue has run, so the gate has to be opened by
  // another one.
  std::thread opener([&] { gate.open(); });
  // Destroyed with activities still queued. The count is read straight afterwards, so the
  // destructor itself must have waited for all 3 bodies.
  delete sequencer;
  EXPECT_EQ(done.load(), 3);
  opener.join();
  pool->shutdown();
}

TEST(ActivitySequencerImpTest, AbortDropsWhatHasNotStarted) {
  auto pool = std::unique_ptr<SystemThreadPool>(SystemThreadPool::create(1));
  ActivitySequencer* sequencer = ActivitySequencer::create();
  Gate gate;
  std::atomic<int> firstDone{0}, quickRuns{0};
  LambdaRunnable first([&] {
    gate.pass();
    ++firstDone;
  });
  LambdaRunnable quick([&] { ++quickRuns; });
  ActivityID* a = sequencer->schedule(&first, pool.get());
  ActivityID* b = sequencer->schedule(&quick, pool.get());
  ActivityID* c = sequencer->schedule(&quick, pool.get());
  gate.awaitArrivals(1);
  // first is held at the gate here, so it counts as started and is kept, while b and c have not
  // started and are dropped.
  sequencer->abort();
  sequencer->waitFor(b);  // dropped: returns at once
  // A return from waitFor does not prove that the activity ran; for a dropped one isFinished stays
  // false.
  EXPECT_FALSE(sequencer->isFinished(b));
  gate.open();
  // The running activity completes; its pool activity must end before the sequencer goes.
  pool->shutdown();
  EXPECT_EQ(firstDone.load(), 1);
  EXPECT_EQ(quickRuns.load(), 0);
  EXPECT_TRUE(sequencer->isFinished(a));
  EXPECT_FALSE(sequencer->isFinished(c));
  for (ActivityID* id : {a, b, c}) sequencer->release(id);
  delete sequencer;
}

TEST(ActivitySequencerImpTest, ActivitiesOnAClosedPoolAreDroppedByTheWaiter) {
  auto pool = std::unique_ptr<SystemThreadPool>(SystemThreadPool::create(2));
  pool->shutdown();
  std::unique_ptr<ActivitySequencer> sequencer(ActivitySequencer::create());
  std::atomic<int> runs{0};
  LambdaRunnable quick([&] { ++runs; });
  ActivityID* a = sequencer->schedule(&quick, pool.get());
  ActivityID* b = sequencer->schedule(&quick, pool.get());
  // The closed pool runs nothing, yet schedule has returned handles. Both waits must return by
  // dropping the activities and not hang for a worker that never comes.
  sequencer->waitFor(b);
  sequencer->waitForAll();
  EXPECT_EQ(runs.load(), 0);
  EXPECT_FALSE(sequencer->isFinished(a));
  sequencer->release(a);
  sequencer->release(b);
}

// A pool that counts the pool activities scheduled on it.
class CountingPool : public ThreadPool {
 public:
  explicit CountingPool(uint32_t maximum) : pool_(SystemThreadPool::create(maximum)) {}
  ActivityID* schedule(RunnableInterface* runnable) override {
    ++scheduled;
    return pool_->schedule(runnable);
  }
  bool hasWaitingActivities() override { return pool_->hasWaitingActivities(); }
  bool isFinished(ActivityID* id) override { return pool_->isFinished(id); }
  void waitFor(ActivityID* id) override { pool_->waitFor(id); }
  void release(ActivityID* id) override { pool_->release(id); }
  void abort() override { pool_->abort(); }
  void shutdown() override { pool_->shutdown(); }
  std::atomic<int> scheduled{0};

 private:
  std::unique_ptr<SystemThreadPool> pool_;
};

TEST(ActivitySequencerImpTest, ActivitiesQueuedBehindARunningOneRunOnItsWorker) {
  // Nothing else waits for the pool: the queued activities follow in the pool activity of the
  // first, on its worker, without another pool activity (and worker wake-up) for each.
  CountingPool pool(8);
  std::unique_ptr<ActivitySequencer> sequencer(ActivitySequencer::create());
  Gate gate;
  std::mutex mutex;
  std::vector<std::thread::id> threads;
  const auto note = [&] {
    std::lock_guard<std::mutex> lock(mutex);
    threads.push_back(std::this_thread::get_id());
  };
  LambdaRunnable first([&] {
    gate.pass();
    note();
  });
  LambdaRunnable next(note);
  // Scheduled alone and waited for at the gate, so that the five that follow are queued while its
  // pool activity is still running.
  std::vector<ActivityID*> ids{sequencer->schedule(&first, &pool)};
  gate.awaitArrivals(1);
  for (int i = 0; i < 5; ++i) ids.push_back(sequencer->schedule(&next, &pool));
  gate.open();
  sequencer->waitFor(ids.back());
  for (ActivityID* id : ids) EXPECT_TRUE(sequencer->isFinished(id));
  sequencer->waitForAll();
  for (ActivityID* id : ids) sequencer->release(id);
  sequencer.reset();
  pool.shutdown();
  // Six activities ran in one pool activity. Scheduling each of them on the pool separately would
  // give 6.
  EXPECT_EQ(pool.scheduled.load(), 1);
  ASSERT_EQ(threads.size(), 6u);
  for (const std::thread::id& thread : threads) EXPECT_EQ(thread, threads.front());
}

TEST(ActivitySequencerImpTest, AnActivityWaitingForTheWorkerRunsBeforeTheNextOfTheSequence) {
  // One worker: what was scheduled on the pool while the sequence held it runs before the
  // sequence's next activity, as it would had that been scheduled on the pool afresh.
  auto pool = std::unique_ptr<SystemThreadPool>(SystemThreadPool::create(1));
  std::unique_ptr<ActivitySequencer> sequencer(ActivitySequencer::create());
  Gate gate;
  std::mutex mutex;
  std::vector<int> order;
  // Makes a body that appends its label. The label is copied into it, but mutex and order are used
  // by reference and have to outlive the body.
  const auto noter = [&](int label) {
    return [&, label] {
      std::lock_guard<std::mutex> lock(mutex);
      order.push_back(label);
    };
  };
  LambdaRunnable first([&, note = noter(0)] {
    gate.pass();
    note();
  });
  LambdaRunnable other(noter(1));
  LambdaRunnable next(noter(2));
  ActivityID* a = sequencer->schedule(&first, pool.get());
  gate.awaitArrivals(1);
  // Goes straight to the pool, outside the sequence, while first occupies the only worker; next is
  // queued in the sequence after it. When first ends, both are waiting, and the label order 0, 1,
  // 2 shows that the pool's own activity went ahead.
  ActivityID* x = pool->schedule(&other);
  ActivityID* b = sequencer->schedule(&next, pool.get());
  gate.open();
  sequencer->waitForAll();
  // The sequencer does not know x, so waitForAll does not cover it; it is waited for and released
  // on the pool that made it.
  pool->waitFor(x);
  pool->release(x);
  sequencer->release(a);
  sequencer->release(b);
  sequencer.reset();
  pool->shutdown();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
}

}  // namespace
