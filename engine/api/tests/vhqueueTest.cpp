/*
 * Exercises the engine's pointer queues and the master's waits built on them, with the test's
 * thread as master and plain threads as workers. Items go in at the front or back and come out at
 * the front; the last argument of an add or take is 1 in the master's role and 0 in a worker's.
 * The later tests put a WorkerRequest on the runtime's request queue and check what serving it
 * does to the I/O request, the worker record or the pending error.
 */
#include "engine/api/vhqueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "engine/api/InvocationContext.h"
#include "engine/api/tests/InvocationFixture.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhlist.h"
#include "engine/api/vhmonitor.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhthread.h"
#include "engine/sort/vhchkliv.h"
#include "engine/tasks/vhppctl.h"
#include "engine/records/vhrtsvc.h"
#include "engine/sort/vhworker.h"

namespace {

// An invocation whose workers are threads: the memory monitor guards the general area.
class Queues : public InvocationTest {
 protected:
  // The parallel control has to exist before workerKind is written through it. A fatal assertion
  // here makes GoogleTest skip the test body, so no test goes on without the queue monitor.
  void SetUp() override {
    InvocationTest::SetUp();
    vhismast();  // the test's thread is the master
    vhppctl_init();  // the run's parallel control exists
    vhppctl_get()->workerKind = 7;
    vhmonitor_ensure();
    ASSERT_EQ(vhqueue_monitor_ensure(), 1);
  }
};

// The integers are cast to pointers and serve as labels. In the third case back 1, back 2, front
// 3, back 4 builds 1, then 1 2, then 3 1 2, then 3 1 2 4, which is the order of the takes.
TEST_F(Queues, FrontAndBackAdditionsComeOutInQueueOrder) {
  struct Case {
    std::vector<std::pair<char, long>> adds;  // 't' front, 'b' back
    std::vector<long> taken;
  };
  const Case cases[] = {
      {{{'t', 1}, {'b', 2}}, {1, 2}},
      {{{'b', 1}, {'t', 2}}, {2, 1}},
      {{{'b', 1}, {'b', 2}, {'t', 3}, {'b', 4}}, {3, 1, 2, 4}},
  };
  for (const Case& c : cases) {
    InvocationQueue* q = vhinitq();
    for (auto [where, v] : c.adds) {
      if (where == 't')
        vhaddtq(q, reinterpret_cast<void*>(v), 1);
      else
        vhaddbq(q, reinterpret_cast<void*>(v), 1);
    }
    EXPECT_EQ(vhnumelq(q), static_cast<int>(c.adds.size()));
    std::vector<long> got;
    // Takes exactly as many items as were added, since one more take by the master would wait on
    // the empty queue.
    for (std::size_t i = 0; i < c.adds.size(); ++i)
      got.push_back(reinterpret_cast<long>(vhrmtq(q, 1)));
    EXPECT_EQ(got, c.taken);
    EXPECT_EQ(vhnumelq(q), 0);
    vhdelq(q);
  }
}

TEST_F(Queues, MasterTakingFromAnEmptyQueueWaitsForAWorkersItem) {
  InvocationQueue* q = vhinitq();
  std::atomic<bool> added{false};
  std::thread worker([&] {
    // The yields give the master time to reach its take while the queue is still empty. The flag
    // is set before the add, so a master that has received the item also sees the flag.
    for (int i = 0; i < 1000; ++i) std::this_thread::yield();
    added = true;
    vhaddbq(q, reinterpret_cast<void*>(42), 0);
  });
  void* item = vhrmtq(q, 1);
  EXPECT_TRUE(added.load());
  EXPECT_EQ(item, reinterpret_cast<void*>(42));
  worker.join();
  EXPECT_EQ(vhqueue_master_busy(), 0);
}

TEST_F(Queues, ManyWorkersAndTheMasterExchangeEveryItemOnce) {
  InvocationQueue* toWorkers = vhinitq();
  InvocationQueue* toMaster = vhinitq();
  constexpr int kWorkers = 4;
  constexpr int kItems = 300;
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w)
    workers.emplace_back([&] {
      // A worker passes the stop mark on before it returns, so the master receives kItems +
      // kWorkers answers, here 304.
      for (;;) {
        long v = reinterpret_cast<long>(vhrmtq(toWorkers, 0));
        vhaddbq(toMaster, reinterpret_cast<void*>(v), 0);
        if (v < 0) return;
      }
    });
  long sum = 0;
  for (long i = 1; i <= kItems; ++i) vhaddbq(toWorkers, reinterpret_cast<void*>(i), 1);
  // One -1 per worker, behind all the numbers: a worker ends at the first one it takes, and with
  // fewer marks some worker would keep waiting and its join would hang.
  for (int w = 0; w < kWorkers; ++w) vhaddbq(toWorkers, reinterpret_cast<void*>(-1L), 1);
  for (int i = 0; i < kItems + kWorkers; ++i) {
    long v = reinterpret_cast<long>(vhrmtq(toMaster, 1));
    if (v > 0) sum += v;
  }
  for (auto& t : workers) t.join();
  EXPECT_EQ(sum, kItems * (kItems + 1L) / 2);
  EXPECT_EQ(vhnumelq(toWorkers), 0);
  EXPECT_EQ(vhnumelq(toMaster), 0);
}

TEST_F(Queues, WaitingServesWorkerAnswersUntilThePredicateHolds) {
  RuntimeServices& rt = vhctx()->runtime;
  rt.requestQueue = vhinitq();
  IoRequest io{};
  WorkerRequest answer{};
  answer.io = &io;
  // The worker does not touch io itself; completed becomes 1 because the waiting master takes the
  // answer from the request queue and serves it.
  std::thread worker([&] { vhaddbq(rt.requestQueue, &answer, 0); });
  vh_wait_io_request(&io);
  EXPECT_EQ(io.completed, 1);
  worker.join();
}

