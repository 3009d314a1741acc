// Object collector. The registry is keyed by object address, so a collector can hold objects of
// unrelated types and find them again from an untyped pointer. The lock is held only around
// registry changes; every destructor of a registered object runs outside it, because such a
// destructor may call back into the same collector and the mutex is not recursive.
#include "common/Generic/Utilities/ObjectCollector.h"

#include <atomic>
#include <cstdint>
#include <map>

#include "common/Generic/System/MutexLockSystemObject.h"
#include "common/Generic/System/MutexSystemObject.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/ObjectCollectorRegisterEntry.h"

struct ObjectCollector::Registry {
  std::map<uintptr_t, ObjectCollectorRegisterEntry*> entries;  // ordered by unsigned address
};

ObjectCollector::ObjectCollector()
    : registry_(new Registry), mutex_(MutexSystemObject::create(false)), destroying_(false) {
  if (!mutex_->init()) reportInternalError(__FILE__, 50);
}

ObjectCollector::~ObjectCollector() {
  destroyAll();
  delete mutex_;
  delete registry_;
}

bool ObjectCollector::insert(const void* address, ObjectCollectorRegisterEntry* holder) {
  return registry_->entries.emplace(reinterpret_cast<uintptr_t>(address), holder).second;
}

void ObjectCollector::release(void* object) {
  MutexLockSystemObject lock(mutex_, false);
  if (!lock.lock()) reportInternalError(__FILE__, 80);
  auto it = registry_->entries.find(reinterpret_cast<uintptr_t>(object));
  if (it != registry_->entries.end()) {
    delete it->second;
    registry_->entries.erase(it);
  } else if (!destroying_) {
    reportInternalError(__FILE__, 226);
  }
  if (!lock.unlock()) reportInternalError(__FILE__, 87);
}

void ObjectCollector::destroy(void* object) {
  MutexLockSystemObject lock(mutex_, false);
  if (!lock.lock()) reportInternalError(__FILE__, 104);
  auto it = registry_->entries.find(reinterpret_cast<uintptr_t>(object));
  if (it == registry_->entries.end()) {
    bool destroying = destroying_;
    if (!lock.unlock()) reportInternalError(__FILE__, 131);
    if (!destroying) reportInternalError(__FILE__, 134);
    return;
  }
  ObjectCollectorRegisterEntry* holder = it->second;
  registry_->entries.erase(it);
  if (!lock.unlock()) reportInternalError(__FILE__, 120);
  holder->destroyObject();
  delete holder;
}

void ObjectCollector::destroyAll() {
  for (;;) {
    MutexLockSystemObject lock(mutex_, false);
    if (!lock.lock()) reportInternalError(__FILE__, 161);
    destroying_ = true;
    if (registry_->entries.empty()) {
      if (!lock.unlock()) reportInternalError(__FILE__, 185);
      return;
    }
    auto lowest = registry_->entries.begin();
    ObjectCollectorRegisterEntry* holder = lowest->second;
    registry_->entries.erase(lowest);
    if (!lock.unlock()) reportInternalError(__FILE__, 185);
    holder->destroyObject();
    delete holder;
  }
}

namespace {
std::atomic<CurrentObjectCollector> g_currentCollector{nullptr};
}  // namespace

void objectcollector_install_current(CurrentObjectCollector current) {
  g_currentCollector.store(current);
}

ObjectCollector* objectcollector_current() {
  CurrentObjectCollector current = g_currentCollector.load();
  return current != nullptr ? current() : nullptr;
}
