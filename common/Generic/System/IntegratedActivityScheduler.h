// The scheduler of one engine invocation: activities are routed to one of two pools by kind.
#pragma once

#include <stdint.h>

#include "common/Generic/System/ActivityScheduler.h"

class ActivitySequencer;
class RunnableInterface;
class SystemThreadPool;

class IntegratedActivityScheduler : public ActivityScheduler {
 public:
  // A scheduler that owns both pools: kind 1 runs on the first, every other kind on the second.
  static IntegratedActivityScheduler* create(SystemThreadPool* firstPool,
                                             SystemThreadPool* secondPool);

  // Schedules the runnable on the pool of its kind.
  virtual ActivityID* schedule(RunnableInterface* runnable, int32_t kind) = 0;

  // Schedules the runnable through the sequencer, to run on the pool of its kind after every
  // activity scheduled on that sequencer before it.
  virtual ActivityID* scheduleInSequence(RunnableInterface* runnable, int32_t kind,
                                         ActivitySequencer* sequencer) = 0;
};
