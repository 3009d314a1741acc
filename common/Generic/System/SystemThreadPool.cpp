// The thread pool. The mutex guards only bookkeeping: no runnable runs and no thread waits or is
// joined while it is held.
#include "common/Generic/System/SystemThreadPool.h"

#include "common/Generic/System/MutexSystemObject.h"
#include "common/Generic/System/RunnableInterface.h"
#include "common/Generic/System/SemaphoreSystemObject.h"
#include "common/Generic/System/ThreadSystemObject.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/SystemCallHelper.h"

// One worker thread of a pool: takes activities until the pool stops.
class WorkerThread : public RunnableInterface {
 public:
  explicit WorkerThread(SystemThreadPool* pool) : thread_(ThreadSystemObject::create()), pool_(pool) {}
  // Deletes the thread object without joining it.
  ~WorkerThread() override { delete thread_; }

  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  bool start() { return thread_->start(this); }
  bool join() { return thread_->join(); }

  void run() override {
    for (;;) {
      SystemThreadPool::ThreadPoolActivityID* handle = pool_->takeNextActivity();
      // Null means the pool is stopping and the queue was found empty, so the thread ends.
      if (handle == nullptr) return;
      handle->getRunnable()->run();
      // The handle must not be touched after this call: if its caller has released it, it may be
      // reused at once.
      pool_->activityFinished(handle);
    }
  }

 private:
  ThreadSystemObject* thread_;  // owned
  SystemThreadPool* pool_;      // not owned
};

namespace {
const int kInitialHandles = 3;
}

SystemThreadPool* SystemThreadPool::create(uint32_t maximumWorkers) {
  return new SystemThreadPool(maximumWorkers);
}

SystemThreadPool::SystemThreadPool(uint32_t maximumWorkers)
    : maximumWorkers_(maximumWorkers),
      mutex_(MutexSystemObject::create(false)),
      workSemaphore_(SemaphoreSystemObject::create()) {
  makeInitialHandles<ThreadPoolActivityID>(freeHandles_, allHandles_, kInitialHandles);
  SystemCallHelper::assertSucceeded(mutex_->init());
  SystemCallHelper::assertSucceeded(workSemaphore_->init("", 0));
}

SystemThreadPool::~SystemThreadPool() {
  lock();
  bool closed = closed_;
  unlock();
  if (!closed) shutdown();
  // The workers have been joined by now, which matters because deleting one does not join its
  // thread.
  for (WorkerThread* worker : workers_) delete worker;
  for (SemaphoreSystemObject* semaphore : freeWaitSemaphores_) delete semaphore;
  for (auto& entry : waiters_) delete entry.second;
  delete workSemaphore_;
  delete mutex_;
  for (ThreadPoolActivityID* handle : allHandles_) delete handle;
}

void SystemThreadPool::lock() { SystemCallHelper::assertSucceeded(mutex_->lock()); }

void SystemThreadPool::unlock() { SystemCallHelper::assertSucceeded(mutex_->unlock()); }

// Workers are started on demand, up to the maximum. On a closed pool the caller still gets a
// handle, but the runnable is never run.
ActivityID* SystemThreadPool::schedule(RunnableInterface* runnable) {
  lock();
  ThreadPoolActivityID* handle =
      takeRecycledHandle<ThreadPoolActivityID>(freeHandles_, allHandles_);
  handle->runnable = runnable;
  bool runHere = false;
  if (!closed_) {
    // An idle worker that an earlier activity has already signalled is not free: start one
    // more unless more workers wait than activities are queued.
    bool freeWorker = static_cast<size_t>(idleWorkers_) > pending_.size();
    // With 1 idle worker and 1 queued activity that worker is already spoken for, so another is
    // started; with 2 idle and 1 queued none is needed.
    bool started = !freeWorker && startWorker();
    if (started || !workers_.empty()) {
      // Queued and signalled under one lock: a woken worker must take the mutex before it looks,
      // and one that found the queue empty would end.
      pending_.push_back(handle);
      SystemCallHelper::assertSucceeded(workSemaphore_->signal());
    } else {
      // There is no worker at all, because the maximum is 0 or the thread could not be started, so
      // the calling thread does the work itself after unlocking.
      runHere = true;
      handle->running = true;
    }
  }
  unlock();
  if (runHere) {
    runnable->run();
    activityFinished(handle);
  }
  return handle;
}

bool SystemThreadPool::hasWaitingActivities() {
  lock();
  const bool waiting = !pending_.empty();
  unlock();
  return waiting;
}

// Called with the mutex held. The new thread therefore cannot count itself idle until the caller
// unlocks.
bool SystemThreadPool::startWorker() {
  if (closed_ || workers_.size() >= maximumWorkers_) return false;
  WorkerThread* worker = new WorkerThread(this);
  if (!worker->start()) {
    delete worker;
    return false;
  }
  // Listed only once started, because stopWorkers joins each listed worker.
  workers_.push_back(worker);
  return true;
}

