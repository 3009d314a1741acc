// The handle record a scheduler S keeps for each activity, where B is the kind of scheduler that
// may carry S's activities out. Each scheduler derives its own handle class from its instance.
#pragma once

#include "common/Generic/System/ActivityIDImp.h"

template <class S, class B>
class ActivityIDSchedulerPrivateImp : public ActivityIDImp {
 public:
  RunnableInterface* getRunnable() override { return runnable; }

  // Clears every field so that a recycled handle starts clean.
  virtual void reset() {
    runnable = nullptr;
    finished = false;
    released = false;
    underlyingScheduler = nullptr;
    underlyingHandle = nullptr;
  }

  // The record's fields belong to scheduler S and are read and written under S's mutex.
  RunnableInterface* runnable = nullptr;  // the work, not owned
  bool finished = false;                  // the activity has completed
  bool released = false;                  // the holder has given the handle back
  B* underlyingScheduler = nullptr;       // the scheduler that carries the activity out
  ActivityID* underlyingHandle = nullptr;  // that scheduler's handle for it
};

// The handle-recycling steps every scheduler shares (its mutex held): the first free handle,
// reset, or a new one recorded among all handles made.
template <class Handle, class FreeQueue, class AllHandles>
Handle* takeRecycledHandle(FreeQueue& freeHandles, AllHandles& allHandles) {
  if (!freeHandles.empty()) {
    Handle* handle = freeHandles.front();
    freeHandles.pop_front();
    handle->reset();
    return handle;
  }
  Handle* handle = new Handle();
  allHandles.push_back(handle);
  return handle;
}

// The handles a scheduler makes at construction, recorded and put on the free queue.
template <class Handle, class FreeQueue, class AllHandles>
void makeInitialHandles(FreeQueue& freeHandles, AllHandles& allHandles, int count) {
  for (int i = 0; i < count; ++i) {
    Handle* handle = new Handle();
    allHandles.push_back(handle);
    freeHandles.push_back(handle);
  }
}
