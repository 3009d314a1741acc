// The master's worker liveness check over the worker table, the stop check that precedes it, and
// the wait predicate of drained requests.
#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

#include "engine/api/InvocationContext.h"
#include "engine/api/tests/InvocationFixture.h"
#include "engine/api/tests/MessageCapture.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhworker.h"
#include "engine/api/vhlist.h"
#include "engine/records/EngineFile.h"
#include "engine/sort/vhchkliv.h"
#include "engine/records/vhfile.h"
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

}  // namespace
