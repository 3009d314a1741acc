// The integrated scheduler: owns two pools, routes kind 1 to the first and every other kind to
// the second, directly or through a sequencer. Its handles only forward to the pool's or the
// sequencer's handle.
#pragma once

#include <deque>
#include <list>
#include <vector>

#include "common/Generic/System/ActivityIDSchedulerPrivateImp.h"
#include "common/Generic/System/IntegratedActivityScheduler.h"

class MutexSystemObject;

class IntegratedActivitySchedulerImp : public IntegratedActivityScheduler {
 public:
  // Uses finished, released, the underlying scheduler and handle; the runnable stays unset.
  class IntegratedActivityID
      : public ActivityIDSchedulerPrivateImp<IntegratedActivitySchedulerImp, ActivityScheduler> {};

  // Takes ownership of both pools.
  IntegratedActivitySchedulerImp(SystemThreadPool* firstPool, SystemThreadPool* secondPool);
  // Shuts both pools down (their queues drain), then deletes them and every handle.
  ~IntegratedActivitySchedulerImp() override;

  IntegratedActivitySchedulerImp(const IntegratedActivitySchedulerImp&) = delete;
  IntegratedActivitySchedulerImp& operator=(const IntegratedActivitySchedulerImp&) = delete;

  bool isFinished(ActivityID* id) override;
  void waitFor(ActivityID* id) override;
  void release(ActivityID* id) override;
  void abort() override;
  void shutdown() override;
  ActivityID* schedule(RunnableInterface* runnable, int32_t kind) override;
  ActivityID* scheduleInSequence(RunnableInterface* runnable, int32_t kind,
                                 ActivitySequencer* sequencer) override;

 private:
  SystemThreadPool* poolOfKind(int32_t kind) const;
  ActivityID* handOut(ActivityScheduler* underlying, ActivityID* underlyingHandle);
  void lock();
  void unlock();

  // Guarded by mutex_, as are the handles' fields.
  std::list<IntegratedActivityID*> liveHandles_;    // given out, not yet released
  std::deque<IntegratedActivityID*> freeHandles_;   // ready to be given out again
  std::vector<IntegratedActivityID*> allHandles_;   // every handle made; owned

  SystemThreadPool* firstPool_;   // owned; kind 1
  SystemThreadPool* secondPool_;  // owned; every other kind
  MutexSystemObject* mutex_;      // owned
};
