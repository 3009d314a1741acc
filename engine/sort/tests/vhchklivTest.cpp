// The master's worker liveness check over the worker table, the stop check that precedes it, and
// the wait predicate of drained requests.
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <functional>
#include <thread>
#include <vector>

#include "engine/api/InvocationContext.h"
#include "engine/api/tests/InvocationFixture.h"
#include "engine/api/tests/MessageCapture.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhqueue.h"
#include "engine/api/vhworker.h"
#include "engine/api/vhcall.h"
#include "engine/api/vhlist.h"
#include "engine/records/EngineFile.h"
#include "engine/sort/vhchkliv.h"
#include "engine/records/vhfile.h"
#include "engine/sort/vhcoresvc.h"
#include "engine/sort/vhioreq.h"
#include "engine/sort/vhworker.h"

namespace {

class WorkerLivenessTest : public InvocationTest {
 protected:
  // Runs body; answers the number of the message it raised (dropped), or 0.
  static int raisedBy(const std::function<void()>& body) { return raisedMessageNumber(body); }
  // Registers count fresh workers in state 0.
  void registerWorkers(int count) {
    workers_.assign(static_cast<size_t>(count), WorkerRecord{});
    for (WorkerRecord& worker : workers_) vh_worker_register(&worker);
  }
  std::vector<WorkerRecord> workers_;
};

TEST_F(WorkerLivenessTest, LiveWorkersAndWorkersWhoseEndWasPostedAreLeftAlone) {
  EXPECT_EQ(raisedBy([] { vh_check_workers_alive(); }), 0);  // no table at all
  registerWorkers(3);
  workers_[1].state = 1;
  vhworker_mark_exited(&workers_[2], 0, 1);  // posted its end: the master's queue settles it
  EXPECT_EQ(raisedBy([] { vh_check_workers_alive(); }), 0);
  EXPECT_EQ(workers_[0].state, 0);
  EXPECT_EQ(workers_[1].state, 1);
  EXPECT_EQ(workers_[2].state, 0);
}

TEST_F(WorkerLivenessTest, AWorkerThatEndedAfterATerminatingErrorRaises605Once) {
  registerWorkers(3);
  vhworker_mark_exited(&workers_[1], 1024, 0);
  vhworker_mark_exited(&workers_[2], 1024, 0);
  EXPECT_EQ(raisedBy([] { vh_check_workers_alive(); }), kMsgWorkerFailed);
  EXPECT_EQ(workers_[1].state, 4);
  EXPECT_EQ(workers_[2].state, 0);  // the raise unwound before the next entry
  EXPECT_EQ(raisedBy([] { vhchksok(); }), kMsgWorkerFailed);
  EXPECT_EQ(workers_[2].state, 4);
  EXPECT_EQ(raisedBy([] { vhchksok(); }), 0);
}

TEST_F(WorkerLivenessTest, TheEndMarkOfARealWorkerThreadIsSeenUnderTheLock) {
  registerWorkers(2);
  std::thread worker([&] { vhworker_mark_exited(&workers_[0], 1024, 0); });
  worker.join();
  EXPECT_EQ(raisedBy([] { vhchksok(); }), kMsgWorkerFailed);
  EXPECT_EQ(workers_[0].state, 4);
}

TEST_F(WorkerLivenessTest, AStopRequestIsRaisedBeforeTheWorkersAreChecked) {
  registerWorkers(1);
  vhworker_mark_exited(&workers_[0], 1024, 0);
  vh_request_stop();
  EXPECT_EQ(raisedBy([] { vh_check_workers_alive(); }), 77);
  EXPECT_EQ(workers_[0].state, 0);
}

// Once the invocation is being ended, a stop asked for meanwhile raises nothing: the end goes on.
TEST_F(WorkerLivenessTest, AStopRequestDuringTheEndRaisesNothing) {
  vh_request_stop();
  EXPECT_EQ(raisedBy([] { vh_check_stop_request(); }), 77);
  vh_set_ending();
  EXPECT_EQ(raisedBy([] { vh_check_stop_request(); }), 0);
}

using WorkerLivenessDeathTest = WorkerLivenessTest;

TEST_F(WorkerLivenessDeathTest, AWorkerThatVanishedWithoutAnErrorIsAnInternalError) {
  registerWorkers(1);
  vhworker_mark_exited(&workers_[0], 2, 0);
  EXPECT_DEATH(vhchksok(), "VHCHKSOK");
}

TEST_F(WorkerLivenessTest, RequestsAreDrainedWhenEveryBusyCounterIsZero) {
  EXPECT_EQ(vh_requests_drained(nullptr, nullptr), 1);
  BusyCounters counters{};
  vhctx()->busyCounters = &counters;
  EXPECT_EQ(vh_requests_drained(nullptr, nullptr), 1);
  for (int i = 0; i < 5; ++i) {
    counters.counts[i] = 1;
    EXPECT_EQ(vh_requests_drained(nullptr, nullptr), 0) << i;
    counters.counts[i] = 0;
  }
  vhctx()->busyCounters = nullptr;
}

TEST_F(WorkerLivenessTest, ARequestIsFoundInTheIoPackageByItsCallersIdentifier) {
  FileRequest requests[2]{};
  requests[0].callerValue = 7;
  requests[1].callerValue = 9;
  EngineList* package = vh_get_io_package();
  for (FileRequest& request : requests) request.listElement = vhlist_append(package, &request);
  FileRequest* found = nullptr;
  EXPECT_EQ(vh_find_completed_request(reinterpret_cast<void*>(uintptr_t{9}), &found), 1);
  EXPECT_EQ(found, &requests[1]);
  found = nullptr;
  EXPECT_EQ(vh_find_completed_request(reinterpret_cast<void*>(uintptr_t{5}), &found), 0);
  EXPECT_EQ(found, nullptr);
  for (FileRequest& request : requests) vhlsdel(package, request.listElement);
  EXPECT_EQ(vh_find_completed_request(reinterpret_cast<void*>(uintptr_t{7}), &found), 0);
}

// A thread that stands for a worker: it blocks reading a pipe (a cancellation point) until a
// byte arrives, and answers PTHREAD_CANCELED to its join when it was cancelled instead.
class BlockedThread {
 public:
  BlockedThread() {
    EXPECT_EQ(pipe(fds_), 0);
    EXPECT_EQ(pthread_create(&id_, nullptr, &BlockedThread::run, this), 0);
  }
  ~BlockedThread() {
    if (!joined_) release();
    close(fds_[0]);
    close(fds_[1]);
  }
  pthread_t* id() { return &id_; }
  // Lets the thread end normally (unless it was cancelled); answers whether it was cancelled.
  bool release() {
    char byte = 1;
    EXPECT_EQ(write(fds_[1], &byte, 1), 1);
    void* result = nullptr;
    pthread_join(id_, &result);
    joined_ = true;
    return result == PTHREAD_CANCELED;
  }