SystemThreadPool::ThreadPoolActivityID* SystemThreadPool::takeNextActivity() {
  lock();
  // Counted idle before waiting and until an activity is taken, so a signalled worker that has not
  // yet woken still counts; schedule allows for this by comparing with the queue length.
  ++idleWorkers_;
  unlock();
  SystemCallHelper::assertSucceeded(workSemaphore_->wait());
  lock();
  ThreadPoolActivityID* handle = nullptr;
  // Each queued activity brings one signal, so an empty queue here means that the pool was aborted
  // or the semaphore released for good.
  if (!pending_.empty()) {
    handle = pending_.front();
    pending_.pop_front();
    handle->running = true;
    --idleWorkers_;
  }
  unlock();
  return handle;
}

void SystemThreadPool::activityFinished(ThreadPoolActivityID* handle) {
  lock();
  handle->running = false;
  handle->finished = true;
  // Done under the same lock as setting finished, so waitFor either sees the flag or has already
  // registered its semaphore.
  wakeWaiter(handle);
  // A handle is recycled once it is both released and finished; whichever comes second, here or in
  // release, puts it on the free list.
  if (handle->released) freeHandles_.push_back(handle);
  unlock();
}

// The caller holds the mutex. The semaphore gets a signal, not a broadcast, which would release it
// for good and make it unusable for later waits.
void SystemThreadPool::wakeWaiter(ThreadPoolActivityID* handle) {
  auto entry = waiters_.find(handle);
  if (entry == waiters_.end()) return;
  SemaphoreSystemObject* semaphore = entry->second;
  waiters_.erase(entry);
  SystemCallHelper::assertSucceeded(semaphore->signal());
}

bool SystemThreadPool::isFinished(ActivityID* id) {
  ThreadPoolActivityID* handle = static_cast<ThreadPoolActivityID*>(id);
  lock();
  if (handle->released) {
    unlock();
    reportInternalError("SystemThreadPool", 563);
  }
  // An activity dropped by abort stays unfinished, so polling for true would never end.
  bool finished = handle->finished;
  unlock();
  return finished;
}

void SystemThreadPool::waitFor(ActivityID* id) {
  ThreadPoolActivityID* handle = static_cast<ThreadPoolActivityID*>(id);
  lock();
  if (handle->released) {
    unlock();
    reportInternalError("SystemThreadPool", 463);
  }
  SemaphoreSystemObject* semaphore = nullptr;
  // Once the pool is closed, an activity that is neither finished nor running will never run, so
  // waiting for it would block forever.
  if (!handle->finished && (!closed_ || handle->running)) {
    // The map holds one semaphore for each handle, so a second thread waiting for the same handle
    // stops the process.
    if (waiters_.count(handle) != 0) {
      unlock();
      reportInternalError("SystemThreadPool", 506);
    }
    if (!freeWaitSemaphores_.empty()) {
      semaphore = freeWaitSemaphores_.front();
      freeWaitSemaphores_.pop_front();
      SystemCallHelper::assertSucceeded(semaphore->reset());
    } else {
      semaphore = SemaphoreSystemObject::create();
      SystemCallHelper::assertSucceeded(semaphore->init("", 0));
    }
    waiters_[handle] = semaphore;
  }
  unlock();
  if (semaphore == nullptr) return;
  // A signal sent between the unlock and this wait is kept by the semaphore, so the wake-up is not
  // lost.
  SystemCallHelper::assertSucceeded(semaphore->wait());
  lock();
  // Only the waiter returns the semaphore, after its wait has ended, so no other thread can reset
  // it too early.
  freeWaitSemaphores_.push_back(semaphore);
  unlock();
}

void SystemThreadPool::release(ActivityID* id) {
  ThreadPoolActivityID* handle = static_cast<ThreadPoolActivityID*>(id);
  lock();
  // Releasing does not cancel: a queued or running activity still completes, and the handle is
  // recycled afterwards.
  handle->released = true;
  if (handle->finished) freeHandles_.push_back(handle);
  unlock();
}

void SystemThreadPool::abort() {
  lock();
  // Closed before the queue is emptied, so nothing can be queued afterwards. Waiters of dropped
  // activities wake with finished still false, while running activities complete and are joined.
  closed_ = true;
  while (!pending_.empty()) {
    ThreadPoolActivityID* handle = pending_.front();
    pending_.pop_front();
    wakeWaiter(handle);
  }
  unlock();
  stopWorkers();
}

void SystemThreadPool::shutdown() {
  // Unlike abort, closes only after the workers have ended, so activities still running can
  // schedule and wait during the drain.
  stopWorkers();
  lock();
  closed_ = true;
  unlock();
}

void SystemThreadPool::stopWorkers() {
  // Released for good: every worker finds the queue by itself and ends once it is empty.
  SystemCallHelper::assertSucceeded(workSemaphore_->broadcast());
  // By index under the lock: an activity still running may start one more worker meanwhile.
  for (size_t i = 0;; ++i) {
    // The list only grows, so indexes stay valid: with 2 workers, a third started while the second
    // is being joined is found at index 2.
    lock();
    WorkerThread* worker = i < workers_.size() ? workers_[i] : nullptr;
    unlock();
    if (worker == nullptr) break;
    // Joined without the mutex, which the worker needs to finish its activity. An activity running
    // on a worker must not get here, as it would wait for its own thread.
    SystemCallHelper::assertSucceeded(worker->join());
  }
}
