// A scheduler that runs activities on a set of worker threads.
#pragma once

#include "common/Generic/System/ActivityScheduler.h"

class RunnableInterface;

class ThreadPool : public ActivityScheduler {
 public:
  // Schedules the runnable; returns its handle at once.
  virtual ActivityID* schedule(RunnableInterface* runnable) = 0;
  // Whether an activity scheduled earlier still waits for a worker (a pool that cannot tell
  // answers true).
  virtual bool hasWaitingActivities() { return true; }
};
