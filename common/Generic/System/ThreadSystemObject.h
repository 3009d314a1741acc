// A joinable thread that runs one runnable; it can also sleep and name the calling thread.
#pragma once

#include <stdint.h>

#include "common/Generic/System/SystemObject.h"

class RunnableInterface;

class ThreadSystemObject : public virtual SystemObject {
 public:
  // A new, not yet started thread object.
  static ThreadSystemObject* create();

  // Starts a thread (1 MiB stack) that runs runnable->run(); not again before join.
  virtual bool start(RunnableInterface* runnable) = 0;

  // Waits for the started thread to end; true at once when not started.
  virtual bool join() = 0;

  // Sleeps the calling thread for the given seconds.
  virtual bool sleep(uint32_t seconds) = 0;

  // The identifier of the calling thread.
  virtual uint64_t getCurrentThreadId() = 0;
};
