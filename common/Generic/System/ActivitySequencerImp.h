// The activity sequencer: runs its activities one after another in schedule order, each on the
// pool named with it. It holds no thread: it schedules itself on the pool of the activity that is
// next, and that pool activity runs it and passes on to the next. A next activity of the same
// pool runs on in the same pool activity (chained: no wake-up of another worker, its caches
// warm) as long as no other activity of the pool waits for a worker; one of another pool, or
// one behind waiting work, is scheduled as a pool activity of its own.
#pragma once

#include <deque>
#include <vector>

#include "common/Generic/System/ActivityIDSchedulerPrivateImp.h"
#include "common/Generic/System/ActivitySequencer.h"
#include "common/Generic/System/RunnableInterface.h"

class MutexSystemObject;
class SemaphoreSystemObject;

class ActivitySequencerImp : public ActivitySequencer, public RunnableInterface {
 public:
  // The sequencer's handle record: the underlying scheduler is the activity's pool, the
  // underlying handle the pool's handle of the pool activity that runs it.
  class SequencerActivityID : public ActivityIDSchedulerPrivateImp<ActivitySequencerImp, ThreadPool> {
   public:
    void reset() override {
      ActivityIDSchedulerPrivateImp::reset();
      dispatching = false;
      pins = 0;
      recycleWhenUnpinned = false;
      chained = false;
    }
    // Its pool activity is being scheduled outside the sequencer's mutex; the pool handle is
    // not known yet.
    bool dispatching = false;
    // Uses of the pool handle in progress outside the mutex (a dispatch, a wait); while any is,
    // recycling waits, so that the pool handle is released exactly once and never under a user.
    int pins = 0;
    bool recycleWhenUnpinned = false;
    // Run by the pool activity of an earlier one: it has no pool handle of its own; a waiter
    // waits for the sequencer's signal that it ended.
    bool chained = false;
  };

  ActivitySequencerImp();
  // Runs every queued activity (shutdown), then deletes the handles.
  ~ActivitySequencerImp() override;

  ActivitySequencerImp(const ActivitySequencerImp&) = delete;
  ActivitySequencerImp& operator=(const ActivitySequencerImp&) = delete;

  bool isFinished(ActivityID* id) override;
  void waitFor(ActivityID* id) override;
  void release(ActivityID* id) override;
  void abort() override;
  void shutdown() override;
  ActivityID* schedule(RunnableInterface* runnable, ThreadPool* pool) override;
  void waitForAll() override;

  // The pool activity: runs the first queued activity and passes on to the next.
  void run() override;

  // Returns a finished, released handle to the free queue and its pool handle to its pool.
  void recycle(SequencerActivityID* handle);  // mutex held
  // Waits until the first queued activity has run or its pool has dropped it.
  void waitForFront();

  // No activity queued and no pool activity being scheduled.
  bool isIdle() const { return queue_.empty() && dispatchesInFlight_ == 0; }  // mutex held

 private:
  void beginDispatch(SequencerActivityID* handle);   // mutex held
  void dispatch(SequencerActivityID* handle, ThreadPool* pool);  // mutex not held
  void unpin(SequencerActivityID* handle);           // mutex held
  void wakeWaiter();                                 // mutex held
  void returnToFree(SequencerActivityID* handle);    // mutex held
  void lock();
  void unlock();

  // Guarded by mutex_.
  std::deque<SequencerActivityID*> queue_;        // not yet done, in schedule order
  std::deque<SequencerActivityID*> freeHandles_;  // ready to be given out again
  std::vector<SequencerActivityID*> allHandles_;  // every handle made; owned
  int dispatchesInFlight_ = 0;     // pool activities being scheduled outside the mutex
  // Threads waiting for a dispatch or a chained activity to end; each gets one signal.
  int dispatchWaiters_ = 0;

  MutexSystemObject* mutex_;                  // owned
  SemaphoreSystemObject* dispatchSemaphore_;  // owned; wakes the dispatch waiters

};
