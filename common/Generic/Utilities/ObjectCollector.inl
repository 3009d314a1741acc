// Registration template of ObjectCollector, one instance per registered type.
#pragma once

#include "common/Generic/System/MutexLockSystemObject.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/ObjectCollectorObjectTypeHolder.h"

template <typename T>
void ObjectCollector::add(T* object) {
  if (object == nullptr) return;
  ObjectCollectorRegisterEntry* holder = new ObjectCollectorObjectTypeHolder<T>(object);
  MutexLockSystemObject lock(mutex_, false);
  if (!lock.lock()) reportInternalError(__FILE__, 52);
  bool inserted;
  try {
    inserted = insert(object, holder);
  } catch (...) {
    delete holder;  // leaves the object alone: it is not registered
    throw;
  }
  if (!inserted) reportInternalError(__FILE__, 57);
  if (!lock.unlock()) reportInternalError(__FILE__, 68);
}
