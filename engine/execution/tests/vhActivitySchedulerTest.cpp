/*
 * Takes the per-invocation activity scheduler through creation or installation, use and
 * destruction. The fixture attaches an invocation for each test, and the module's functions act on
 * the one attached last, so attaching another changes what they answer. Counting activities show
 * that scheduled work has run by the time a scheduler is gone.
 */
#include "engine/execution/vhActivityScheduler.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>

#include "common/Generic/System/IntegratedActivityScheduler.h"
#include "common/Generic/System/RunnableInterface.h"
#include "common/Generic/System/SystemThreadPool.h"
#include "engine/api/vhinvoc.h"

namespace {

class Counter : public RunnableInterface {
 public:
  void run() override { ++runs; }
  // Atomic because activities run on pool threads, possibly at the same time.
  std::atomic<int> runs{0};
};

class ActivitySchedulerModuleTest : public testing::Test {
 protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ASSERT_EQ(vhinvocation_attach(&handle_), 42);
  }
  void TearDown() override { vhinvocation_free(&handle_); }
  int handle_ = 0;
};

TEST_F(ActivitySchedulerModuleTest, EachInvocationGetsItsOwnSchedulerOverTwoPools) {
  EXPECT_EQ(vhactivityscheduler_get(), nullptr);
  vhactivityscheduler_create();
  IntegratedActivityScheduler* first = vhactivityscheduler_get();
  ASSERT_NE(first, nullptr);

  int other = 0;
  ASSERT_EQ(vhinvocation_attach(&other), 42);
  EXPECT_EQ(vhactivityscheduler_get(), nullptr);
  vhactivityscheduler_create();
  IntegratedActivityScheduler* second = vhactivityscheduler_get();
  EXPECT_NE(second, first);
  Counter counter;
  // Releasing right after scheduling gives up only the caller's hold; the activity still runs, as
  // the count of 3 shows.
  for (int kind : {0, 1, 2}) second->release(second->schedule(&counter, kind));
  vhactivityscheduler_destroy();  // drains both pools
  EXPECT_EQ(counter.runs.load(), 3);
  EXPECT_EQ(vhactivityscheduler_get(), nullptr);
  vhinvocation_free(&other);

  // Attaching with a number already given returns to that invocation, whose scheduler survived the
  // other's destruction.
  ASSERT_EQ(vhinvocation_attach(&handle_), 42);
  EXPECT_EQ(vhactivityscheduler_get(), first);
  vhactivityscheduler_destroy();
  EXPECT_EQ(vhactivityscheduler_get(), nullptr);
}

TEST_F(ActivitySchedulerModuleTest, InstalledSchedulerStaysWithItsMaker) {
  IntegratedActivityScheduler* own =
      IntegratedActivityScheduler::create(SystemThreadPool::create(1), SystemThreadPool::create(1));
  vhactivityscheduler_install(own);
  EXPECT_EQ(vhactivityscheduler_get(), own);
  // For an installed scheduler this only empties the slot; the test still owns it and deletes it
  // below.
  vhactivityscheduler_destroy();
  EXPECT_EQ(vhactivityscheduler_get(), nullptr);
  Counter counter;
  own->release(own->schedule(&counter, 1));  // still alive
  delete own;
  EXPECT_EQ(counter.runs.load(), 1);
}

// Each statement dies in a child process, so no scheduler is left behind for the next one.
TEST_F(ActivitySchedulerModuleTest, MisuseStops) {
  EXPECT_DEATH(vhactivityscheduler_destroy(), "\\(84 in vhActivityScheduler\\)");
  EXPECT_DEATH(
      {
        vhactivityscheduler_create();
        vhactivityscheduler_create();
      },
      "\\(54 in vhActivityScheduler\\)");
  EXPECT_DEATH(
      {
        vhactivityscheduler_create();
        vhactivityscheduler_install(nullptr);
      },
      "\\(181 in vhActivityScheduler\\)");
}

}  // namespace
