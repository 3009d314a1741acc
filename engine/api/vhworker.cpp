// Worker registry and busy counters. Workers start with the sort core; until then an invocation
// has no registry and the failure-path stop has nothing to stop.
//
// The registry's links and each worker's exit mark change only under the table's lock, so the
// master's liveness check never reads an entry while a worker is added or marks its own end.
#include "engine/api/vhworker.h"

#include <pthread.h>
#include <sys/wait.h>

#include <cstring>

#include "engine/api/InvocationContext.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhqueue.h"
#include "engine/api/vhshm.h"
#include "engine/api/vhlist.h"
#include "engine/api/vhmonitor.h"
#include "engine/tasks/vhppctl.h"
#include "engine/sort/vhworker.h"

namespace {

// A stop request at the back of the worker's queue: code 2 after its current work, 3 after a
// failure.
void postStop(WorkerEntry* entry, int32_t code) {
  // An entry without a queue gets no request; the state its caller has set stays as it is.
  if (entry->queue == nullptr) return;
  auto* request = static_cast<WorkerRequest*>(vhgtshmf(sizeof(WorkerRequest)));
  *request = WorkerRequest{};
  request->kind = code;
  request->worker = entry->record;
  vhaddbq(entry->queue, request, 1);
}

// Does nothing until the first registration has made the list. The successor is read only after
// visit returns, so a visitor must not unlink its own entry; vhworker_stop_kind walks the list by
// hand where it deletes.
template <class Visit>
void eachEntry(Visit visit) {
  EngineList* list = vhctx()->workerEntries;
  if (list == nullptr) return;
  for (EngineListNode* node = vhlist_first(list); node != nullptr; node = vhlist_next(list, node)) {
    visit(static_cast<WorkerEntry*>(vhlist_item(list, node)));
  }
}

// A worker that has been asked to stop (1 or 3) still counts as alive until its state moves on to
// 2, 4 or 5.
bool kindAlive(const WorkerEntry* entry, int32_t kind) {
  return entry->kind == kind && (entry->state == 0 || entry->state == 1 || entry->state == 3);
}

// The test is below 1, so a missing counter, which reads as 0, ends the wait as well.
int noneActive(void*, void*) { return vhworker_active_count() < 1 ? 1 : 0; }
int noKind1Alive(void*, void*) { return vhworker_count_kind1_alive() == 0 ? 1 : 0; }

}  // namespace

// Posts stop requests, then blocks until the matching condition holds. Nothing here lowers the
// active count or moves an entry on from state 1, so both waits rely on that happening elsewhere
// meanwhile. A kind other than 1 or 2 gets its requests but no wait.
void vhworker_stop_kind(int kind) {
  InvocationContext* ctx = vhctx();
  if (ctx->workerEntries == nullptr) return;
  eachEntry([kind](WorkerEntry* entry) {
    // Only running entries are asked, so a repeated call posts no second request to a worker
    // already in state 1.
    if (entry->state == 0 && (kind == 2 || entry->kind == kind)) {
      entry->state = 1;
      postStop(entry, 2);
    }
  });
  if (kind == 2) {
    vh_wait_until(noneActive, nullptr, nullptr);
  } else if (kind == 1) {
    vh_wait_until(noKind1Alive, nullptr, nullptr);
    EngineList* list = ctx->workerEntries;
    for (EngineListNode* node = vhlist_first(list); node != nullptr;) {
      // The successor is fetched before vhlsdel can remove the node it would be read from.
      EngineListNode* next = vhlist_next(list, node);
      auto* entry = static_cast<WorkerEntry*>(vhlist_item(list, node));
      if (entry->kind == 1 && entry->state == 2) vhlsdel(list, node);
      node = next;
    }
  }
}

// Works in two passes: the first asks or cancels every running worker, the second waits for them
// one by one. Waiting inside the first pass would leave later workers running until the earlier
// ones had ended.
void vhworker_stop_all_now() {
  InvocationContext* ctx = vhctx();
  if (ctx->workerEntries == nullptr) return;
  const bool cancel = ctx->stopWorkersAtOnce != 0 || ctx->internalError != 0 ||
                      ctx->semaphoreFailure != 0;
  eachEntry([cancel](WorkerEntry* entry) {
    // A worker already asked to stop, for example in state 1, gets no second request, but the
    // second pass still waits for it.
    if (entry->state != 0) return;
    entry->state = 3;
    if (cancel && entry->identity != nullptr) {
      pthread_cancel(*static_cast<pthread_t*>(entry->identity));
      entry->state = 5;
    }
    // The state is still 3 only if the thread was not cancelled; a cancelled one is at 5 and gets
    // no request.
    if (entry->state == 3) postStop(entry, 3);
  });
  eachEntry([](WorkerEntry* entry) {
    // vh_wait_worker sets state 2, so a second call neither joins the same thread again nor lowers
    // the count twice for it.
    if (entry->state == 2) return;
    vh_wait_worker(entry);
    vhworker_active_dec();
  });
}

void vhworker_registry_init() {
  InvocationContext* ctx = vhctx();
  // Each registration comes through here, so an existing list must leave the count and the current
  // worker untouched.
  if (ctx->workerEntries != nullptr) return;
  ctx->workerEntries = vhlist_new();
  if (ctx->activeWorkerCount == nullptr) {
    ctx->activeWorkerCount = static_cast<int32_t*>(vhgtmef(sizeof(int32_t)));
  }
  *ctx->activeWorkerCount = 0;
  ctx->currentWorker = nullptr;
}

