// The invocation's completion queue as the merge drivers read it: finished steps, each with its
// completion kind (7 a phase-1 step, 8 a merge step). A step run inline is queued when it ends;
// a step run on a worker when the master has waited for it (vh_wait_step).
#pragma once

#include <cstdint>

struct StepContext;

// Takes the oldest queued completion: *request the finished step, *kind its completion kind.
// Answers 1, or 0 with *request null when none is queued. vh_take_completion follows the
// caller's wait for its step; vh_poll_completion is the look without any wait before it.
int vh_take_completion(void** request, int64_t* kind);
int vh_poll_completion(void** request, int64_t* kind);

// Acknowledges a finished merge step: its status must be 42 (else internal error "VHMRSACK" 1);
// *workItem receives the step's data and the step context is freed.
void vhmrsack(StepContext* completed, void** workItem);