// The waiting master sleeps between questions: an answer that arrives after the predicate was
// asked must wake it, and so must a change no queue announces. Each round the other thread acts
// only once the master has asked at least once, so the addition or change always falls into the
// master's sleep or just before it.
TEST_F(Queues, ASleepingWaitWakesForAnAnswerAndForAnUnannouncedChange) {
  RuntimeServices& rt = vhctx()->runtime;
  rt.requestQueue = vhinitq();
  struct Watch {
    std::atomic<int> asked{0};
    std::atomic<int> flag{0};
  };
  for (bool announced : {true, false}) {
    for (int round = 0; round < 200; ++round) {
      Watch watch;
      IoRequest io{};
      WorkerRequest answer{};
      answer.io = &io;
      std::thread other([&] {
        while (watch.asked.load() == 0) std::this_thread::yield();
        if (announced)
          vhaddbq(rt.requestQueue, &answer, 0);
        else
          watch.flag.store(1);
      });
      // The wait returns the predicate's non-zero value: 1 when the served answer has set
      // completed, 2 when the flag was set without a queue.
      const int got = vh_wait_until(
          [](void* w, void* r) {
            auto* seen = static_cast<Watch*>(w);
            // Counting the question first lets the other thread go, so the flag may already be set
            // when this same call reads it.
            seen->asked.fetch_add(1);
            if (seen->flag.load() != 0) return 2;
            return std::atomic_ref<std::int32_t>(static_cast<IoRequest*>(r)->completed).load();
          },
          &watch, &io);
      other.join();
      ASSERT_EQ(got, announced ? 1 : 2) << "round " << round;
      // An answer left behind would reach the next round with a pointer to this round's io, which
      // is gone by then.
      ASSERT_EQ(vhnumelq(rt.requestQueue), 0);
    }
  }
}

TEST_F(Queues, AnEndedWorkerIsJoinedAndNoLongerCounted) {
  RuntimeServices& rt = vhctx()->runtime;
  rt.requestQueue = vhinitq();
  static std::int32_t active;
  active = 1;
  vhctx()->activeWorkerCount = &active;
  static WorkerRecord record{};
  static WorkerRequest ended = [] {
    WorkerRequest r{};
    r.kind = 2;
    r.worker = &record;
    return r;
  }();
  record.thread = vhthread_create(
      [](void*) -> void* {
        vhaddbq(vhctx()->runtime.requestQueue, &ended, 0);
        return nullptr;
      },
      nullptr, nullptr);
  ASSERT_NE(record.thread, nullptr);
  vh_wait_workers_ended();
  EXPECT_EQ(active, 0);
  EXPECT_EQ(record.state, 2);
  // A worker given up in a failed run's clean-up may still answer its release: the second
  // answer of a worker already joined is dropped, its thread not joined again nor uncounted.
  active = 1;
  vhaddbq(rt.requestQueue, &ended, 1);
  vh_serve_requests();
  EXPECT_EQ(active, 1);
  EXPECT_EQ(record.state, 2);
  vhctx()->activeWorkerCount = nullptr;
}

TEST_F(Queues, AFailedWorkerEndsTheWaitWithQuit) {
  RuntimeServices& rt = vhctx()->runtime;
  rt.requestQueue = vhinitq();
  static WorkerRecord record{};
  vhctx()->workerRegistry = vhlist_new();
  vhlist_append(vhctx()->workerRegistry, &record);
  static WorkerRequest failed = [] {
    WorkerRequest r{};
    r.kind = 4;
    r.worker = &record;
    return r;
  }();
  vhaddbq(rt.requestQueue, &failed, 1);
  ErrorFrame frame{};
  int number = 0;
  // The filter's kFrameJump sends the raised error to the last function, which takes the pending
  // message and frees it. If that function does not run, number stays 0 and the check fails.
  vherrframe_guard(
      frame, [](ErrorFrame*, int*) { return kFrameJump; }, nullptr, [] { vh_serve_requests(); },
      [&] {
        MessageRecord* pending = vhmsg_take_pending();
        number = pending->number;
        vhmsg_free_chain(pending);
      });
  EXPECT_EQ(number, 77);
  EXPECT_EQ(record.state, 4);
}

TEST_F(Queues, APendingStopIsRaisedEvenWhenThePredicateHoldsAtOnce) {
  vh_request_stop();
  ErrorFrame frame{};
  int number = 0;
  bool asked = false;
  vherrframe_guard(
      frame, [](ErrorFrame*, int*) { return kFrameJump; }, nullptr,
      [&] {
        // This predicate would end the wait at its first call; that asked stays false shows the
        // stop is looked at before the first question.
        vh_wait_until([](void* a, void*) { *static_cast<bool*>(a) = true; return 1; }, &asked,
                      nullptr);
      },
      [&] {
        MessageRecord* pending = vhmsg_take_pending();
        number = pending->number;
        vhmsg_free_chain(pending);
      });
  EXPECT_EQ(number, 77);
  EXPECT_FALSE(asked);
}

TEST_F(Queues, FinalReleaseIsPostedToTheWorkersQueue) {
  WorkerRecord worker{};
  worker.queue = vhinitq();
  vhworker_post_release(&worker);
  EXPECT_EQ(worker.releasing, 1);
  auto* request = static_cast<WorkerRequest*>(vhrmtq(worker.queue, 0));
  EXPECT_EQ(request->kind, 2);
  EXPECT_EQ(static_cast<ReleasePayload*>(request->payload)->worker, &worker);
}

}  // namespace
