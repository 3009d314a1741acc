// The thread object: pthread_create with a 1 MiB stack, join, detach on deletion.
#include "common/Generic/System/UnixThreadSystemObject.h"

#include <limits.h>

#include "common/Generic/System/RunnableInterface.h"
#include "common/Generic/System/SemaphoreSystemObject.h"
#include "common/Generic/Utilities/SystemCallHelper.h"

namespace {

// Runs a runnable on a thread of its own and lets the owner wait for its end. start() sets
// started_, a successful join() clears it, and the destructor reads it to see whether a thread is
// left to detach. sleep() is a timed wait on a private semaphore.
const size_t kStackSize = 1048576;

// The thread gets the runnable itself, not the thread object, which its owner may delete first.
extern "C" void* runRunnable(void* runnable) {
  static_cast<RunnableInterface*>(runnable)->run();
  return nullptr;
}

}  // namespace

ThreadSystemObject* ThreadSystemObject::create() { return new UnixThreadSystemObject(); }

UnixThreadSystemObject::UnixThreadSystemObject() : sleepSemaphore_(SemaphoreSystemObject::create()) {
  SystemCallHelper::assertSucceeded(sleepSemaphore_->init("", 0));
}

UnixThreadSystemObject::~UnixThreadSystemObject() {
  if (started_) pthread_detach(thread_);
  delete sleepSemaphore_;
}

bool UnixThreadSystemObject::start(RunnableInterface* runnable) {
  runnable_ = runnable;
  pthread_attr_t attributes;
  int rc = pthread_attr_init(&attributes);
  if (rc == 0) {
    rc = pthread_attr_setstacksize(&attributes, kStackSize);
    if (rc == 0) rc = pthread_create(&thread_, &attributes, runRunnable, runnable);
    pthread_attr_destroy(&attributes);
  }
  if (rc != 0) {
    setLastErrorNumber(rc);
    return false;
  }
  started_ = true;
  return true;
}

bool UnixThreadSystemObject::join() {
  // A thread never started or already joined counts as success, so join() may be repeated.
  if (!started_) return true;
  int rc = pthread_join(thread_, nullptr);
  if (rc != 0) {
    setLastErrorNumber(rc);
    return false;
  }
  started_ = false;
  return true;
}

bool UnixThreadSystemObject::sleep(uint32_t seconds) {
  bool timedOut = false;
  uint64_t milliseconds = static_cast<uint64_t>(seconds) * 1000;
  // The product is made in 64 bits and then capped to fit the semaphore's argument: 2,147,483
  // seconds still fit, one more is cut to INT32_MAX milliseconds, nearly 25 days.
  if (milliseconds > INT32_MAX) milliseconds = INT32_MAX;
  return sleepSemaphore_->timedWait(static_cast<int32_t>(milliseconds), timedOut);
}

uint64_t UnixThreadSystemObject::getCurrentThreadId() {
  return static_cast<uint64_t>(pthread_self());
}
