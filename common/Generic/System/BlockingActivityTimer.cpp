// The blocking-activity timer: one timed semaphore wait on its own thread.
#include "common/Generic/System/BlockingActivityTimer.h"

#include "common/Generic/System/SemaphoreSystemObject.h"

BlockingActivityTimer::BlockingActivityTimer(int32_t timeoutMilliseconds)
    : timeoutMilliseconds_(timeoutMilliseconds), semaphore_(SemaphoreSystemObject::create()) {
  // The count starts at zero, so run blocks until cancel adds one; a cancel made earlier stays
  // counted and ends the wait at once.
  semaphore_->init("", 0);
}

BlockingActivityTimer::~BlockingActivityTimer() { delete semaphore_; }

void BlockingActivityTimer::run() {
  bool timedOut = false;
  semaphore_->timedWait(timeoutMilliseconds_, timedOut);
  // A wait ended by cancel leaves onTimeout uncalled.
  if (timedOut) onTimeout();
}

bool BlockingActivityTimer::cancel() { return semaphore_->signal(); }
