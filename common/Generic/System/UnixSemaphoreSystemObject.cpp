// Counting semaphore over a condition variable. Timed waits count on the monotonic clock from
// the moment of the call, so a wait lasts at least as long as asked, whatever the wall clock does.
#include "common/Generic/System/UnixSemaphoreSystemObject.h"

#include <errno.h>
#include <time.h>

#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/SystemCallHelper.h"

namespace {

// Cancellation clean-up: a thread cancelled inside a condition wait holds the mutex again.
extern "C" void unlockOnCancel(void* mutex) {
  pthread_mutex_unlock(static_cast<pthread_mutex_t*>(mutex));
}

struct timespec deadlineAfter(int32_t milliseconds) {
  if (milliseconds < 0) milliseconds = 0;
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  now.tv_sec += milliseconds / 1000;
  // 2500 ms adds 2 s and 500,000,000 ns. With 700,000,000 ns already on the clock the sum is
  // 1,200,000,000, which becomes one more second and 200,000,000 ns, since a timespec must stay
  // below a full second of nanoseconds.
  now.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
  if (now.tv_nsec >= 1000000000L) {
    now.tv_sec += 1;
    now.tv_nsec -= 1000000000L;
  }
  return now;
}

}  // namespace

SemaphoreSystemObject* SemaphoreSystemObject::create() { return new UnixSemaphoreSystemObject(); }

UnixSemaphoreSystemObject::UnixSemaphoreSystemObject() {}

UnixSemaphoreSystemObject::~UnixSemaphoreSystemObject() {
  if (initialised_) destroy();
}

void UnixSemaphoreSystemObject::lockState() { SystemCallHelper::assertSucceeded(mutex_.lock()); }

void UnixSemaphoreSystemObject::unlockState() {
  SystemCallHelper::assertSucceeded(mutex_.unlock());
}

bool UnixSemaphoreSystemObject::init(const std::string& name, int32_t option) {
  if (!name.empty()) reportInternalError("UnixSemaphoreSystemObject", 116);
  if (option != 0) reportInternalError("UnixSemaphoreSystemObject", 117);
  if (initialised_) {
    destroy();
    mutex_.destroy();
  }
  bool ok = mutex_.init();
  if (!ok) {
    // The mutex object has its own error store, so its failure is copied to where the caller
    // looks.
    copyLastError(mutex_);
  } else {
    pthread_condattr_t attributes;
    pthread_condattr_init(&attributes);
    // This must be the clock that deadlineAfter() reads; the default is the wall clock, against
    // which those deadlines make no sense.
    pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC);
    int rc = pthread_cond_init(&condition_, &attributes);
    pthread_condattr_destroy(&attributes);
    if (rc != 0) {
      setLastErrorNumber(rc);
      ok = false;
    }
  }
  initialised_ = ok;
  count_ = 0;
  waiters_ = 0;
  released_ = false;
  return ok;
}

bool UnixSemaphoreSystemObject::destroy() {
  int rc = pthread_cond_destroy(&condition_);
  if (rc != 0) {
    setLastErrorNumber(rc);
    return false;
  }
  initialised_ = false;
  return true;
}

bool UnixSemaphoreSystemObject::signal() {
  lockState();
  // Signalling before counting works because the woken thread cannot look at count_ until the
  // mutex is released.
  int rc = pthread_cond_signal(&condition_);
  if (rc == 0)
    ++count_;
  else
    setLastErrorNumber(rc);
  unlockState();
  return rc == 0;
}

bool UnixSemaphoreSystemObject::broadcast() {
  lockState();
  int rc = pthread_cond_broadcast(&condition_);
  if (rc == 0) {
    released_ = true;
    // Gives one count to each thread now waiting. Later calls of wait() pass through released_,
    // which stays set until the next init().
    count_ = waiters_;
  } else {
    setLastErrorNumber(rc);
  }
  unlockState();
  return rc == 0;
}

bool UnixSemaphoreSystemObject::wait() {
  lockState();
  bool ok = true;
  if (released_) {
    // passes without touching the count
  } else if (count_ != 0) {
    --count_;
  } else {
    // A condition wait may return without a signal, or another thread may take the count first, so
    // only a positive count lets the caller through.
    for (;;) {
      ++waiters_;
      int rc;
      // push and pop are macros that open and close one block, so rc is declared outside it.
      // pop(0) drops the handler without running it, as the mutex is still needed.
      pthread_cleanup_push(unlockOnCancel, mutex_.getHandle());
      rc = pthread_cond_wait(&condition_, mutex_.getHandle());
      pthread_cleanup_pop(0);
      --waiters_;
      if (rc != 0) {
        setLastErrorNumber(rc);
        ok = false;
        break;
      }
      if (count_ > 0) {
        --count_;
        break;
      }
    }
  }
  unlockState();
  return ok;
}

bool UnixSemaphoreSystemObject::timedWait(int32_t milliseconds, bool& timedOut) {
  timedOut = false;
  bool ok = true;
  // Taken before the lock, so time spent getting the mutex counts too. Being absolute, it stays
  // right when the loop waits again.
  const struct timespec deadline = deadlineAfter(milliseconds);
  lockState();
  if (count_ != 0) {
    --count_;
  } else {
    int rc = 0;
    for (;;) {
      ++waiters_;
      pthread_cleanup_push(unlockOnCancel, mutex_.getHandle());
      rc = pthread_cond_timedwait(&condition_, mutex_.getHandle(), &deadline);
      pthread_cleanup_pop(0);
      --waiters_;
      // A wakeup with no count goes round again, and a timeout leaves count_ alone.
      if (count_ != 0 && rc == 0) {
        --count_;
        break;
      }
      if (rc != 0) break;
    }
    if (rc == ETIMEDOUT) {
      // Running out of time is no failure: the result stays true and timedOut tells the cases
      // apart.
      timedOut = true;
    } else if (rc != 0) {
      setLastErrorNumber(rc);
      ok = false;
    }
  }
  unlockState();
  return ok;
}

bool UnixSemaphoreSystemObject::reset() {
  lockState();
  if (released_) {
    unlockState();
    reportInternalError("UnixSemaphoreSystemObject", 432);
  }
  waiters_ = 0;
  count_ = 0;
  unlockState();
  return true;
}
