// Per-invocation monitors: plain locks (kind 0) and counting semaphores (kind 1) whose waits
// time out to let the waiting thread check that the run is still healthy.
//
// Every monitor of an invocation is registered in its monitor list and destroyed at the end of
// the run. The memory monitor (kind 0) is kept apart and guards the areas when workers run.
#pragma once

#include <pthread.h>

#include <cstdint>

struct InvocationQueue;

struct EngineMonitor {
  pthread_mutex_t* mutex;        // general area, default attributes
  std::int32_t waiters;          // threads waiting on the condition
  std::int32_t available;        // the semaphore count (kind 1)
  InvocationQueue* waitedQueue;  // the queue whose removal waits here, or none
  std::int32_t kind;             // 0 plain lock, 1 counting semaphore
  pthread_cond_t* condition;     // general area, kind 1 only
  std::int32_t destroyed;
};

// Makes the invocation's monitor list; a second making is internal error VHIMUTEX case 1.
void vhmonitor_list_init();

// Makes, registers and returns a monitor of the kind (0 or 1).
EngineMonitor* vhmonitor_new(int kind);

// Kind 0: lock. Kind 1: waits until one is available and takes it; a wait times out after 15
// seconds on the master thread and 200 on a worker to run the liveness check.
void vhmonitor_enter(EngineMonitor* monitor);

// Kind 1: gives one back and wakes a waiter. Both kinds: unlock.
void vhmonitor_leave(EngineMonitor* monitor);

// Frees the monitor's mutex and condition memory, once.
void vhmonitor_destroy(EngineMonitor* monitor);

// Forgets the memory monitor and destroys every registered monitor (end of run).
void vhmonitor_release_all();

// Makes the memory monitor on first use; when that fails parallel processing is switched off.
void vhmonitor_ensure();

// Enter and leave the memory monitor when it exists.
void vhmem_lock();
void vhmem_unlock();

// Drops the memory monitor pointer.
void vhmem_forget_monitor();

// Hooks the run-context set-up and tear-down call after making the monitor list, at the start
// and at the end; they have nothing to do.
void vhmonitor_setup_hook();
void vhmonitor_start_hook();
void vhmonitor_end_hook();

// Internal-error stops standing ready: VHNPWTMT case 2 and VHOLDLI case 1 (run modes 3 and 6).
[[noreturn]] void vhnpwtmt();
[[noreturn]] void vholdli();
