// Invocation slots: allocation, attachment, release and the current invocation.
#include "engine/api/vhinvoc.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "engine/api/InvocationContext.h"
#include "engine/api/tests/CallHarness.h"
#include "engine/api/vhtsd.h"

namespace {

// Takes invocations through their slots: attaching allocates or finds one, freeing releases it,
// and the current invocation follows from how many are alive. With one alive, every thread sees
// it; with more, a thread sees the one it attached. The slot table and g_vhCurrentHandle are
// shared by the process, so the tear-down frees whatever a test leaves alive. Attach and free
// answer 42 on success, 6 for a handle that names nothing alive, and attach answers 1000 when the
// table is full.
class Slots : public ::testing::Test {
 protected:
  void TearDown() override {
    // Each round finds a live handle and frees it, so the loop ends when none is left, whatever
    // slots the test used.
    int handle = 0;
    while (vhinvocation_find_live(&handle)) vhinvocation_free(&handle);
  }
};

TEST_F(Slots, ZeroAsksForTheLowestFreeSlotAndOneForTheDefault) {
  int first = 0;
  ASSERT_EQ(vhinvocation_attach(&first), 42);
  // New invocations start at slot 2, because slot 1 is kept for the default.
  EXPECT_EQ(vhinvocation_slot_of(first), 2);
  int second = 0;
  ASSERT_EQ(vhinvocation_attach(&second), 42);
  EXPECT_EQ(vhinvocation_slot_of(second), 3);
  // Freeing sets the caller's handle to 0, so the number is copied first to test it as a stale
  // one.
  int firstNumber = first;
  ASSERT_EQ(vhinvocation_free(&first), 42);
  EXPECT_EQ(first, 0);
  int again = 0;
  ASSERT_EQ(vhinvocation_attach(&again), 42);
  EXPECT_EQ(vhinvocation_slot_of(again), 2);  // the released slot is reused
  EXPECT_NE(again, firstNumber);               // under another number
  EXPECT_FALSE(vhinvocation_is_valid(firstNumber));

  EXPECT_FALSE(vhinvocation_is_valid(1));
  int defaultHandle = 1;
  ASSERT_EQ(vhinvocation_attach(&defaultHandle), 42);
  EXPECT_EQ(defaultHandle, 1);
  EXPECT_TRUE(vhinvocation_is_valid(1));
  // Alive are the second, the reused slot and the default.
  EXPECT_EQ(vhinvocation_count(), 3);
}

TEST_F(Slots, AFullTableRefusesANewInvocationAndWritesNothing) {
  // Fills the slots from 2 up to the last one, in order. The count of 1022 below is the whole
  // table less slots 0 and 1.
  for (int expected = 2; expected < kInvocationSlotCount; ++expected) {
    int handle = 0;
    ASSERT_EQ(vhinvocation_allocate(&handle), 42);
    ASSERT_EQ(vhinvocation_slot_of(handle), expected);
  }
  int handle = 0;
  EXPECT_EQ(vhinvocation_attach(&handle), 1000);
  // The handle stays 0, so a caller cannot take a refused request for an invocation.
  EXPECT_EQ(handle, 0);
  EXPECT_EQ(vhinvocation_count(), 1022);
  int defaultHandle = 1;  // the default slot is never taken by a new invocation
  EXPECT_EQ(vhinvocation_attach(&defaultHandle), 42);
}

TEST_F(Slots, HandlesThatNameNoLiveInvocationAreRefused) {
  int live = 0;
  ASSERT_EQ(vhinvocation_attach(&live), 42);
  int released = 0;
  ASSERT_EQ(vhinvocation_attach(&released), 42);
  int releasedNumber = released;
  vhinvocation_free(&released);
  struct Case {
    int handle;
  };
  // Among these are a negative number, a slot that was not taken and the number of an invocation
  // already released; they all get the same refusal.
  const Case cases[] = {{1024}, {-5}, {7}, {releasedNumber}, {5000}};
  for (const auto& c : cases) {
    // The copy shows that a refused call leaves the caller's handle as it was.
    int handle = c.handle;
    EXPECT_EQ(vhinvocation_attach(&handle), 6) << c.handle;
    EXPECT_EQ(handle, c.handle);
    EXPECT_EQ(vhinvocation_free(&handle), 6) << c.handle;
  }
  EXPECT_EQ(vhinvocation_count(), 1);
}

// The election happens only when the count falls from two to one, because with several alive each
// thread relies on its own attachment.
TEST_F(Slots, EndingTheSecondLastElectsTheLowestRemainingAndTheLastResetsEverything) {
  int a = 0, b = 0, c = 0;
  ASSERT_EQ(vhinvocation_attach(&a), 42);  // slot 2, current while alone
  int first = a;
  EXPECT_EQ(vhinvocation_current(), first);
  ASSERT_EQ(vhinvocation_attach(&b), 42);  // slot 3
  ASSERT_EQ(vhinvocation_attach(&c), 42);  // slot 4
  int second = b;
  vhinvocation_free(&a);                   // three lived: no election
  // Read directly, the shared handle still names the freed invocation; it is replaced only at the
  // next release, which leaves one alive.
  EXPECT_EQ(g_vhCurrentHandle.load(), first);
  vhinvocation_free(&c);                   // two lived: slot 3 becomes current
  EXPECT_EQ(g_vhCurrentHandle.load(), second);
  EXPECT_EQ(vhinvocation_current(), second);
  EXPECT_NE(vhtsd_current(), nullptr);
  vhinvocation_free(&b);
  // After the last release the shared handle goes back to the default number 1.
  EXPECT_EQ(g_vhCurrentHandle.load(), 1);
  EXPECT_EQ(vhinvocation_count(), 0);
  EXPECT_EQ(vhtsd_current(), nullptr);  // the keys are gone
  int again = 0;
  ASSERT_EQ(vhinvocation_attach(&again), 42);
  EXPECT_EQ(vhinvocation_slot_of(again), 2);
  EXPECT_NE(vhtsd_current(), nullptr);  // and made again
}

TEST_F(Slots, EndingTheDefaultZeroesItsContext) {
  int handle = 1;
  ASSERT_EQ(vhinvocation_attach(&handle), 42);
  InvocationContext* context = vhctx();
  // Both fields get values other than zero, so the check after the second attach proves that the
  // block was cleared.
  context->messageMode = 2;
  context->inErrorCleanup = 1;
  ASSERT_EQ(vhinvocation_free(&handle), 42);
  EXPECT_EQ(handle, 0);
  handle = 1;
  ASSERT_EQ(vhinvocation_attach(&handle), 42);
  EXPECT_EQ(vhctx(), context);  // the static block serves again
  EXPECT_EQ(context->messageMode, 0);
  EXPECT_EQ(context->inErrorCleanup, 0);
}

TEST_F(Slots, WithOneLiveInvocationEveryThreadSeesItWithoutAttaching) {
  int handle = 0;
  ASSERT_EQ(vhinvocation_attach(&handle), 42);
  InvocationContext* mine = vhctx();
  InvocationContext* seen = nullptr;
  int current = 0;
  std::thread other([&] {
    seen = vhctx();
    current = vhinvocation_current();
  });
  // The join comes before the checks, so what the other thread wrote can be read without a lock.
  other.join();
  EXPECT_EQ(seen, mine);
  EXPECT_EQ(current, handle);
}

TEST_F(Slots, ThreadsWithTheirOwnInvocationsSeeTheirOwnContexts) {
  constexpr int kThreads = 6;
  std::vector<std::thread> threads;
  // Each thread writes only its own element, so these vectors need no lock.
  std::vector<int> handles(kThreads, 0);
  std::vector<int> mismatches(kThreads, 0);
  // Keep two invocations alive throughout, so every lookup goes through the attachment.
  int anchor1 = 0, anchor2 = 0;
  ASSERT_EQ(vhinvocation_attach(&anchor1), 42);
  ASSERT_EQ(vhinvocation_attach(&anchor2), 42);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &handles, &mismatches] {
      int handle = 0;
      if (vhinvocation_attach(&handle) != 42) {
        mismatches[t] = -1;
        return;
      }
      handles[t] = handle;
      for (int i = 0; i < 2000; ++i) {
        // Each thread stores its own handle as the value. If two of them shared a context, one
        // would sooner or later read the other's number.
        vhctx()->messageMode = handle;
        if (vhinvocation_current() != handle || vhctx()->messageMode != handle ||
            &vhinvocation_context_for_thread()->frames != &vhctx()->block.frames) {
          ++mismatches[t];
        }
      }
      vhinvocation_free(&handle);
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(mismatches[t], 0) << t;
    // The anchors hold slots 2 and 3, so the threads get slots from 4 upward.
    EXPECT_GE(handles[t], 4);
  }
}

