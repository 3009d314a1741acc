// The integrated scheduler. Lock order: this scheduler, then a sequencer, then a pool; waiting,
// scheduling, abort and shutdown of the pools run without this scheduler's mutex.
#include "common/Generic/System/IntegratedActivitySchedulerImp.h"

#include <algorithm>

#include "common/Generic/System/ActivitySequencer.h"
#include "common/Generic/System/MutexSystemObject.h"
#include "common/Generic/System/SystemThreadPool.h"
#include "common/Generic/Utilities/SystemCallHelper.h"

namespace {
const int kInitialSchedulerHandles = 3;
}

// Neither pool may be null or deleted elsewhere, since the new scheduler uses both unchecked and
// deletes them.
IntegratedActivityScheduler* IntegratedActivityScheduler::create(SystemThreadPool* firstPool,
                                                                 SystemThreadPool* secondPool) {
  return new IntegratedActivitySchedulerImp(firstPool, secondPool);
}

IntegratedActivitySchedulerImp::IntegratedActivitySchedulerImp(SystemThreadPool* firstPool,
                                                               SystemThreadPool* secondPool)
    : firstPool_(firstPool), secondPool_(secondPool), mutex_(MutexSystemObject::create(false)) {
  makeInitialHandles<IntegratedActivityID>(freeHandles_, allHandles_, kInitialSchedulerHandles);
  SystemCallHelper::assertSucceeded(mutex_->init());
}

// Shutdown comes first because it joins the workers, whose activities may still call this
// scheduler and need its mutex and handles. It also closes both pools, so their destructors do not
// shut them down a second time.
IntegratedActivitySchedulerImp::~IntegratedActivitySchedulerImp() {
  shutdown();
  delete firstPool_;
  delete secondPool_;
  delete mutex_;
  for (IntegratedActivityID* handle : allHandles_) delete handle;
}

void IntegratedActivitySchedulerImp::lock() { SystemCallHelper::assertSucceeded(mutex_->lock()); }

void IntegratedActivitySchedulerImp::unlock() {
  SystemCallHelper::assertSucceeded(mutex_->unlock());
}

// Kinds are not checked: 0, 2 and -1 all lead to the second pool.
SystemThreadPool* IntegratedActivitySchedulerImp::poolOfKind(int32_t kind) const {
  return kind == 1 ? firstPool_ : secondPool_;
}

// Takes the mutex itself, so callers must not hold it. The activity may already be running or
// finished by now; nothing is lost, because its state is read from the underlying handle on
// demand.
ActivityID* IntegratedActivitySchedulerImp::handOut(ActivityScheduler* underlying,
                                                    ActivityID* underlyingHandle) {
  lock();
  IntegratedActivityID* handle =
      takeRecycledHandle<IntegratedActivityID>(freeHandles_, allHandles_);
  handle->underlyingScheduler = underlying;
  handle->underlyingHandle = underlyingHandle;
  liveHandles_.push_back(handle);
  unlock();
  return handle;
}

ActivityID* IntegratedActivitySchedulerImp::schedule(RunnableInterface* runnable, int32_t kind) {
  SystemThreadPool* pool = poolOfKind(kind);
  // Without the mutex: the pool may run the activity on this thread before it returns.
  ActivityID* poolHandle = pool->schedule(runnable);
  return handOut(pool, poolHandle);
}

ActivityID* IntegratedActivitySchedulerImp::scheduleInSequence(RunnableInterface* runnable,
                                                               int32_t kind,
                                                               ActivitySequencer* sequencer) {
  // The sequencer, not the pool, becomes the underlying scheduler, so later queries, waits and the
  // release go to it and it must outlive the handle's release.
  ActivityID* sequencerHandle = sequencer->schedule(runnable, poolOfKind(kind));
  return handOut(sequencer, sequencerHandle);
}

bool IntegratedActivitySchedulerImp::isFinished(ActivityID* id) {
  IntegratedActivityID* handle = static_cast<IntegratedActivityID*>(id);
  lock();
  // Once seen finished, the answer is kept in the handle and the underlying scheduler is not asked
  // again.
  if (!handle->finished && handle->underlyingScheduler->isFinished(handle->underlyingHandle))
    handle->finished = true;
  bool finished = handle->finished;
  unlock();
  return finished;
}

// Copies both pointers under the mutex and waits without it, so other threads can go on
// scheduling. The handle must not be released before this returns, since it is used again after
// the wait.
void IntegratedActivitySchedulerImp::waitFor(ActivityID* id) {
  IntegratedActivityID* handle = static_cast<IntegratedActivityID*>(id);
  lock();
  ActivityScheduler* underlying = handle->underlyingScheduler;
  ActivityID* underlyingHandle = handle->underlyingHandle;
  unlock();
  underlying->waitFor(underlyingHandle);
  lock();
  // A wait can also end because a pool was aborted before the activity ran, so finished is set
  // only if the underlying scheduler confirms it.
  if (underlying->isFinished(underlyingHandle)) handle->finished = true;
  unlock();
}

void IntegratedActivitySchedulerImp::release(ActivityID* id) {
  IntegratedActivityID* handle = static_cast<IntegratedActivityID*>(id);
  lock();
  handle->underlyingScheduler->release(handle->underlyingHandle);
  // Usually released in schedule order, so the handle is found near the front.
  auto entry = std::find(liveHandles_.begin(), liveHandles_.end(), handle);
  if (entry != liveHandles_.end()) liveHandles_.erase(entry);
  handle->released = true;
  freeHandles_.push_back(handle);
  unlock();
}

void IntegratedActivitySchedulerImp::abort() {
  lock();
  // Only the list is emptied: the handles stay in allHandles_, and release accepts one that is no
  // longer listed.
  liveHandles_.clear();
  unlock();
  firstPool_->abort();
  secondPool_->abort();
}

void IntegratedActivitySchedulerImp::shutdown() {
  // The first pool is drained and closed before the second is stopped, so activities finishing on
  // the first can still schedule on the second.
  firstPool_->shutdown();
  secondPool_->shutdown();
}
