// The activity sequencer. Lock order: sequencer, then pool. Pool activities are scheduled
// without the sequencer's mutex, because a pool that cannot start a worker runs the sequencer
// on the scheduling thread before its schedule returns.
#include "common/Generic/System/ActivitySequencerImp.h"

#include "common/Generic/System/MutexSystemObject.h"
#include "common/Generic/System/SemaphoreSystemObject.h"
#include "common/Generic/System/ThreadPool.h"
#include "common/Generic/Utilities/SystemCallHelper.h"

namespace {
const int kInitialHandles = 3;
}

ActivitySequencer* ActivitySequencer::create() { return new ActivitySequencerImp(); }

ActivitySequencerImp::ActivitySequencerImp()
    : mutex_(MutexSystemObject::create(false)), dispatchSemaphore_(SemaphoreSystemObject::create()) {
  makeInitialHandles<SequencerActivityID>(freeHandles_, allHandles_, kInitialHandles);
  SystemCallHelper::assertSucceeded(mutex_->init());
  SystemCallHelper::assertSucceeded(dispatchSemaphore_->init("", 0));
}

ActivitySequencerImp::~ActivitySequencerImp() {
  shutdown();
  // Passes only once the last pool activity has left its final locked section.
  lock();
  unlock();
  delete dispatchSemaphore_;
  delete mutex_;
  for (SequencerActivityID* handle : allHandles_) delete handle;
}

void ActivitySequencerImp::lock() { SystemCallHelper::assertSucceeded(mutex_->lock()); }

void ActivitySequencerImp::unlock() { SystemCallHelper::assertSucceeded(mutex_->unlock()); }

ActivityID* ActivitySequencerImp::schedule(RunnableInterface* runnable, ThreadPool* pool) {
  lock();
  bool wasIdle = queue_.empty();
  SequencerActivityID* handle =
      takeRecycledHandle<SequencerActivityID>(freeHandles_, allHandles_);
  handle->runnable = runnable;
  handle->underlyingScheduler = pool;
  queue_.push_back(handle);
  if (wasIdle) beginDispatch(handle);
  unlock();
  if (wasIdle) dispatch(handle, pool);
  return handle;
}

void ActivitySequencerImp::beginDispatch(SequencerActivityID* handle) {
  handle->dispatching = true;
  ++handle->pins;
  ++dispatchesInFlight_;
}

void ActivitySequencerImp::dispatch(SequencerActivityID* handle, ThreadPool* pool) {
  ActivityID* poolHandle = pool->schedule(this);
  lock();
  handle->underlyingHandle = poolHandle;
  handle->dispatching = false;
  --dispatchesInFlight_;
  wakeWaiter();
  unpin(handle);
  unlock();
}

void ActivitySequencerImp::wakeWaiter() {
  for (; dispatchWaiters_ > 0; --dispatchWaiters_) {
    SystemCallHelper::assertSucceeded(dispatchSemaphore_->signal());
  }
}

void ActivitySequencerImp::run() {
  lock();
  if (queue_.empty()) {
    unlock();
    return;
  }
  SequencerActivityID* handle = queue_.front();
  for (;;) {
    RunnableInterface* work = handle->runnable;
    ThreadPool* pool = handle->underlyingScheduler;
    unlock();

    work->run();

    lock();
    handle->finished = true;
    if (handle->released) recycle(handle);
    SequencerActivityID* next = nullptr;
    // After an abort the queue no longer holds this activity; then nothing is passed on.
    if (!queue_.empty() && queue_.front() == handle) {
      queue_.pop_front();
      if (!queue_.empty()) next = queue_.front();
    }
    wakeWaiter();
    if (next == nullptr) {
      unlock();
      return;
    }
    ThreadPool* nextPool = next->underlyingScheduler;
    if (nextPool == pool && !pool->hasWaitingActivities()) {
      next->chained = true;
      handle = next;
      continue;
    }
    beginDispatch(next);
    unlock();
    dispatch(next, nextPool);
    return;
  }
}

void ActivitySequencerImp::recycle(SequencerActivityID* handle) {
  handle->released = true;
  if (handle->pins > 0) {
    handle->recycleWhenUnpinned = true;
    return;
  }
  returnToFree(handle);
}

void ActivitySequencerImp::returnToFree(SequencerActivityID* handle) {
  if (handle->underlyingHandle != nullptr) handle->underlyingScheduler->release(handle->underlyingHandle);
  handle->underlyingHandle = nullptr;
  freeHandles_.push_back(handle);
}

void ActivitySequencerImp::unpin(SequencerActivityID* handle) {
  if (--handle->pins == 0 && handle->recycleWhenUnpinned) {
    handle->recycleWhenUnpinned = false;
    returnToFree(handle);
  }
}

void ActivitySequencerImp::release(ActivityID* id) {
  SequencerActivityID* handle = static_cast<SequencerActivityID*>(id);
  lock();
  if (handle->finished)
    recycle(handle);
  else
    handle->released = true;  // the pool activity recycles it when it has run
  unlock();
}

bool ActivitySequencerImp::isFinished(ActivityID* id) {
  SequencerActivityID* handle = static_cast<SequencerActivityID*>(id);
  lock();
  bool finished = handle->finished;
  unlock();
  return finished;
}

void ActivitySequencerImp::waitForFront() {
  lock();
  // A pool activity being scheduled has no pool handle yet: wait until it has one. A chained
  // activity has none at all: wait until it has run (or an abort dropped it).
  while ((dispatchesInFlight_ > 0 && (queue_.empty() || queue_.front()->dispatching)) ||
         (!queue_.empty() && queue_.front()->chained)) {
    ++dispatchWaiters_;
    unlock();
    SystemCallHelper::assertSucceeded(dispatchSemaphore_->wait());
    lock();
  }
  if (queue_.empty()) {
    unlock();
    return;
  }
  SequencerActivityID* front = queue_.front();
  ThreadPool* pool = front->underlyingScheduler;
  ActivityID* poolHandle = front->underlyingHandle;
  ++front->pins;
  unlock();

  if (poolHandle != nullptr) pool->waitFor(poolHandle);

  lock();
  // Its pool activity ended without running it (the pool was closed): drop it.
  if (!front->finished && !queue_.empty() && queue_.front() == front) queue_.pop_front();
  unpin(front);
  unlock();
}

void ActivitySequencerImp::waitFor(ActivityID* id) {
  SequencerActivityID* handle = static_cast<SequencerActivityID*>(id);
  for (;;) {
    lock();
    bool finished = handle->finished;
    bool idle = isIdle();
    unlock();
    if (finished) return;
    waitForFront();
    if (idle) return;
  }
}

void ActivitySequencerImp::waitForAll() {
  for (;;) {
    waitForFront();
    lock();
    bool idle = isIdle();
    unlock();
    if (idle) return;
  }
}

void ActivitySequencerImp::shutdown() { waitForAll(); }

void ActivitySequencerImp::abort() {
  lock();
  queue_.clear();
  unlock();
}
