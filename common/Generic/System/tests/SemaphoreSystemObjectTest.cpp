/*
 * Tests a counting semaphore with plain waits, timed waits, broadcast and reset. A signal with
 * nobody waiting is kept, and each successful wait takes one. A timed wait that runs out still
 * returns true and reports the timeout through its second argument. Broadcast changes the state
 * for good: plain waits pass from then on, until init makes the semaphore ordinary again. The
 * helper takeWithoutWaiting is used throughout to see whether a signal is left over.
 */
#include "common/Generic/System/SemaphoreSystemObject.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

std::unique_ptr<SemaphoreSystemObject> newSemaphore() {
  std::unique_ptr<SemaphoreSystemObject> semaphore(SemaphoreSystemObject::create());
  // An empty name and a count of 0 are needed, as init stops the process on the others tried
  // below. EXPECT is used because the ASSERT macros only work in functions that return void.
  EXPECT_TRUE(semaphore->init("", 0));
  return semaphore;
}

// True when a signal is pending: takes it without waiting.
bool takeWithoutWaiting(SemaphoreSystemObject& semaphore) {
  // A wait of zero consumes a signal if there is one, so calling this changes the count it looks
  // at.
  bool timedOut = false;
  EXPECT_TRUE(semaphore.timedWait(0, timedOut));
  return !timedOut;
}

TEST(SemaphoreSystemObjectTest, SignalsAreCountedAndKept) {
  auto semaphore = newSemaphore();
  EXPECT_FALSE(takeWithoutWaiting(*semaphore));
  ASSERT_TRUE(semaphore->signal());
  ASSERT_TRUE(semaphore->signal());
  EXPECT_TRUE(semaphore->wait());
  EXPECT_TRUE(semaphore->wait());
  EXPECT_FALSE(takeWithoutWaiting(*semaphore));

  // A third wait blocks until the next signal.
  std::atomic<bool> passed{false};
  std::thread waiter([&] {
    EXPECT_TRUE(semaphore->wait());
    passed = true;
  });
  // The pause gives a wait that wrongly passes time to show itself. A slow thread start cannot
  // fail the test, it only makes the check weaker.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(passed.load());
  ASSERT_TRUE(semaphore->signal());
  waiter.join();
  EXPECT_TRUE(passed.load());
  EXPECT_FALSE(takeWithoutWaiting(*semaphore));
}

TEST(SemaphoreSystemObjectTest, TimedWaitOfZero) {
  struct Case {
    int signals;
    bool timedOut;
  } cases[] = {{0, true}, {1, false}, {2, false}};
  for (const auto& c : cases) {
    auto semaphore = newSemaphore();
    for (int i = 0; i < c.signals; ++i) semaphore->signal();
    // Starting from the opposite of the expected value proves that timedWait writes the flag in
    // both outcomes.
    bool timedOut = !c.timedOut;
    EXPECT_TRUE(semaphore->timedWait(0, timedOut));
    EXPECT_EQ(timedOut, c.timedOut) << c.signals;
    // Exactly one signal was consumed.
    int left = 0;
    while (takeWithoutWaiting(*semaphore)) ++left;
    // With two signals the timed wait takes one and the loop counts one left; with none there is
    // nothing to take.
    EXPECT_EQ(left, c.signals > 0 ? c.signals - 1 : 0);
  }
}

TEST(SemaphoreSystemObjectTest, TimedWaitLastsTheWholeDurationAsked) {
  // Lower bound only: a wait that ends early is the fault; a late end is never asserted.
  const int cases[] = {1, 150, 999, 1001};
  for (int ms : cases) {
    auto semaphore = newSemaphore();
    // The steady clock is used because it never jumps when the system time is set.
    auto begin = std::chrono::steady_clock::now();
    bool timedOut = false;
    EXPECT_TRUE(semaphore->timedWait(ms, timedOut));
    auto elapsed = std::chrono::steady_clock::now() - begin;
    EXPECT_TRUE(timedOut);
    EXPECT_GE(elapsed, std::chrono::milliseconds(ms)) << ms;
  }
}

TEST(SemaphoreSystemObjectTest, TimedWaitEndsWithASignal) {
  auto semaphore = newSemaphore();
  std::thread signaller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    semaphore->signal();
  });
  bool timedOut = true;
  // The limit of a minute is far above the 20 ms pause, so a slow machine does not turn the signal
  // into a timeout.
  EXPECT_TRUE(semaphore->timedWait(60000, timedOut));
  EXPECT_FALSE(timedOut);
  signaller.join();
}

TEST(SemaphoreSystemObjectTest, BroadcastReleasesWaitersAndEveryLaterWait) {
  auto semaphore = newSemaphore();
  std::vector<std::thread> waiters;
  std::atomic<int> passed{0};
  for (int i = 0; i < 3; ++i)
    waiters.emplace_back([&] {
      EXPECT_TRUE(semaphore->wait());
      ++passed;
    });
  // This gives the three threads time to block, so that broadcast meets real waiters.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(semaphore->broadcast());
  for (auto& w : waiters) w.join();
  EXPECT_EQ(passed.load(), 3);
  // Each waiter consumed its signal; later plain waits pass, timed waits do not.
  EXPECT_FALSE(takeWithoutWaiting(*semaphore));
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(semaphore->wait());
  // A timed wait does not share in the lasting effect of broadcast: with no signal pending it runs
  // its 10 ms and times out.
  bool timedOut = false;
  EXPECT_TRUE(semaphore->timedWait(10, timedOut));
  EXPECT_TRUE(timedOut);
  // Initialising again makes it an ordinary semaphore.
  ASSERT_TRUE(semaphore->init("", 0));
  EXPECT_FALSE(takeWithoutWaiting(*semaphore));
}

TEST(SemaphoreSystemObjectTest, ManyProducersAndConsumersLoseNoSignal) {
  auto semaphore = newSemaphore();
  const int kThreads = 4, kEach = 5000;
  std::atomic<int> consumed{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      // 4 threads times 5000 make 20000 signals for as many waits. A lost signal would leave a
      // consumer blocked and the join below hanging, and a surplus one would show up in the last
      // check.
      for (int i = 0; i < kEach; ++i) ASSERT_TRUE(semaphore->signal());
    });
    threads.emplace_back([&] {
      for (int i = 0; i < kEach; ++i) {
        ASSERT_TRUE(semaphore->wait());
        ++consumed;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(consumed.load(), kThreads * kEach);
  EXPECT_FALSE(takeWithoutWaiting(*semaphore));
}

TEST(SemaphoreSystemObjectTest, ResetClearsPendingSignals) {
  auto semaphore = newSemaphore();
  semaphore->signal();
  semaphore->signal();
  // Two signals are pending, and reset drops both without a new init. After a broadcast it must
  // not be called: the next test expects that to stop the process.
  EXPECT_TRUE(semaphore->reset());
  EXPECT_FALSE(takeWithoutWaiting(*semaphore));
}

TEST(SemaphoreSystemObjectTest, MisuseStops) {
  EXPECT_DEATH(
      {
        auto semaphore = newSemaphore();
        semaphore->broadcast();
        semaphore->reset();
      },
      "\\(432 in UnixSemaphoreSystemObject\\)");
  // The pattern contains the number printed in the message, so it has to follow if that number
  // changes in the class.
  EXPECT_DEATH(SemaphoreSystemObject::create()->init("a", 0),
               "\\(116 in UnixSemaphoreSystemObject\\)");
  EXPECT_DEATH(SemaphoreSystemObject::create()->init("", 1),
               "\\(117 in UnixSemaphoreSystemObject\\)");
}

}  // namespace
