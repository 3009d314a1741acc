// Bounds an operation that may block too long: started on a thread of its own just before the
// operation, it calls onTimeout on that thread unless cancelled within the time-out.
#pragma once

#include <stdint.h>

#include "common/Generic/System/RunnableInterface.h"

class SemaphoreSystemObject;

class BlockingActivityTimer : public RunnableInterface {
 public:
  explicit BlockingActivityTimer(int32_t timeoutMilliseconds);
  ~BlockingActivityTimer() override;

  BlockingActivityTimer(const BlockingActivityTimer&) = delete;
  BlockingActivityTimer& operator=(const BlockingActivityTimer&) = delete;

  // Waits up to the time-out for a cancel; calls onTimeout when none came. Runs once.
  void run() override;

  // Ends the wait (also before it has begun); false when the signal fails. Derived classes may
  // extend it and call this version first.
  virtual bool cancel();

  // Runs on the timer's thread when the time-out expired first, concurrently with the owner.
  virtual void onTimeout() = 0;

 private:
  int32_t timeoutMilliseconds_;
  SemaphoreSystemObject* semaphore_;  // owned; signalled by cancel
};