// The number is stored as the caller passes it, without a check against the entries already in the
// list. The load counter starts out null.
WorkerEntry* vhworker_register(void* identity, InvocationQueue* queue, int32_t kind,
                               WorkerRecord* record, int32_t number) {
  vhworker_registry_init();
  auto* entry = static_cast<WorkerEntry*>(vhgtmef(sizeof(WorkerEntry)));
  *entry = WorkerEntry{identity, queue, 0, nullptr, kind, record, 0, number};
  vhlist_append(vhctx()->workerEntries, entry);
  ++*vhctx()->activeWorkerCount;
  return entry;
}

// The number is computed, not reserved: it is 1 without a registry and 4 with three entries, and
// two calls in a row answer the same until vhworker_register appends an entry.
int32_t vhworker_next_number() {
  EngineList* list = vhctx()->workerEntries;
  return (list != nullptr ? vhlist_count(list) : 0) + 1;
}

EngineList* vhworker_registry() { return vhctx()->workerEntries; }

int32_t vhworker_active_count() {
  const int32_t* count = vhctx()->activeWorkerCount;
  return count != nullptr ? *count : 0;
}

void vhworker_active_dec() {
  int32_t* count = vhctx()->activeWorkerCount;
  if (count != nullptr) --*count;
}

int32_t vhworker_count_kind1_alive() {
  int32_t alive = 0;
  eachEntry([&alive](WorkerEntry* entry) {
    if (kindAlive(entry, 1)) ++alive;
  });
  return alive;
}

void vhworker_set_current(WorkerEntry* worker) { vhctx()->currentWorker = worker; }

WorkerEntry* vhworker_current() { return static_cast<WorkerEntry*>(vhctx()->currentWorker); }

WorkerEntry* vhworker_find(int32_t number) {
  WorkerEntry* found = nullptr;
  eachEntry([&](WorkerEntry* entry) {
    // eachEntry cannot stop early, so the null test keeps the first match; of two entries with the
    // same number, the one registered earlier is answered.
    if (found == nullptr && entry->number == number) found = entry;
  });
  return found;
}

EngineListNode* vhlist_new_node() {
  auto* node = static_cast<EngineListNode*>(vhgtmef(sizeof(EngineListNode)));
  std::memset(node, 0, sizeof *node);
  return node;
}
void vhbusy_reset(BusyCounters* counters) {
  if (counters == nullptr) return;
  for (int32_t& count : counters->counts) count = 0;
}

// This table holds WorkerRecord items in workerRegistry and is separate from the WorkerEntry list
// that vhworker_register fills; entering a worker in one does not enter it in the other.
void vh_worker_register(WorkerRecord* worker) {
  InvocationContext* context = vhctx();
  if (context->workerTableLock == nullptr) context->workerTableLock = vhmonitor_new(0);
  // The record keeps its own pointer to the lock, so vhworker_mark_exited can take it without
  // looking up the invocation context.
  worker->tableLock = context->workerTableLock;
  vhmonitor_enter(context->workerTableLock);
  if (context->workerRegistry == nullptr) context->workerRegistry = vhlist_new();
  vhlist_append(context->workerRegistry, worker);
  vhmonitor_leave(context->workerTableLock);
}

void vhworker_mark_exited(WorkerRecord* worker, int32_t severity, int32_t endPosted) {
  EngineMonitor* lock = worker->tableLock;
  if (lock != nullptr) vhmonitor_enter(lock);
  // Severity and exit mark change under one hold of the lock, so a visitor in vhworker_find_locked
  // sees both or neither. The mark is 2 with the end posted and 1 without, so non-zero means ended
  // in both cases.
  worker->exitSeverity = severity;
  worker->exited = endPosted != 0 ? 2 : 1;
  if (lock != nullptr) vhmonitor_leave(lock);
}

// visit runs with the lock held, so a slow one delays workers that are marking their end. The lock
// is released before the record is answered, so its exit mark may change once the caller has it.
WorkerRecord* vhworker_find_locked(int (*visit)(WorkerRecord* worker)) {
  InvocationContext* context = vhctx();
  if (context->workerTableLock == nullptr || context->workerRegistry == nullptr) return nullptr;
  WorkerRecord* found = nullptr;
  vhmonitor_enter(context->workerTableLock);
  EngineList* table = context->workerRegistry;
  for (EngineListNode* node = vhlist_first(table); node != nullptr;
       node = vhlist_next(table, node)) {
    auto* worker = static_cast<WorkerRecord*>(vhlist_item(table, node));
    if (visit(worker) != 0) {
      found = worker;
      break;
    }
  }
  vhmonitor_leave(context->workerTableLock);
  return found;
}

// The state is not tested here, so callers must do that: joining a thread twice is undefined. An
// entry without an identity is marked finished with no wait.
void vh_wait_worker(WorkerEntry* worker) {
  if (worker->identity != nullptr) {
    const ParallelProcessingControl* control = vhctx()->parallelControl;
    // With worker kind 8 the identity pointer itself holds the process id as a number; otherwise
    // it points to a pthread_t.
    if (control != nullptr && control->workerKind == 8) {
      int status = 0;
      waitpid(static_cast<pid_t>(reinterpret_cast<intptr_t>(worker->identity)), &status, 0);
    } else {
      pthread_join(*static_cast<pthread_t*>(worker->identity), nullptr);
    }
  }
  worker->state = 2;
}
