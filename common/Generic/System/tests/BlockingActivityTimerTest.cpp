/*
 * Checks that the timer's run blocks for its timeout and then calls onTimeout, unless a cancel
 * came first. A subclass counts the calls, and run is driven either directly on the test's thread
 * or on a separate one that the test joins.
 */
#include "common/Generic/System/BlockingActivityTimer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>

#include "common/Generic/System/ThreadSystemObject.h"

namespace {

class CountingTimer : public BlockingActivityTimer {
 public:
  explicit CountingTimer(int32_t milliseconds) : BlockingActivityTimer(milliseconds) {}
  void onTimeout() override { ++fired; }
  std::atomic<int> fired{0};
};

TEST(BlockingActivityTimerTest, FiresOnlyWithoutAnEarlierCancel) {
  struct Case {
    int32_t milliseconds;
    bool cancelFirst;
    // A cancel made before run has to be remembered: in the last case run would otherwise block
    // for 60000 ms, a full minute, and then fire.
    int fired;
  } cases[] = {{0, false, 1}, {0, true, 0}, {20, false, 1}, {60000, true, 0}};
  for (const auto& c : cases) {
    CountingTimer timer(c.milliseconds);
    if (c.cancelFirst) {
      EXPECT_TRUE(timer.cancel());
    }
    timer.run();
    EXPECT_EQ(timer.fired.load(), c.fired) << c.milliseconds << " " << c.cancelFirst;
    // A cancel after the end changes nothing.
    EXPECT_TRUE(timer.cancel());
    EXPECT_EQ(timer.fired.load(), c.fired);
  }
}

TEST(BlockingActivityTimerTest, CancelFromTheOwnerEndsTheTimerThread) {
  CountingTimer timer(600000);
  std::unique_ptr<ThreadSystemObject> thread(ThreadSystemObject::create());
  ASSERT_TRUE(thread->start(&timer));
  // May come before or after the thread has entered run; either way the join must not take the ten
  // minutes of the timeout.
  EXPECT_TRUE(timer.cancel());
  ASSERT_TRUE(thread->join());
  EXPECT_EQ(timer.fired.load(), 0);
}

TEST(BlockingActivityTimerTest, FiresNoEarlierThanItsTimeout) {
  CountingTimer timer(120);
  // Taken before the thread starts, so the measured time includes the start-up; only the lower
  // bound of 120 ms is checked, since a busy machine may add any delay.
  auto begin = std::chrono::steady_clock::now();
  std::unique_ptr<ThreadSystemObject> thread(ThreadSystemObject::create());
  ASSERT_TRUE(thread->start(&timer));
  ASSERT_TRUE(thread->join());
  EXPECT_GE(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(120));
  EXPECT_EQ(timer.fired.load(), 1);
}

}  // namespace
