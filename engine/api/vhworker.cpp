// Worker registry and busy counters. Workers start with the sort core; until then an invocation
// has no registry and the failure-path stop has nothing to stop.
//
// The registry's links and each worker's exit mark change only under the table's lock, so the
// master's liveness check never reads an entry while a worker is added or marks its own end.
#include "engine/api/vhworker.h"

#include "engine/api/InvocationContext.h"
#include "engine/api/vhlist.h"
#include "engine/api/vhmonitor.h"
#include "engine/sort/vhworker.h"

void vhworker_stop_kind(int) {
  if (vhctx()->workerRegistry == nullptr) return;
}

void vhworker_stop_all_now() {
  if (vhctx()->workerRegistry == nullptr) return;
}

void vhbusy_reset(BusyCounters* counters) {
  if (counters == nullptr) return;
  for (int32_t& count : counters->counts) count = 0;
}

void vhworker_register(WorkerRecord* worker) {
  InvocationContext* context = vhctx();
  if (context->workerTableLock == nullptr) context->workerTableLock = vhmonitor_new(0);
  worker->tableLock = context->workerTableLock;
  vhmonitor_enter(context->workerTableLock);
  if (context->workerRegistry == nullptr) context->workerRegistry = vhlist_new();
  vhlist_append(context->workerRegistry, worker);
  vhmonitor_leave(context->workerTableLock);
}

void vhworker_mark_exited(WorkerRecord* worker, int32_t severity, int32_t endPosted) {
  EngineMonitor* lock = worker->tableLock;
  if (lock != nullptr) vhmonitor_enter(lock);
  worker->exitSeverity = severity;
  worker->exited = endPosted != 0 ? 2 : 1;
  if (lock != nullptr) vhmonitor_leave(lock);
}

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