 private:
  static void* run(void* self) {
    char byte = 0;
    while (read(static_cast<BlockedThread*>(self)->fds_[0], &byte, 1) != 1) {
    }
    return nullptr;
  }
  int fds_[2] = {-1, -1};
  pthread_t id_{};
  bool joined_ = false;
};

class WaitCancelTest : public InvocationTest {
 protected:
  void SetUp() override {
    InvocationTest::SetUp();
    vhstmpid();
    ASSERT_EQ(vhqueue_monitor_ensure(), 1);
    queue_ = vhinitq();
    ASSERT_NE(queue_, nullptr);
  }
  void TearDown() override {
    vhctx()->inErrorCleanup = 0;
    InvocationTest::TearDown();
  }
  static void inCleanup(int on) { vhctx()->inErrorCleanup = on; }
  InvocationQueue* queue_ = nullptr;
};

// Only the master's waits in the failed-call clean-up are given up, and only those on a queue.
TEST_F(WaitCancelTest, OutsideTheMastersCleanUpAWaitIsLeftAsItIs) {
  struct Case {
    const char* what;
    int cleanup;
    bool masterElsewhere;
    bool queue;
  };
  const Case cases[] = {
      {"no clean-up", 0, false, true},
      {"another thread is the master", 1, true, true},
      {"no queue", 1, false, false},
  };
  for (const Case& c : cases) {
    BlockedThread worker;
    WorkerEntry entry{worker.id(), nullptr, 0, nullptr, kWorkerCpu, nullptr, 0, 1};
    WaitRecord wait{c.queue ? queue_ : nullptr, &entry, 1, nullptr};
    if (c.masterElsewhere) std::thread([] { vhstmpid(); }).join();
    inCleanup(c.cleanup);
    vh_cancel_wait(&wait, 0);
    vh_cancel_wait(&wait, 1);
    inCleanup(0);
    vhstmpid();
    EXPECT_EQ(wait.tolerance, 1) << c.what;
    EXPECT_EQ(entry.state, 0) << c.what;
    EXPECT_FALSE(worker.release()) << c.what;
  }
}

TEST_F(WaitCancelTest, ATolerantWaitLetsItsTimeOutsPassThenCancelsItsWorker) {
  BlockedThread worker;
  WorkerEntry entry{worker.id(), nullptr, 0, nullptr, kWorkerCpu, nullptr, 0, 1};
  WaitRecord wait{queue_, &entry, 2, nullptr};
  inCleanup(1);
  vh_cancel_wait(&wait, 0);
  vh_cancel_wait(&wait, 0);
  EXPECT_EQ(wait.tolerance, 0);
  EXPECT_EQ(entry.state, 0);
  EXPECT_EQ(wait.queue, queue_);
  vh_cancel_wait(&wait, 0);
  EXPECT_EQ(entry.state, 5);
  EXPECT_EQ(wait.queue, nullptr);
  EXPECT_EQ(wait.server, nullptr);
  EXPECT_EQ(vhnumelq(queue_), 0);  // nothing was pending to answer
  EXPECT_TRUE(worker.release());
}

// Forced, the wait gives up at once; the request in the worker's hands is answered in its place
// on the wait's queue, so the wait wakes with it, and the worker serving that request (not the
// record's own server) is the one cancelled.
TEST_F(WaitCancelTest, AForcedWaitAnswersThePendingRequestInItsWorkersPlace) {
  BlockedThread worker;
  WorkerEntry serving{worker.id(), nullptr, 0, nullptr, kWorkerCpu, nullptr, 0, 1};
  WorkerEntry named{nullptr, nullptr, 0, nullptr, kWorkerCpu, nullptr, 0, 2};
  WorkerRecord record{};
  record.entry = &serving;
  IoRequest flag{};
  WorkerRequest request{};
  request.kind = kRequestRelease;
  request.worker = &record;
  request.io = &flag;
  request.failure[0] = 77;
  request.failure[1] = 1024;
  WaitRecord wait{queue_, &named, 5, &request};
  inCleanup(1);
  vh_cancel_wait(&wait, 1);
  EXPECT_EQ(serving.state, 5);
  EXPECT_EQ(named.state, 0);
  EXPECT_EQ(flag.completed, 1);
  EXPECT_EQ(request.failure[0], 0);
  EXPECT_EQ(request.failure[1], 0);
  EXPECT_EQ(wait.pending, nullptr);
  EXPECT_EQ(wait.tolerance, 0);
  ASSERT_EQ(vhnumelq(queue_), 1);
  EXPECT_EQ(vhrmtq(queue_, 1), &request);
  EXPECT_TRUE(worker.release());
}

// A second clean-up pass over a worker given up before cancels nothing more.
TEST_F(WaitCancelTest, AWorkerGivenUpBeforeIsNotCancelledAgain) {
  BlockedThread worker;
  WorkerEntry entry{worker.id(), nullptr, 5, nullptr, kWorkerCpu, nullptr, 0, 1};
  WaitRecord wait{queue_, &entry, 0, nullptr};
  inCleanup(1);
  vh_cancel_wait(&wait, 1);
  EXPECT_EQ(entry.state, 5);
  EXPECT_EQ(wait.queue, nullptr);
  EXPECT_FALSE(worker.release());
}

// The monitor's time-out runs the hook for the queue it waits on: it counts against the master's
// wait only when that wait is on the same queue; the failed-call clean-up forces the wait it
// finds, whatever it still tolerates.
TEST_F(WaitCancelTest, TheMastersWaitIsGivenUpByTimeOutsOnItsQueueAndByTheCleanUp) {
  IoRequest flag{};
  vh_cleanup_wait_register(&flag);  // the master's worker bookkeeping exists from here
  vh_cleanup_wait_clear();
  WaitRecord* wait = vh_master_wait();
  ASSERT_NE(wait, nullptr);
  InvocationQueue* other = vhinitq();
  {
    BlockedThread worker;
    WorkerEntry entry{worker.id(), nullptr, 0, nullptr, kWorkerCpu, nullptr, 0, 1};
    *wait = WaitRecord{queue_, &entry, 1, nullptr};
    inCleanup(1);
    vhqueue_timeout_hook(other, 0);
    vhqueue_timeout_hook(nullptr, 0);
    EXPECT_EQ(wait->tolerance, 1);
    vhqueue_timeout_hook(queue_, 0);
    EXPECT_EQ(wait->tolerance, 0);
    EXPECT_EQ(entry.state, 0);
    vhqueue_timeout_hook(queue_, 0);
    EXPECT_EQ(entry.state, 5);
    EXPECT_EQ(wait->queue, nullptr);
    inCleanup(0);
    EXPECT_TRUE(worker.release());
  }
  {
    BlockedThread worker;
    WorkerEntry entry{worker.id(), nullptr, 0, nullptr, kWorkerCpu, nullptr, 0, 1};
    *wait = WaitRecord{queue_, &entry, 9, nullptr};
    vhmsg_queue(12, 1024, 0);
    int cleanupDone = 0;
    int severity = 0;
    int number = 0;
    CallResult result{};
    vhcall_error_cleanup(0, &cleanupDone, &severity, &number, &result);
    EXPECT_EQ(entry.state, 5);
    EXPECT_EQ(wait->queue, nullptr);
    EXPECT_TRUE(worker.release());
  }
}

}  // namespace
