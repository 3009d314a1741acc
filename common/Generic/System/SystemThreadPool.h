// The thread pool: runs activities on worker threads started on demand up to a fixed maximum,
// or on the scheduling thread when no worker can exist (maximum 0). Handles and waiting
// semaphores are recycled, so a busy pool allocates nothing in the steady state.
#pragma once

#include <stdint.h>

#include <deque>
#include <map>
#include <vector>

#include "common/Generic/System/ActivityIDSchedulerPrivateImp.h"
#include "common/Generic/System/ThreadPool.h"

class MutexSystemObject;
class SemaphoreSystemObject;
class WorkerThread;

class SystemThreadPool : public ThreadPool {
 public:
  // The pool's handle record; running is set while a worker runs the activity.
  class ThreadPoolActivityID : public ActivityIDSchedulerPrivateImp<SystemThreadPool, ActivityScheduler> {
   public:
    void reset() override {
      ActivityIDSchedulerPrivateImp::reset();
      running = false;
    }
    bool running = false;
  };

  // A new pool that will start at most maximumWorkers threads; the caller owns it.
  static SystemThreadPool* create(uint32_t maximumWorkers);

  explicit SystemThreadPool(uint32_t maximumWorkers);
  // Deletes workers, semaphores and every handle; shuts the pool down first if nobody did.
  ~SystemThreadPool() override;

  SystemThreadPool(const SystemThreadPool&) = delete;
  SystemThreadPool& operator=(const SystemThreadPool&) = delete;

  bool isFinished(ActivityID* id) override;
  void waitFor(ActivityID* id) override;
  void release(ActivityID* id) override;
  void abort() override;
  void shutdown() override;
  ActivityID* schedule(RunnableInterface* runnable) override;
  bool hasWaitingActivities() override;

  // Worker side: the next activity to run, waiting for one; null when the pool stops.
  ThreadPoolActivityID* takeNextActivity();
  // Worker side: marks the activity finished, wakes its waiter, recycles a released handle.
  void activityFinished(ThreadPoolActivityID* handle);

 private:
  bool startWorker();                             // mutex held
  void wakeWaiter(ThreadPoolActivityID* handle);  // mutex held
  void stopWorkers();                             // mutex not held
  void lock();
  void unlock();

  // Guarded by mutex_.
  std::deque<ThreadPoolActivityID*> pending_;        // waiting for a worker, first in first out
  std::deque<ThreadPoolActivityID*> freeHandles_;    // ready to be given out again
  std::vector<ThreadPoolActivityID*> allHandles_;    // every handle made; owned
  bool closed_ = false;                              // set by abort and shutdown
  uint32_t maximumWorkers_;
  int32_t idleWorkers_ = 0;                          // announced waiting, nothing taken yet
  std::deque<SemaphoreSystemObject*> freeWaitSemaphores_;               // owned
  std::map<ThreadPoolActivityID*, SemaphoreSystemObject*> waiters_;     // one waiter per handle
  std::vector<WorkerThread*> workers_;               // in start order; owned

  MutexSystemObject* mutex_;             // owned
  SemaphoreSystemObject* workSemaphore_; // owned; one signal per queued activity
};
