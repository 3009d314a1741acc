/*
 * Starts, joins, deletes and sleeps with real threads. The bodies are lambdas that reach test
 * variables by reference, so those variables must outlive the thread: join() ensures it for
 * locals, and the test that deletes a running object uses statics instead. Gates hold a body at a
 * known point, so the checks do not depend on timing.
 */
#include "common/Generic/System/ThreadSystemObject.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "common/Generic/System/tests/TestRunnables.h"

namespace {

TEST(ThreadSystemObjectTest, JoinWithoutStartSucceeds) {
  std::unique_ptr<ThreadSystemObject> thread(ThreadSystemObject::create());
  EXPECT_TRUE(thread->join());
  EXPECT_TRUE(thread->join());
}

TEST(ThreadSystemObjectTest, RunsTheRunnableOnItsOwnThreadAndJoinsOnce) {
  std::unique_ptr<ThreadSystemObject> thread(ThreadSystemObject::create());
  Gate gate;
  // Plain variables are enough here: the thread writes them and the test reads them only after
  // join(), which orders the two.
  uint64_t idInside = 0;
  pthread_t selfInside{};
  std::atomic<bool> ended{false};
  LambdaRunnable body([&] {
    idInside = thread->getCurrentThreadId();
    selfInside = pthread_self();
    gate.pass();
    ended = true;
  });
  ASSERT_TRUE(thread->start(&body));
  gate.awaitArrivals(1);
  // The body has arrived but cannot pass the closed gate, so ended must still be false.
  EXPECT_FALSE(ended.load());
  gate.open();
  ASSERT_TRUE(thread->join());
  EXPECT_TRUE(ended.load());
  EXPECT_EQ(idInside, static_cast<uint64_t>(selfInside));
  // The same object now gives another id, so the result follows the calling thread, not the thread
  // that was started.
  EXPECT_NE(idInside, thread->getCurrentThreadId());
  EXPECT_TRUE(thread->join());

  // Joined, the object may start again.
  std::atomic<int> runs{0};
  LambdaRunnable again([&] { ++runs; });
  ASSERT_TRUE(thread->start(&again));
  ASSERT_TRUE(thread->join());
  EXPECT_EQ(runs.load(), 1);
}

TEST(ThreadSystemObjectTest, StartsWithAOneMebibyteStack) {
  std::unique_ptr<ThreadSystemObject> thread(ThreadSystemObject::create());
  std::atomic<size_t> stackSize{0};
  LambdaRunnable body([&] {
    pthread_attr_t attributes;
    // Reads the attributes of the running thread, so the size checked is the one in effect. The
    // call may allocate, hence the destroy below.
    pthread_getattr_np(pthread_self(), &attributes);
    size_t size = 0;
    pthread_attr_getstacksize(&attributes, &size);
    pthread_attr_destroy(&attributes);
    stackSize = size;
  });
  ASSERT_TRUE(thread->start(&body));
  ASSERT_TRUE(thread->join());
  EXPECT_EQ(stackSize.load(), 1048576u);
}

TEST(ThreadSystemObjectTest, DeletingAStartedObjectLeavesTheThreadRunning) {
  // Static: the detached thread may still be returning from its runnable when the test ends.
  static Gate gate;
  static std::atomic<bool> ended{false};
  static LambdaRunnable body([] {
    gate.pass();
    ended = true;
  });
  ThreadSystemObject* thread = ThreadSystemObject::create();
  ASSERT_TRUE(thread->start(&body));
  delete thread;
  // Opened only after the delete, so ended can turn true only once the object is gone. The gate
  // stays open, so a thread that arrives late passes too.
  gate.open();
  gate.awaitArrivals(1);
  while (!ended.load()) std::this_thread::yield();
}

TEST(ThreadSystemObjectTest, SleepOfZeroReturnsAtOnceAndOneLastsASecond) {
  std::unique_ptr<ThreadSystemObject> thread(ThreadSystemObject::create());
  EXPECT_TRUE(thread->sleep(0));
  auto begin = std::chrono::steady_clock::now();
  EXPECT_TRUE(thread->sleep(1));
  EXPECT_GE(std::chrono::steady_clock::now() - begin, std::chrono::seconds(1));
}

}  // namespace
