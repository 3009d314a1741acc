// Per-invocation monitors.
//
// A kind-1 monitor is a counting semaphore over a mutex and a condition: available counts the
// items not yet taken. A waiter never sleeps longer than 15 seconds (master) or 200 seconds
// (worker) at a time: on each time-out it drops the mutex, runs the liveness check and the waited
// queue's cancellation hook, and waits again.
#include "engine/api/vhmonitor.h"

#include <errno.h>
#include <time.h>

#include "engine/api/InvocationContext.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhlist.h"
#include "engine/api/vhmem.h"
#include "engine/sort/vhchkliv.h"
#include "engine/tasks/vhppctl.h"
#include "engine/records/vhrtsvc.h"

namespace {

// Builds locks and counting semaphores on pthread mutexes and conditions, and keeps them with the
// invocation's runtime services. Monitors made by vhmonitor_new go on a list that
// vhmonitor_release_all walks at the end, while the memory monitor has its own pointer and is
// reached through vhmem_lock and vhmem_unlock. Enter and leave pair up differently by kind: a
// plain lock keeps its mutex held between the two calls, whereas a semaphore holds it just while
// the count changes.
constexpr int kMasterWaitSeconds = 15;
constexpr int kWorkerWaitSeconds = 200;

// The case number tells the call sites apart in the internal error, so each caller passes its own.
void lockOrStop(pthread_mutex_t* mutex, int caseNumber) {
  if (pthread_mutex_lock(mutex) != 0) vhinterr("VHLMUTEX", caseNumber);
}

void unlockOrStop(pthread_mutex_t* mutex, int caseNumber) {
  if (pthread_mutex_unlock(mutex) != 0) vhinterr("VHLMUTEX", caseNumber);
}

// Cancellation during a condition wait takes the mutex again before cleanup handlers run, so
// without this handler a cancelled thread would leave it locked for everyone.
void unlockOnCancel(void* mutex) {
  pthread_mutex_unlock(static_cast<pthread_mutex_t*>(mutex));
}

// Waits once on the condition up to the deadline; true when it timed out.
bool waitOnce(EngineMonitor* monitor, int seconds) {
  struct timespec deadline;
  // The timed wait takes an absolute time, and a condition with default attributes measures it on
  // the realtime clock.
  clock_gettime(CLOCK_REALTIME, &deadline);
  deadline.tv_sec += seconds;
  // Declared before the push because the push and pop macros open and close a block, and rc is
  // needed after it.
  int rc;
  pthread_cleanup_push(unlockOnCancel, monitor->mutex);
  rc = pthread_cond_timedwait(monitor->condition, monitor->mutex, &deadline);
  // The 0 removes the handler without running it, since the caller still needs the mutex held.
  pthread_cleanup_pop(0);
  if (rc != 0 && rc != ETIMEDOUT) vhinterr("VHLMUTEX", 150);
  return rc == ETIMEDOUT;
}

// Allocates and initialises a kind-0 record and its mutex without raising; none when short.
EngineMonitor* tryMakeLock() {
  // Uses the allocator that reports failure by returning none, so a shortage can be answered by
  // giving up parallel work instead of raising.
  auto* monitor = static_cast<EngineMonitor*>(vhgtmef_try(sizeof(EngineMonitor)));
  if (monitor == nullptr) return nullptr;
  monitor->mutex = static_cast<pthread_mutex_t*>(vhgtmef_try(sizeof(pthread_mutex_t)));
  if (monitor->mutex == nullptr) {
    // Gives the record back when its mutex cannot be allocated, so a failed attempt leaves nothing
    // behind.
    vhfrmef(reinterpret_cast<void**>(&monitor));
    return nullptr;
  }
  pthread_mutex_init(monitor->mutex, nullptr);
  *monitor = EngineMonitor{monitor->mutex, 0, 0, nullptr, 0, nullptr, 0};
  return monitor;
}

// Allocates and initialises a monitor record with its mutex (and condition for kind 1).
EngineMonitor* makeMonitor(int kind) {
  auto* monitor = static_cast<EngineMonitor*>(vhgtmef(sizeof(EngineMonitor)));
  monitor->mutex = static_cast<pthread_mutex_t*>(vhgtmef(sizeof(pthread_mutex_t)));
  pthread_mutex_init(monitor->mutex, nullptr);
  monitor->waiters = 0;
  // A semaphore starts empty, so the first enter blocks until some thread leaves.
  monitor->available = 0;
  monitor->waitedQueue = nullptr;
  monitor->kind = kind;
  monitor->condition = nullptr;
  monitor->destroyed = 0;
  if (kind == 1) {
    monitor->condition = static_cast<pthread_cond_t*>(vhgtmef(sizeof(pthread_cond_t)));
    pthread_cond_init(monitor->condition, nullptr);
  }
  return monitor;
}

}  // namespace

