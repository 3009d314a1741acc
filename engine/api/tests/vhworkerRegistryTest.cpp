// The worker registry's numbers and counts, and the stop of a failed call over real threads.
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>

#include "engine/api/InvocationContext.h"
#include "engine/api/tests/InvocationFixture.h"
#include "engine/api/vhbusy.h"
#include "engine/api/vhworker.h"

namespace {

using WorkerRegistry = InvocationTest;

TEST_F(WorkerRegistry, NumbersCountsAndLookUp) {
  // Asking for a number does not use it up: this call yields 1, and the worker registered first
  // below still gets 1.
  EXPECT_EQ(vhworker_next_number(), 1);
  EXPECT_EQ(vhworker_active_count(), 0);
  WorkerEntry* first = vhworker_register(nullptr, nullptr, 1, nullptr, vhworker_next_number());
  WorkerEntry* second = vhworker_register(nullptr, nullptr, 3, nullptr, vhworker_next_number());
  EXPECT_EQ(first->number, 1);
  EXPECT_EQ(second->number, 2);
  EXPECT_EQ(vhworker_active_count(), 2);
  EXPECT_EQ(vhworker_find(2), second);
  EXPECT_EQ(vhworker_find(7), nullptr);
  // Only the first worker was registered with a 1 as its third argument; state 2 then takes it out
  // of this count.
  EXPECT_EQ(vhworker_count_kind1_alive(), 1);
  first->state = 2;
  EXPECT_EQ(vhworker_count_kind1_alive(), 0);
  vhworker_set_current(second);
  EXPECT_EQ(vhworker_current(), second);
}

std::atomic<int> g_cancelled{0};

void* waitForever(void*) {
  pthread_cleanup_push([](void*) { ++g_cancelled; }, nullptr);
  // pthread_testcancel is the cancellation point of the loop; without it the deferred cancel would
  // never take effect and the join would hang.
  for (;;) pthread_testcancel();
  // Never reached, but pthread_cleanup_push and pthread_cleanup_pop are macros that must pair up
  // in the same block.
  pthread_cleanup_pop(0);
  return nullptr;
}

TEST_F(WorkerRegistry, AFailureWithTheImmediateStopCancelsAndJoinsEveryRunningWorker) {
  pthread_t threads[2];
  for (pthread_t& thread : threads) {
    ASSERT_EQ(pthread_create(&thread, nullptr, waitForever, nullptr), 0);
    vhworker_register(&thread, nullptr, 1, nullptr, vhworker_next_number());
  }
  vhctx()->stopWorkersAtOnce = 1;
  vhworker_stop_all_now();
  vhctx()->stopWorkersAtOnce = 0;
  // Exactly 2 even if a thread is cancelled before it has run: the first cancellation point comes
  // after the handler is pushed. The joins let the count be read at once.
  EXPECT_EQ(g_cancelled.load(), 2);
  EXPECT_EQ(vhworker_find(1)->state, 2);
  EXPECT_EQ(vhworker_find(2)->state, 2);
  EXPECT_EQ(vhworker_active_count(), 0);
}

TEST_F(WorkerRegistry, AnInvocationWithoutWorkersStopsAtOnce) {
  vhworker_stop_kind(2);  // nothing to wait for
  EXPECT_EQ(vhworker_active_count(), 0);
}

}  // namespace

TEST_F(WorkerRegistry, BusyCountersSumEveryKindAndFoldUnknownKindsIntoOtherIo) {
  EXPECT_EQ(vhbusy_total(), 0);  // before the counters exist
  // Reading the total must not create the counters.
  EXPECT_EQ(vhctx()->busyCounters, nullptr);
  vhbusy_enter(0);
  vhbusy_enter(3);
  vhbusy_enter(9);  // not a kind of its own: counted as other I/O
  EXPECT_EQ(vhbusy_total(), 3);
  EXPECT_EQ(vhbusy_counters()->counts[4], 1);
  vhbusy_leave(9);
  vhbusy_leave(0);
  // Three entered, kinds 9 and 0 left, so the one of kind 3 remains.
  EXPECT_EQ(vhbusy_total(), 1);
  vhbusy_reset(vhbusy_counters());  // the failed-call clean-up
  EXPECT_EQ(vhbusy_total(), 0);
}
