// Transfers of a worker-served file are queued to its device's I/O worker instead of running
// on the calling thread.
#include "engine/records/vharwiss.h"

#include <gtest/gtest.h>

#include <type_traits>

#include "engine/api/tests/InvocationFixture.h"
#include "engine/api/vhbusy.h"
#include "engine/api/vhqueue.h"
#include "engine/records/EngineFile.h"
#include "engine/records/vhfreq.h"
#include "engine/records/vhfstreq.h"
#include "engine/sort/vhioreq.h"
#include "engine/tasks/vhppctl.h"
#include "engine/sort/vhworker.h"

namespace {

using Device = std::remove_pointer_t<decltype(EngineFile::device)>;

class WorkerServedTransferTest : public InvocationTest {
 protected:
  void SetUp() override {
    InvocationTest::SetUp();
    ASSERT_EQ(vhqueue_monitor_ensure(), 1);
    queue_ = vhinitq();
    // A running worker (state 0) that serves the device on that queue.
    worker_.queue = queue_;
    device_.ioWorker = &worker_;
    device_.workerQueue = queue_;
    file_.device = &device_;
    file_.workerServed = 1;
    file_.read = [](FileRequest*) { ++inlineRuns; };
    file_.write = [](FileRequest*) { ++inlineRuns; };
    inlineRuns = 0;
  }
  void TearDown() override {
    vhdelq(queue_);
    InvocationTest::TearDown();
  }
  // The one request on the worker's queue, taken off it.
  IoPart* queued() {
    EXPECT_EQ(vhnumelq(queue_), 1);
    auto* envelope = static_cast<WorkerRequest*>(vhrmtq(queue_, 0));
    EXPECT_EQ(envelope->kind, kRequestIo);
    return envelope->io->part;
  }
  static int inlineRuns;
  InvocationQueue* queue_ = nullptr;
  WorkerRecord worker_{};
  Device device_{};
  EngineFile file_{};
};
int WorkerServedTransferTest::inlineRuns = 0;

TEST_F(WorkerServedTransferTest, ReadsAndWritesGoToTheDeviceWorkerCountedAsInProgress) {
  struct Case {
    int32_t kind;
    int32_t operation;
  } cases[] = {{kRequestRead, kIoRead}, {kRequestWrite, kIoWrite}};
  for (const Case& c : cases) {
    FileRequest request{};
    request.file = &file_;
    request.kind = c.kind;
    request.complete = 1;
    const int32_t busyBefore = vhbusy_total();
    const int32_t sequence = file_.requestCounter;
    vhfile_start_request(&request);
    EXPECT_EQ(request.complete, 0);  // the worker's reply completes it
    EXPECT_EQ(request.sequence, sequence);
    EXPECT_EQ(vhbusy_total(), busyBefore + 1);
    EXPECT_EQ(inlineRuns, 0);
    IoPart* part = queued();
    EXPECT_EQ(part->operation, c.operation);
    EXPECT_EQ(part->fileRequest, &request);
    EXPECT_EQ(part->replyTarget, &request);  // the dispatcher hands the reply to vhpiores
    EXPECT_EQ(part->engineFile, &file_);
  }
}

// Once the worker has ended (the sort core ends its workers before the outputs close), the
// file's transfers run on the calling thread and it is no longer worker-served.
TEST_F(WorkerServedTransferTest, AFileWhoseWorkerEndedIsServedInline) {
  worker_.state = 2;
  FileRequest request{};
  request.file = &file_;
  request.kind = kRequestWrite;
  vhfile_start_request(&request);
  EXPECT_EQ(inlineRuns, 1);
  EXPECT_EQ(vhnumelq(queue_), 0);
  EXPECT_EQ(request.complete, 1);
  EXPECT_EQ(file_.workerServed, 0);
  vhfile_request_taken(&request);
}

using WorkerServedTransferDeathTest = WorkerServedTransferTest;

TEST_F(WorkerServedTransferDeathTest, BufferFillIoIsAnInternalError) {
  vhsetppa(10);
  FileRequest request{};
  request.file = &file_;
  request.kind = kRequestRead;
  EXPECT_DEATH(vharwiss(&request), "VHARWISS");
}

}  // namespace