void vhmonitor_list_init() {
  RuntimeServices& rt = vhctx()->runtime;
  if (rt.monitors != nullptr) vhinterr("VHIMUTEX", 1);
  rt.monitors = vhlist_new();
}

EngineMonitor* vhmonitor_new(int kind) {
  // Makes the list on demand. An explicit vhmonitor_list_init must therefore come before the first
  // monitor, or it stops with its internal error.
  if (vhctx()->runtime.monitors == nullptr) vhmonitor_list_init();
  EngineMonitor* monitor = makeMonitor(kind);
  vhlist_append(vhctx()->runtime.monitors, monitor);
  return monitor;
}

void vhmonitor_enter(EngineMonitor* monitor) {
  lockOrStop(monitor->mutex, 1);
  // A plain lock returns here with the mutex held; the matching vhmonitor_leave releases it.
  if (monitor->kind != 1) return;
  // The count is tested again after every wake-up, because wake-ups can be spurious, another
  // thread may have taken the item, and the count may have changed while the mutex was dropped
  // after a time-out.
  while (monitor->available == 0) {
    const int seconds = vhismast() ? kMasterWaitSeconds : kWorkerWaitSeconds;
    ++monitor->waiters;
    const bool timedOut = waitOnce(monitor, seconds);
    --monitor->waiters;
    if (timedOut) {
      // The checks run without the mutex so that other threads can leave the monitor meanwhile.
      unlockOrStop(monitor->mutex, 2);
      vh_check_workers_alive();
      vhqueue_timeout_hook(monitor->waitedQueue, 0);
      lockOrStop(monitor->mutex, 3);
    }
  }
  --monitor->available;
  unlockOrStop(monitor->mutex, 4);
}

void vhmonitor_leave(EngineMonitor* monitor) {
  if (monitor->kind == 1) {
    lockOrStop(monitor->mutex, 5);
    // Signalling before the increment is harmless because the mutex is held: the woken waiter
    // cannot test the count until the unlock. With one waiter and a count of 0, the count becomes
    // 1 and the waiter takes it back to 0.
    if (monitor->waiters > 0) pthread_cond_signal(monitor->condition);
    ++monitor->available;
  }
  unlockOrStop(monitor->mutex, 6);
}

// The record itself is not freed, so the destroyed flag stays readable and a repeated call returns
// at once. No thread may still hold or wait on the monitor.
void vhmonitor_destroy(EngineMonitor* monitor) {
  if (monitor == nullptr || monitor->destroyed) return;
  pthread_mutex_destroy(monitor->mutex);
  vhfrmef(reinterpret_cast<void**>(&monitor->mutex));
  if (monitor->kind == 1 && monitor->condition != nullptr) {
    pthread_cond_destroy(monitor->condition);
    vhfrmef(reinterpret_cast<void**>(&monitor->condition));
  }
  monitor->destroyed = 1;
}

void vhmonitor_release_all() {
  RuntimeServices& rt = vhctx()->runtime;
  // Comes first so that vhmem_lock and vhmem_unlock do nothing from here on, including during the
  // frees below.
  vhmem_forget_monitor();
  if (rt.monitors == nullptr) return;
  for (EngineListNode* n = vhlist_first(rt.monitors); n != nullptr; n = vhlist_next(rt.monitors, n))
    vhmonitor_destroy(static_cast<EngineMonitor*>(vhlist_item(rt.monitors, n)));
}

void vhmonitor_ensure() {
  RuntimeServices& rt = vhctx()->runtime;
  if (rt.memoryMonitor != nullptr) return;
  rt.memoryMonitor = tryMakeLock();
  // Without a monitor vhmem_lock does no locking, so the areas would be unguarded if workers ran.
  if (rt.memoryMonitor == nullptr) {
    vhsetppa(14);
    vhsetppa(12);
  }
}

void vhmem_lock() {
  EngineMonitor* monitor = vhctx()->runtime.memoryMonitor;
  if (monitor != nullptr) vhmonitor_enter(monitor);
}

// Looks the pointer up afresh, so the memory monitor must not be made or forgotten between a lock
// and its unlock, or the pair no longer matches.
void vhmem_unlock() {
  EngineMonitor* monitor = vhctx()->runtime.memoryMonitor;
  if (monitor != nullptr) vhmonitor_leave(monitor);
}

void vhmem_forget_monitor() { vhctx()->runtime.memoryMonitor = nullptr; }

void vhmonitor_setup_hook() {}
void vhmonitor_start_hook() {}
void vhmonitor_end_hook() {}

void vhnpwtmt() { vhinterr("VHNPWTMT", 2); }
void vholdli() { vhinterr("VHOLDLI", 1); }
