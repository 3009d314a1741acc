// Thread-specific keys of the engine core and the per-thread invocation record.
//
// The keys are created by the first invocation and deleted with the last one (under the key
// mutex). Whether they exist is kept in an atomic flag so that the lookups on the hot path need
// no lock.
#include "engine/api/vhtsd.h"

#include <pthread.h>

#include <atomic>
#include <cstdlib>

#include "engine/api/vhinvoc.h"
#include "engine/api/vhlock.h"
#include "engine/execution/vhclonemap.h"

namespace {

pthread_key_t currentKey;
pthread_key_t ownKey;
std::atomic<bool> keysExist{false};

constexpr int kTsdSuccess = 42;
constexpr int kKeyError = 184;

}  // namespace

int vhtsd_create_keys() {
  int code = kTsdSuccess;
  vhlock_keys();
  if (!keysExist.load(std::memory_order_acquire)) {
    if (pthread_key_create(&currentKey, nullptr) != 0) {
      code = kKeyError;
    } else if (pthread_key_create(&ownKey, nullptr) != 0) {
      pthread_key_delete(currentKey);
      code = kKeyError;
    } else {
      keysExist.store(true, std::memory_order_release);
    }
  }
  vhunlock_keys();
  return code;
}

int vhtsd_delete_keys() {
  int code = kTsdSuccess;
  vhlock_keys();
  if (keysExist.load(std::memory_order_acquire)) {
    keysExist.store(false, std::memory_order_release);
    if (pthread_key_delete(currentKey) != 0) code = kKeyError;
    if (pthread_key_delete(ownKey) != 0) code = kKeyError;
  }
  vhunlock_keys();
  return code;
}

int vhtsd_set_current(ThreadRecord* record) {
  if (!keysExist.load(std::memory_order_acquire)) return kKeyError;
  return pthread_setspecific(currentKey, record) == 0 ? kTsdSuccess : kKeyError;
}

int vhtsd_set_own(ThreadRecord* record) {
  if (!keysExist.load(std::memory_order_acquire)) return kKeyError;
  return pthread_setspecific(ownKey, record) == 0 ? kTsdSuccess : kKeyError;
}

ThreadRecord* vhtsd_current() {
  if (!keysExist.load(std::memory_order_acquire)) return nullptr;
  return static_cast<ThreadRecord*>(pthread_getspecific(currentKey));
}

ThreadRecord* vhtsd_own() {
  if (!keysExist.load(std::memory_order_acquire)) return nullptr;
  return static_cast<ThreadRecord*>(pthread_getspecific(ownKey));
}

ThreadRecord* vhthread_record_new(std::int32_t handle) {
  auto* record = static_cast<ThreadRecord*>(std::malloc(sizeof(ThreadRecord)));
  if (record == nullptr) return nullptr;
  auto* block = static_cast<ThreadBlock*>(std::calloc(1, sizeof(ThreadBlock)));
  if (block == nullptr) {
    std::free(record);
    return nullptr;
  }
  record->handle = handle;
  record->block = block;
  return record;
}

void vhthread_record_free(ThreadRecord** record) {
  if (record == nullptr || *record == nullptr) return;
  ThreadRecord* r = *record;
  if (r->block != nullptr) {
    vhclonedmemorymap_destroy_block(r->block);
    std::free(r->block);
  }
  std::free(r);
  *record = nullptr;
}
