// Counting semaphore with a waiter count and a released state, as a system object.
#pragma once

#include <stdint.h>

#include <string>

#include "common/Generic/System/SystemObject.h"

class SemaphoreSystemObject : public virtual SystemObject {
 public:
  // A new, uninitialised semaphore; users call init("", 0) next.
  static SemaphoreSystemObject* create();

  // Destroys the condition variable.
  virtual bool destroy() = 0;

  // Initialises the unnamed private form (name empty, option 0; anything else stops the
  // process). Count 0, no waiters, not released.
  virtual bool init(const std::string& name, int32_t option) = 0;

  // Adds one pending signal and wakes one waiter; a signal with no waiter is kept.
  virtual bool signal() = 0;

  // Wakes every current waiter with one signal each and releases the semaphore for good: every
  // later wait passes at once (timed waits excepted).
  virtual bool broadcast() = 0;

  // Takes one signal, waiting for it when none is pending; passes at once once released.
  virtual bool wait() = 0;

  // Takes one signal, waiting at most milliseconds for it (measured on a monotonic clock).
  // An expired wait is a success with timedOut set.
  virtual bool timedWait(int32_t milliseconds, bool& timedOut) = 0;

  // Returns an unused, unreleased semaphore to count 0; a released one stops the process.
  virtual bool reset() = 0;
};
