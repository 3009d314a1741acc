// A process-wide object made on first use and destroyed when the library is unloaded. Declare one
// at namespace scope: its mutex is made by the library's static initialisers, before any caller
// can call in, so the first use may come from any thread.
#pragma once

#include "common/Generic/System/MutexLockSystemObject.h"
#include "common/Generic/System/MutexSystemObject.h"
#include "common/Generic/Utilities/InternalError.h"

template <typename T>
class SafeStatic {
 public:
  SafeStatic() : instance_(nullptr), mutex_(MutexSystemObject::create(false)) {
    if (!mutex_->init()) reportInternalError(__FILE__, 83);
  }

  ~SafeStatic() {
    {
      MutexLockSystemObject lock(mutex_, false);
      if (!lock.lock()) reportInternalError(__FILE__, 100);
      delete instance_;
      instance_ = nullptr;
      if (!lock.unlock()) reportInternalError(__FILE__, 112);
    }
    delete mutex_;
  }

  SafeStatic(const SafeStatic&) = delete;
  SafeStatic& operator=(const SafeStatic&) = delete;

  // The instance, made with T's default constructor on the first call; the same pointer afterwards.
  T* get() {
    MutexLockSystemObject lock(mutex_, false);
    if (!lock.lock()) reportInternalError(__FILE__, 129);
    if (instance_ == nullptr) instance_ = new T();
    T* result = instance_;
    if (!lock.unlock()) reportInternalError(__FILE__, 140);
    return result;
  }

 private:
  T* instance_;               // owned; null until first use
  MutexSystemObject* mutex_;  // owned; guards making and destroying the instance
};
