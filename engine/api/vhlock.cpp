// Process-wide mutexes of the engine core and the re-entrant message-output lock.
//
// The mutexes are plain (non-recursive) and statically initialised, so they can be taken before
// any invocation exists and are never destroyed. A failing lock or unlock is a broken invariant.
#include "engine/api/vhlock.h"

#include <pthread.h>

#include <atomic>
#include <cstdint>

#include "common/Generic/Utilities/InternalError.h"

namespace {

pthread_mutex_t slotMutex = PTHREAD_MUTEX_INITIALIZER;
pthread_mutex_t keyMutex = PTHREAD_MUTEX_INITIALIZER;
pthread_mutex_t memoryMutex = PTHREAD_MUTEX_INITIALIZER;
pthread_mutex_t signalMutex = PTHREAD_MUTEX_INITIALIZER;
pthread_mutex_t topologyMutex = PTHREAD_MUTEX_INITIALIZER;
pthread_mutex_t xmlenvMutex = PTHREAD_MUTEX_INITIALIZER;

// Message-output lock: the mutex, its owner (a per-thread token, 0 when free) and the depth.
// The owner is read without the mutex; only the owner itself can find its own token there.
pthread_mutex_t msgoutMutex = PTHREAD_MUTEX_INITIALIZER;
std::atomic<std::uintptr_t> msgoutOwner{0};
int msgoutDepth = 0;  // changed only by the owner

thread_local char lockThreadToken;

void takeLock(pthread_mutex_t* m, int line) {
  if (pthread_mutex_lock(m) != 0) reportInternalError("vhlock", line);
}

void give(pthread_mutex_t* m, int line) {
  if (pthread_mutex_unlock(m) != 0) reportInternalError("vhlock", line);
}

}  // namespace

void vhlock_slots() { takeLock(&slotMutex, __LINE__); }
void vhunlock_slots() { give(&slotMutex, __LINE__); }
void vhlock_keys() { takeLock(&keyMutex, __LINE__); }
void vhunlock_keys() { give(&keyMutex, __LINE__); }
void vhlock_memory() { takeLock(&memoryMutex, __LINE__); }
void vhunlock_memory() { give(&memoryMutex, __LINE__); }
void vhlock_signals() { takeLock(&signalMutex, __LINE__); }
void vhunlock_signals() { give(&signalMutex, __LINE__); }
void vhlock_topology() { takeLock(&topologyMutex, __LINE__); }
void vhunlock_topology() { give(&topologyMutex, __LINE__); }
void vhlock_xmlenv() { takeLock(&xmlenvMutex, __LINE__); }
void vhunlock_xmlenv() { give(&xmlenvMutex, __LINE__); }

void vhmsgout_lock() {
  const std::uintptr_t self = reinterpret_cast<std::uintptr_t>(&lockThreadToken);
  if (msgoutOwner.load(std::memory_order_relaxed) != self) {
    takeLock(&msgoutMutex, __LINE__);
    msgoutOwner.store(self, std::memory_order_relaxed);
  }
  ++msgoutDepth;
}

void vhmsgout_unlock() {
  const std::uintptr_t self = reinterpret_cast<std::uintptr_t>(&lockThreadToken);
  // Releasing a lock the thread does not hold is a broken call order.
  if (msgoutOwner.load(std::memory_order_relaxed) != self || msgoutDepth <= 0)
    reportInternalError("vhlock", __LINE__);
  if (--msgoutDepth == 0) {
    msgoutOwner.store(0, std::memory_order_relaxed);
    give(&msgoutMutex, __LINE__);
  }
}
