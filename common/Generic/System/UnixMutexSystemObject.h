// POSIX implementation of MutexSystemObject.
#pragma once

#include <pthread.h>

#include "common/Generic/System/MutexSystemObject.h"
#include "common/Generic/System/UnixSystemObject.h"

class UnixMutexSystemObject : public UnixSystemObject, public MutexSystemObject {
 public:
  // Does not initialise the native mutex.
  UnixMutexSystemObject();
  // Destroys the native mutex when it is initialised.
  ~UnixMutexSystemObject() override;

  UnixMutexSystemObject(const UnixMutexSystemObject&) = delete;
  UnixMutexSystemObject& operator=(const UnixMutexSystemObject&) = delete;

  bool init() override;
  bool lock() override;
  bool unlock() override;

  // Destroys the native mutex; the initialised flag stays set when that fails.
  bool destroy();

  // The native mutex, for condition-variable waits.
  pthread_mutex_t* getHandle() { return &mutex_; }

 private:
  pthread_mutex_t mutex_;
  bool initialised_ = false;
};
