// The operations every scheduler offers for the handles it has given out.
//
// A handle is released exactly once by its holder, whether or not it waited; after release the
// holder does not use it again. At most one thread waits for a handle at a time. Runnables are
// never owned by a scheduler.
#pragma once

class ActivityID;

class ActivityScheduler {
 public:
  virtual ~ActivityScheduler() = default;

  // Whether the activity of the handle has completed; never blocks.
  virtual bool isFinished(ActivityID* id) = 0;

  // Blocks until the activity has completed or will never run (after an abort).
  virtual void waitFor(ActivityID* id) = 0;

  // Gives the handle back; the activity still runs to its end when it has not yet.
  virtual void release(ActivityID* id) = 0;

  // Drops the activities that have not started and wakes their waiters; running ones complete.
  virtual void abort() = 0;

  // Lets every queued activity run to its end and stops the scheduler's threads.
  virtual void shutdown() = 0;
};
