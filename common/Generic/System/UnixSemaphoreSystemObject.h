// POSIX implementation of SemaphoreSystemObject over a condition variable and its own mutex.
#pragma once

#include <pthread.h>

#include "common/Generic/System/SemaphoreSystemObject.h"
#include "common/Generic/System/UnixMutexSystemObject.h"
#include "common/Generic/System/UnixSystemObject.h"

class UnixSemaphoreSystemObject : public UnixSystemObject, public SemaphoreSystemObject {
 public:
  UnixSemaphoreSystemObject();
  ~UnixSemaphoreSystemObject() override;

  UnixSemaphoreSystemObject(const UnixSemaphoreSystemObject&) = delete;
  UnixSemaphoreSystemObject& operator=(const UnixSemaphoreSystemObject&) = delete;

  bool destroy() override;
  bool init(const std::string& name, int32_t option) override;
  bool signal() override;
  bool broadcast() override;
  bool wait() override;
  bool timedWait(int32_t milliseconds, bool& timedOut) override;
  bool reset() override;

 private:
  void lockState();
  void unlockState();

  // All fields below the mutex are read and written only while it is held.
  pthread_cond_t condition_;
  UnixMutexSystemObject mutex_;
  int32_t count_ = 0;    // pending signals
  int32_t waiters_ = 0;  // threads inside a wait
  bool initialised_ = false;
  bool released_ = false;  // set by broadcast
};
