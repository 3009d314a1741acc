// Engine services beside the conversions: the end of phase 1, the I/O package lists, closing a
// file through its I/O worker, the tail-linked append and the record path's fast-path test.
#include <errno.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/api/InvocationContext.h"
#include "engine/api/tests/InvocationFixture.h"
#include "engine/api/tests/MessageCapture.h"
#include "engine/records/tests/EngineFileFixture.h"
#include "engine/api/vhlist.h"
#include "engine/conversions/vhengsvc.h"
#include "engine/definitions/vhgetrq.h"
#include "engine/records/EngineFile.h"
#include "engine/records/vhfile.h"
#include "engine/tasks/vhppctl.h"
#include "engine/sort/vhworker.h"

namespace {

// Exercises the services around file I/O: closing through a worker, the cleanup that ends a phase,
// the lists that requests move between, and the creation of new engine files. The fixture sets the
// process limits in the environment before a test calls vhppctl_init(), and ends the workers
// before the invocation is torn down. Close stubs count their calls in gCloses, so a test can tell
// that a close ran exactly once. Requests start in the started list, move to the held or second
// list when complete, and are flushed back from there.
class EngineServices : public InvocationTest {
 protected:
  void SetUp() override {
    InvocationTest::SetUp();
    setenv("VARNHOLT_MAXIMUM_CPU_PROCESSES", "2", 1);
    // Removes a value inherited from the caller's environment, so that only the limit set above
    // applies.
    unsetenv("VARNHOLT_MAXIMUM_PROCESSES");
  }
  void TearDown() override {
    // Comes first, while the invocation still exists; otherwise workers could outlive the state
    // set up by the base fixture.
    vh_workers_end();
    unsetenv("VARNHOLT_MAXIMUM_CPU_PROCESSES");
    InvocationTest::TearDown();
  }
};

int gCloses = 0;
int closeFails(EngineFile*) {
  ++gCloses;
  // The error number is set so that the test can follow it into the error argument. errno belongs
  // to one thread, so a close made elsewhere has to hand it over explicitly.
  errno = EBADF;
  return -1;
}
int closeWorks(EngineFile*) {
  ++gCloses;
  return 0;
}

TEST_F(EngineServices, CloseRunsInlineWithoutAWorkerAndOnTheWorkerWithOne) {
  vhppctl_init();
  EngineFile file{};
  DeviceEntry device{};
  file.device = &device;
  struct Case {
    const char* what;
    bool worker;
    int (*close)(EngineFile*);
    int result;
    int error;
  };
  // The inline cases have to stay first: they expect no request queue, and a worker started by an
  // earlier case would need one.
  const Case cases[] = {
      {"inline, failing", false, closeFails, -1, EBADF},
      {"inline", false, closeWorks, 0, 0},
      {"on the worker, failing", true, closeFails, -1, EBADF},
      {"on the worker", true, closeWorks, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gCloses = 0;
    file.close = c.close;
    // The file's flag and the device's worker are set together, so that each case describes one
    // consistent route.
    file.workerServed = c.worker ? 1 : 0;
    WorkerRecord* worker = nullptr;
    if (c.worker) {
      worker = vh_io_worker_for_device();
      ASSERT_NE(worker, nullptr);
      device.ioWorker = worker;
    } else {
      device.ioWorker = nullptr;
    }
    // Read after the worker is assigned and before the close, so that the comparison below sees
    // only the effect of the close.
    const int32_t load = worker != nullptr ? *worker->load : 0;
    int error = 0;
    EXPECT_EQ(vh_close_file_by_worker(&file, &error), c.result);
    // The count is read right after the call, so the call must not return before the worker has
    // run the close.
    EXPECT_EQ(gCloses, 1);
    EXPECT_EQ(error, c.error);
    // A successful close takes the file off the worker's load. A failed one leaves the load as it
    // was.
    if (worker != nullptr) EXPECT_EQ(*worker->load, c.result == -1 ? load : load - 1);
    if (!c.worker) EXPECT_EQ(vh_get_request_queue(), nullptr) << "an inline close queues nothing";
  }
}

TEST_F(EngineServices, PhaseOneCleanupEndsTheCpuWorkersAndThenTheRequestQueue) {
  vhppctl_init();
  // Brings up the CPU side, and the next step adds an I/O worker, so the cleanup meets both kinds.
  ASSERT_NE(vh_cpu_work_queue(), nullptr);
  WorkerRecord* io = vh_io_worker_for_device();
  ASSERT_NE(io, nullptr);
  vh_phase1_cleanup();
  // The I/O worker still serves its files: the queue stays.
  EXPECT_NE(vh_get_request_queue(), nullptr);
  // The I/O worker's state is untouched by the cleanup, while no CPU worker is left alive.
  EXPECT_EQ(io->state, 0);
  EXPECT_EQ(vhppctl_get()->cpuWorkersAlive, 0);
  vh_workers_end();
  // Cleanup can run a second time. With the workers ended, nothing needs the queue and it is
  // removed.
  vh_phase1_cleanup();
  EXPECT_EQ(vh_get_request_queue(), nullptr);
}

TEST_F(EngineServices, IoPackageListsMoveRequestsAndFlushThemBack) {
  // Has to run before the lists are used, as the requests below are appended to lists reached
  // through the file services.
  vh_io_package_init();
  FileServices* services = vhfile_services();
  FileRequest a{};
  FileRequest b{};
  // Each request remembers its list node, so it can be moved or removed without a search.
  a.listElement = vhlist_append(services->started, &a);
  b.listElement = vhlist_append(services->started, &b);
  EXPECT_EQ(vh_io_package_has_items(nullptr, nullptr), 1);
  vh_io_package_complete_first(&a);
  vh_io_package_complete_second(&b);
  // Only the started list counts here: both requests are complete and sit in other lists, yet the
  // answer is 0.
  EXPECT_EQ(vh_io_package_has_items(nullptr, nullptr), 0);
  EXPECT_EQ(vhlist_item(services->held, a.listElement), &a);
  EXPECT_EQ(vhlist_item(services->second, b.listElement), &b);
  // Brings back only the second list; request a stays in the held list until the first list is
  // flushed.
  vh_io_package_flush_second();
  EXPECT_EQ(vhlist_count(services->started), 1);
  EXPECT_EQ(vhlist_count(services->second), 0);
  // The request's node went with it: removing it by that node leaves the started list empty.
  EXPECT_EQ(vhlsdel(services->started, b.listElement), &b);
  EXPECT_EQ(vhlist_first(services->started), nullptr);
  // The removal above took the node away, so the request is appended again and must store its new
  // node.
  b.listElement = vhlist_append(services->started, &b);
  vh_io_package_flush_first();
  EXPECT_EQ(vhlist_count(services->started), 2);
  EXPECT_EQ(vhlist_count(services->held), 0);
}

// Both waits are entered with their condition already met. Nothing in the test could complete a
// request later, so a wait that overlooked a finished one would hang.
TEST_F(EngineServices, WaitsForCompletedRequestsEndOnceTheirListHoldsOne) {
  vh_io_package_init();
  FileServices* services = vhfile_services();
  FileRequest a{};
  FileRequest b{};
  a.listElement = vhlist_append(services->started, &a);
  b.listElement = vhlist_append(services->started, &b);
  vh_io_package_complete_first(&a);
  vh_wait_io_any();  // the first list is enough
  vh_io_package_complete_second(&b);
  vh_wait_io_second();
  // Waiting does not take the request out; it stays in the second list until the flush.
  EXPECT_EQ(vhlist_count(services->second), 1);
  vh_io_package_flush_second();
  vh_io_package_flush_first();
}

TEST_F(EngineServices, SmallServices) {
  // The append function receives plain addresses and no offset, so the link has to be the first
  // member.
  struct Node {
    Node* next;
    int value;
  };
  Node n[3] = {{nullptr, 1}, {nullptr, 2}, {nullptr, 3}};
  void* head = nullptr;
  void* tail = nullptr;
  // The first append meets an empty list, with head and tail both null, and sets both. Later ones
  // link behind the tail and move only the tail.
  for (Node& node : n) vh_list_append_tail(&head, &tail, &node);
  EXPECT_EQ(head, &n[0]);
  EXPECT_EQ(tail, &n[2]);
  EXPECT_EQ(n[0].next, &n[1]);
  EXPECT_EQ(n[1].next, &n[2]);
  EXPECT_EQ(n[2].next, nullptr);
  struct Case {
    int flags[6];
    int expected;
  };
  // The seventh argument comes back unchanged when all six flags are zero; a set flag turns the
  // result into 0. The table tries the first, fourth and sixth flag.
  const Case cases[] = {{{0, 0, 0, 0, 0, 0}, 7}, {{1, 0, 0, 0, 0, 0}, 0}, {{0, 0, 0, 1, 0, 0}, 0},
                        {{0, 0, 0, 0, 0, 1}, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(vh_fast_path_allowed(c.flags[0], c.flags[1], c.flags[2], c.flags[3], c.flags[4],
                                   c.flags[5], 7),
              c.expected);
  }
  vh_set_level_mode(2);
  EXPECT_EQ(vh_get_level_mode(), 2);
  // The mode outlasts the call that sets it, so it is put back to 0 for later tests.
  vh_set_level_mode(0);
}

}  // namespace

namespace {

class NewEngineFile : public EngineFileTest {};

// A new file must not replace an existing one: that case raises message 12. Sortwork files are
// readable and writable by their owner alone, other files start from 0666.
TEST_F(NewEngineFile, IsCreatedExclusivelyAndPrivateForSortwork) {
  struct Case {
    const char* what;
    const char* name;
    bool existsBefore;
    bool danglingLink;
    int32_t access;
    int message;      // raised, 0 none
    mode_t mode;      // permission bits before the umask
  };
  const Case cases[] = {
      {"a new path", "new.dat", false, false, kAccessWrite, 0, 0666},
      {"a sortwork file", "work.tmp", false, false, kAccessWrite | kAccessRead | kAccessSortwork, 0,
       0600},
      {"a dangling link creates its target", "link.dat", false, true, kAccessWrite, 0, 0666},
      {"an existing file", "old.dat", true, false, kAccessWrite, 12, 0},
  };
  // The umask can be read only by setting it, so it is set to 0 and put back at once.
  const mode_t mask = umask(0);
  umask(mask);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = path(c.name);
    const std::string target = path(std::string("target-") + c.name);
    if (c.existsBefore) writeFile(file, "keep");
    // The target does not exist yet, so opening through the link has to create it.
    if (c.danglingLink) ASSERT_EQ(symlink(target.c_str(), file.c_str()), 0);
    FileDefinition* d = definitionOf(file);
    d->access = c.access;
    void* opened = nullptr;
    const int raised = raisedMessageNumber([&] { opened = vhopen_engine_file(d); });
    EXPECT_EQ(raised, c.message);
    if (c.message != 0) {
      // The refused open must leave the old content as it was, neither truncated nor overwritten.
      EXPECT_EQ(readFile(file), "keep");
      continue;
    }
    ASSERT_NE(opened, nullptr);
    auto* engineFile = static_cast<EngineFile*>(opened);
    EXPECT_EQ(engineFile->kind, 1111);
    struct stat status {};
    // For the link case the target's own name is examined, which proves that the file was created
    // there.
    ASSERT_EQ(stat(c.danglingLink ? target.c_str() : file.c_str(), &status), 0);
    // Masking with 0777 removes the file type bits. With a umask of 022, 0666 becomes 0644, while
    // 0600 stays as it is.
    EXPECT_EQ(status.st_mode & 0777, c.mode & ~mask);
    close(engineFile->descriptor);
  }
}

}  // namespace