TEST_F(Slots, AWorkerKeepsItsOwnBlockForItsInvocation) {
  int handle = 0;
  ASSERT_EQ(vhinvocation_attach(&handle), 42);
  ThreadBlock* sharedBlock = vhinvocation_context_for_thread();
  ThreadBlock* workerBlock = nullptr;
  ThreadBlock* expectedBlock = nullptr;
  std::thread worker([&] {
    ThreadRecord* own = vhthread_record_new(handle);
    // The thread's own record is set before it attaches, so the lookup yields the record's block
    // and not the one in the shared context.
    vhtsd_set_own(own);
    int h = handle;
    vhinvocation_attach(&h);
    workerBlock = vhinvocation_context_for_thread();
    expectedBlock = own->block;
    // Both thread pointers are cleared before the record is freed, so that the thread keeps no
    // pointer to it. The invocation itself is not freed here, since the main thread still uses it.
    vhtsd_set_own(nullptr);
    vhtsd_set_current(nullptr);
    vhthread_record_free(&own);
  });
  worker.join();
  EXPECT_EQ(workerBlock, expectedBlock);
  EXPECT_NE(workerBlock, sharedBlock);
  EXPECT_EQ(vhinvocation_context_for_thread(), sharedBlock);
}

TEST_F(Slots, SignalFlagsAreFoundOnLiveSlotsOnly) {
  int a = 0, b = 0;
  ASSERT_EQ(vhinvocation_attach(&a), 42);
  ASSERT_EQ(vhinvocation_attach(&b), 42);
  int found = 0;
  EXPECT_EQ(vhinvocation_find_signalled(&found), 0);
  vhinvocation_set_signal_flag(1);  // on b, the attached one
  EXPECT_EQ(vhinvocation_signal_flag(), 1);
  ASSERT_EQ(vhinvocation_find_signalled(&found), 1);
  EXPECT_EQ(found, b);
  vhinvocation_free(&b);
  // Freeing b takes its flag out of the search, and a never had one.
  EXPECT_EQ(vhinvocation_find_signalled(&found), 0);
}

}  // namespace
