// Per-invocation activity schedulers, kept beside the invocations they belong to (keyed by the
// invocation's context). An invocation's run context gets its scheduler on first use and deletes
// it at tear-down, after the object collectors.
#include "engine/execution/vhActivityScheduler.h"

#include <pthread.h>

#include <map>

#include "common/Generic/System/IntegratedActivityScheduler.h"
#include "common/Generic/System/SystemThreadPool.h"
#include "common/Generic/Utilities/InternalError.h"
#include "engine/api/InvocationContext.h"
#include "engine/api/vhinvstate.h"
#include "engine/execution/RunContext.h"
#include "engine/tasks/vhppctl.h"

namespace {

struct SchedulerEntry {
  IntegratedActivityScheduler* scheduler;
  bool owned;  // made here; an installed one belongs to whoever made it
};

pthread_mutex_t g_schedulersMutex = PTHREAD_MUTEX_INITIALIZER;

std::map<InvocationContext*, SchedulerEntry>& schedulers() {
  static auto* table = new std::map<InvocationContext*, SchedulerEntry>();
  return *table;
}

// Stores the entry for the current invocation; false when it already has one.
bool store(const SchedulerEntry& entry) {
  pthread_mutex_lock(&g_schedulersMutex);
  bool stored = schedulers().emplace(vhctx(), entry).second;
  pthread_mutex_unlock(&g_schedulersMutex);
  return stored;
}

// The current invocation's scheduler as stored, or null.
IntegratedActivityScheduler* stored() {
  pthread_mutex_lock(&g_schedulersMutex);
  auto found = schedulers().find(vhctx());
  IntegratedActivityScheduler* scheduler =
      found == schedulers().end() ? nullptr : found->second.scheduler;
  pthread_mutex_unlock(&g_schedulersMutex);
  return scheduler;
}

}  // namespace

void vhactivityscheduler_create() {
  if (stored() != nullptr) reportInternalError("vhActivityScheduler", 54);
  IntegratedActivityScheduler* scheduler = IntegratedActivityScheduler::create(
      SystemThreadPool::create(static_cast<uint32_t>(vhppctl_cpu_process_count())),
      SystemThreadPool::create(255));
  if (!store(SchedulerEntry{scheduler, true})) {
    delete scheduler;
    reportInternalError("vhActivityScheduler", 54);
  }
}

void vhactivityscheduler_destroy() {
  pthread_mutex_lock(&g_schedulersMutex);
  auto found = schedulers().find(vhctx());
  if (found == schedulers().end()) {
    pthread_mutex_unlock(&g_schedulersMutex);
    reportInternalError("vhActivityScheduler", 84);
  }
  SchedulerEntry entry = found->second;
  schedulers().erase(found);
  pthread_mutex_unlock(&g_schedulersMutex);
  // Outside the lock: the pools drain their queues first.
  if (entry.owned) delete entry.scheduler;
}

IntegratedActivityScheduler* vhactivityscheduler_get() {
  IntegratedActivityScheduler* scheduler = stored();
  // An invocation whose run context is set up gets its own scheduler on first use; a child
  // works with the one its creator installed.
  RunContext* run = vhctx()->runContext;
  if (scheduler == nullptr && run != nullptr && run->torndown == 0 && !vhinvocation_is_child()) {
    vhactivityscheduler_create();
    run->ownsScheduler = 1;
    return stored();
  }
  return scheduler;
}

bool vhactivityscheduler_exists() { return stored() != nullptr; }

void vhactivityscheduler_install(IntegratedActivityScheduler* scheduler) {
  if (!store(SchedulerEntry{scheduler, false})) reportInternalError("vhActivityScheduler", 181);
}

void vhactivityscheduler_shutdown() {
  if (vhinvocation_is_child()) return;
  IntegratedActivityScheduler* scheduler = stored();
  if (scheduler != nullptr) scheduler->shutdown();
}

void vhactivityscheduler_abort() {
  IntegratedActivityScheduler* scheduler = stored();
  if (scheduler == nullptr) reportInternalError("vhActivityScheduler", 221);
  scheduler->abort();
}
