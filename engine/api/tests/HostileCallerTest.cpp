// Callers that misuse the interface: numbers of ended invocations, one invocation driven from
// several threads at once. Each misuse ends in a numbered error and leaves every other
// invocation as it was.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "engine/api/tests/CallHarness.h"
#include "engine/api/vhtsd.h"
#include "talvane/varn.h"
#include "talvane/xsort.h"

namespace {

class HostileCaller : public ::testing::Test {
 protected:
  void TearDown() override { endAllInvocations(); }
};

// A task that defines but whose run cannot be dispatched: a line-sequential target.
int defineUnrunnable(int* handle) {
  const char text[] = "/INFILE /dev/null STREAM LF /COPY /OUTFILE /dev/zero MFLINESEQUENTIAL";
  return varn_define_application(text, static_cast<int>(std::strlen(text)), nullptr, 0, handle);
}

// A call that names an invocation, tried with a number the caller must not use.
struct Case {
  const char* what;
  int (*call)(int* handle);
};

int endCall(int* h) { return varn_end(h); }

int releaseRecordCall(int* h) {
  int length = 3;
  return varn_release_record("abc", &length, h);
}

int returnRecordCall(int* h) {
  char buffer[8];
  int length = 8;
  return varn_return_record(buffer, &length, h);
}

// The caller's copy of a number whose invocation failed and was freed never reaches the next
// invocation that takes the same slot.
TEST_F(HostileCaller, AnEndedInvocationsNumberNeverNamesItsSuccessor) {
  int a = 0;
  ASSERT_EQ(defineUnrunnable(&a), 0);
  int stale = a;
  ASSERT_EQ(varn_run(a), -1);  // the run cannot be dispatched: severity 1024 frees invocation a
  ASSERT_EQ(varn_get_error_number(), 2402);
  ASSERT_FALSE(vhinvocation_is_valid(stale));

  int b = 0;
  ASSERT_EQ(defineUnrunnable(&b), 0);
  EXPECT_EQ(vhinvocation_slot_of(b), vhinvocation_slot_of(stale));  // the slot is reused
  EXPECT_NE(b, stale);

  const Case cases[] = {
      {"varn_end", endCall},
      {"varn_clear", [](int* h) { return varn_clear(*h); }},
      {"varn_run", [](int* h) { return varn_run(*h); }},
      {"varn_define_application", defineUnrunnable},
      {"varn_get_highest_severity",
       [](int* h) {
         int severity = 0;
         return varn_get_highest_severity(&severity, *h);
       }},
      {"varn_release_end", [](int* h) { return varn_release_end(h); }},
      {"varn_release_record", releaseRecordCall},
      {"varn_return_record", returnRecordCall},
  };
  for (const auto& c : cases) {
    int handle = stale;
    EXPECT_EQ(c.call(&handle), -1) << c.what;
    EXPECT_EQ(varn_get_error_number(), 1006) << c.what;
    EXPECT_EQ(handle, stale) << c.what;
    ASSERT_TRUE(vhinvocation_is_valid(b)) << c.what;
  }
  int severity = 0;
  EXPECT_EQ(varn_get_highest_severity(&severity, b), 0);  // b is untouched and still defined
  EXPECT_EQ(varn_end(&b), 0);
  EXPECT_EQ(b, 0);
}

TEST_F(HostileCaller, TheDefaultInvocationKeepsNumberOne) {
  int handle = 1;
  ASSERT_EQ(defineUnrunnable(&handle), 0);
  EXPECT_EQ(handle, 1);
  ASSERT_EQ(varn_end(&handle), 0);
  handle = 1;  // ended and asked for again: still 1
  ASSERT_EQ(defineUnrunnable(&handle), 0);
  EXPECT_EQ(handle, 1);
  EXPECT_EQ(varn_end(nullptr), 0);
}

// Sixteen threads each define, fail to run and end their own invocation, over and over, while
// the others reuse the freed slots: every end of a failed run answers 1006 and touches nothing.
TEST_F(HostileCaller, ManyThreadsEndingFailedRunsNeverEndAnothersInvocation) {
  constexpr int kThreads = 16;
  constexpr int kRounds = 100;
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&wrong] {
      for (int round = 0; round < kRounds; ++round) {
        int h = 0;
        if (defineUnrunnable(&h) != 0) {
          ++wrong;
          continue;
        }
        if (varn_run(h) != -1 || errno != 2402) ++wrong;
        if (varn_end(&h) != -1 || errno != 1006) ++wrong;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(vhinvocation_count(), 0);
}

// A call on an invocation that another thread is inside of is refused with 389; the owner's call
// goes on undisturbed.
TEST_F(HostileCaller, ASecondThreadInsideTheSameInvocationIsRefused) {
  int handle = 0;
  setState(2, &handle);
  std::atomic<int> phase{0};
  std::thread owner([&] {
    int h = handle;
    callMapped(
        [&](StateRecord*) {
          phase.store(1);
          while (phase.load() != 2) std::this_thread::yield();
        },
        StatePair{0, 7}, &h);
  });
  while (phase.load() != 1) std::this_thread::yield();
  const Case cases[] = {
      {"varn_end", endCall},
      {"varn_define_application", defineUnrunnable},
      {"varn_release_record", releaseRecordCall},
      {"varn_return_record", returnRecordCall},
  };
  for (const auto& c : cases) {
    int h = handle;
    EXPECT_EQ(c.call(&h), -1) << c.what;
    EXPECT_EQ(varn_get_error_number(), 1389) << c.what;
    EXPECT_EQ(h, handle) << c.what;
    EXPECT_TRUE(vhinvocation_is_valid(handle)) << c.what;
  }
  // A worker thread of the invocation works inside its master's call and is let through.
  int workerReturned = -2;
  std::thread worker([&] {
    ThreadRecord* own = vhthread_record_new(handle);
    vhtsd_set_own(own);
    int h = handle;
    workerReturned = callMapped([](StateRecord*) {}, StatePair{0, 7}, &h).returned;
    vhtsd_set_own(nullptr);
    vhtsd_set_current(nullptr);
    vhthread_record_free(&own);
  });
  worker.join();
  EXPECT_EQ(workerReturned, 0);
  phase.store(2);
  owner.join();
  int severity = 0;
  EXPECT_EQ(varn_get_highest_severity(&severity, handle), 0);
  EXPECT_EQ(vhctx()->state->record.state, 2);  // nothing of the owner's invocation moved
}

// The by-address entry has no handle: threads calling it at once share the default invocation.
// Each call ends in its own result or in 389 (status 38, errno 1389), never in another's task.
TEST_F(HostileCaller, ByAddressSortsFromManyThreadsGetAResultOrARefusal) {
  constexpr int kThreads = 16;
  constexpr int kRounds = 20;
  std::atomic<int> odd{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&odd] {
      unsigned char input[64] = {};
      unsigned char output[64] = {};
      long keys[] = {1, 10 | (1L << 24)};  // one key: the task is defined, its run refused
      for (int round = 0; round < kRounds; ++round) {
        int length = 80;
        long status = 0;
        long errnoValue = 0;
        int answer = xsortf_(input, output, &length, keys, &status, &errnoValue);
        if (answer == 0) continue;
        if (status != 38 || errnoValue == 0) ++odd;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(odd.load(), 0);
  EXPECT_FALSE(vhinvocation_is_valid(1));  // every by-address run ended its invocation
}

}  // namespace
