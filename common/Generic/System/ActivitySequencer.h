// A scheduler that runs its activities strictly one after another, each on a pool of its own.
#pragma once

#include "common/Generic/System/ActivityScheduler.h"

class RunnableInterface;
class ThreadPool;

class ActivitySequencer : public ActivityScheduler {
 public:
  // A new, idle sequencer.
  static ActivitySequencer* create();

  // Queues the runnable to run on pool once every earlier activity of this sequencer has run.
  virtual ActivityID* schedule(RunnableInterface* runnable, ThreadPool* pool) = 0;

  // Returns when every queued activity has run (or been dropped).
  virtual void waitForAll() = 0;
};
