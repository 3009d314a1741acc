// The mutex object: POSIX calls with their error codes recorded as the last error.
#include "common/Generic/System/UnixMutexSystemObject.h"

// Wraps a pthread mutex and records the code a call returns, since the pthread functions do not
// report through errno. init must succeed before lock or unlock; its flag also decides whether the
// destructor destroys the mutex. create returns the object even when init fails, leaving the error
// in it.
MutexSystemObject* MutexSystemObject::create(bool initialise) {
  UnixMutexSystemObject* mutex = new UnixMutexSystemObject();
  if (initialise) mutex->init();
  return mutex;
}

UnixMutexSystemObject::UnixMutexSystemObject() {}

UnixMutexSystemObject::~UnixMutexSystemObject() {
  if (initialised_) destroy();
}

bool UnixMutexSystemObject::init() {
  int rc = pthread_mutex_init(&mutex_, nullptr);
  if (rc != 0) setLastErrorNumber(rc);
  initialised_ = rc == 0;
  return initialised_;
}

bool UnixMutexSystemObject::lock() {
  int rc = pthread_mutex_lock(&mutex_);
  if (rc != 0) setLastErrorNumber(rc);
  return rc == 0;
}

bool UnixMutexSystemObject::unlock() {
  int rc = pthread_mutex_unlock(&mutex_);
  if (rc != 0) setLastErrorNumber(rc);
  return rc == 0;
}

bool UnixMutexSystemObject::destroy() {
  int rc = pthread_mutex_destroy(&mutex_);
  if (rc != 0) {
    setLastErrorNumber(rc);
    return false;
  }
  initialised_ = false;
  return true;
}
