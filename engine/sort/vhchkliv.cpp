// Liveness and stop checks that the run-time waits run between their waits.
//
// A worker's end is learnt from the mark its own exit path sets under the worker table's lock
// (vhworker_mark_exited); the thread itself is never probed, since a joined thread's identifier
// may not be used again.
#include "engine/sort/vhchkliv.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>

#include "engine/api/InvocationContext.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhqueue.h"
#include "engine/api/vhlist.h"
#include "engine/api/vhworker.h"
#include "engine/records/EngineFile.h"
#include "engine/records/vhfile.h"
#include "engine/tasks/vhppctl.h"
#include "engine/records/vhrtsvc.h"
#include "engine/sort/vhworker.h"

namespace {

constexpr int kStateEnded = 2;
constexpr int kStateFailed = 4;
constexpr int kWorkerProcesses = 8;

// Visits one entry: a running worker that has ended gets its final state; answers 1 for it.
int settleEndedWorker(WorkerRecord* worker) {
  if (worker->state == kStateEnded || worker->state == kStateFailed) return 0;
  if (worker->exited != 1) return 0;  // alive, or its posted end is settled by the queue
  worker->state = worker->exitSeverity == 1024 ? kStateFailed : kStateEnded;
  return 1;
}

}  // namespace

void vh_request_stop() {
  std::atomic_ref<std::int32_t>(vhctx()->runtime.stopRequested).store(1);
}

void vh_check_stop_request() {
  InvocationContext* context = vhctx();
  if (std::atomic_ref<std::int32_t>(context->runtime.stopRequested).load() == 0) return;
  if (vhctx_in_error_cleanup() || context->ending != 0) return;
  vhperr_raise(77, 1024, 0);
}

void vh_set_ending() { vhctx()->ending = 1; }

void vhchksok() {
  WorkerRecord* ended = vhworker_find_locked(settleEndedWorker);
  if (ended == nullptr) return;
  if (ended->state == kStateFailed) vhperr_raise(kMsgWorkerFailed, 1024, 0);
  vhinterr("VHCHKSOK", 1);
}

void vh_check_workers_alive() {
  if (vhismast()) {
    vh_check_stop_request();
    vhchksok();
    return;
  }
  if (vhppctl_worker_kind() == kWorkerProcesses && getppid() == 1) vhinterr("VHCHKMOK", 1);
}

int vh_find_completed_request(void* identifier, void* entry) {
  EngineList* package = vh_get_io_package();
  const auto wanted = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(identifier));
  for (EngineListNode* node = vhlist_first(package); node != nullptr;
       node = vhlist_next(package, node)) {
    auto* request = static_cast<FileRequest*>(vhlist_item(package, node));
    if (request == nullptr || request->callerValue != wanted) continue;
    if (entry != nullptr) *static_cast<FileRequest**>(entry) = request;
    return 1;
  }
  return 0;
}

void vh_service_pending_requests() { vh_serve_requests(); }

int vh_requests_drained(void*, void*) {
  const BusyCounters* counters = vhctx()->busyCounters;
  if (counters == nullptr) return 1;
  for (const int32_t count : counters->counts) {
    if (std::atomic_ref<const int32_t>(count).load() != 0) return 0;
  }
  return 1;
}

void vh_cancel_wait(WaitRecord* wait, int force) {
  if (wait == nullptr || wait->queue == nullptr) return;
  if (vhctx_in_error_cleanup() == 0 || vhismast() == 0) return;
  if (force == 0 && wait->tolerance > 0) {
    --wait->tolerance;
    return;
  }
  WorkerRequest* pending = wait->pending;
  WorkerEntry* server = wait->server;
  if (pending != nullptr && pending->worker != nullptr && pending->worker->entry != nullptr)
    server = pending->worker->entry;
  if (server != nullptr && server->state == 0) {
    server->state = 5;
    if (server->identity != nullptr && vhppctl_worker_kind() != kWorkerProcesses)
      pthread_cancel(*static_cast<pthread_t*>(server->identity));
  }
  if (pending != nullptr) {
    pending->failure[0] = 0;
    pending->failure[1] = 0;
    if (pending->io != nullptr)
      std::atomic_ref<std::int32_t>(pending->io->completed).store(1, std::memory_order_release);
    vhaddbq(wait->queue, pending, 1);
  }
  *wait = WaitRecord{};
}

void vhqueue_timeout_hook(InvocationQueue* queue, int flag) {
  if (vhismast() == 0) return;  // the waits a record names are the master's
  WaitRecord* wait = vh_master_wait();
  if (queue != nullptr && wait != nullptr && wait->queue == queue) vh_cancel_wait(wait, flag);
}
