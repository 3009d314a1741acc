// The invocation's completion queue; see vhcompq.h.
#include "engine/sort/vhcompq.h"

#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/sort/vhstep.h"

int vh_poll_completion(void** request, int64_t* kind) {
  // Both outputs are written even when nothing is queued, with kind 0 then.
  StepContext* done = vh_take_step_completion();
  *request = done;
  *kind = done != nullptr ? done->completionKind : 0;
  return done != nullptr ? 1 : 0;
}

int vh_take_completion(void** request, int64_t* kind) { return vh_poll_completion(request, kind); }

void vhmrsack(StepContext* completed, void** workItem) {
  if (completed == nullptr || completed->status != 42) vhinterr("VHMRSACK", 1);
  *workItem = completed->stepData;
  // The work item is read out first, since the context is gone after this free; the caller must
  // not use completed again.
  void* p = completed;
  vhfrmef(&p);
}
