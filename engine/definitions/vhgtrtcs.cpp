// Record batches returned to the caller; see vhgtrtcs.h.
#include "engine/definitions/vhgtrtcs.h"
#include "engine/tasks/vhsort.h"

#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"

namespace {

// Continues a batch at the left-over records: the count is what the summarised batch held
// minus the records before the position.
void resume(RecordBatch* batch, unsigned char** position, int64_t resumeCount) {
  // The count is measured from base, not from the previous position: with resumeCount 10 and the
  // position at base + 4, six records remain.
  batch->position = position;
  batch->count = resumeCount - (position - batch->base);
}

// Clears the left-over position once it has passed every record of the summarised batch.
void clearWhenPassed(unsigned char*** position, const RecordBatch* batch, int64_t resumeCount) {
  // With resumeCount 10, a position of base + 9 still leaves one record and base + 10 leaves none;
  // an empty batch positioned at base is cleared at once.
  if (*position != nullptr && *position - batch->base >= resumeCount) *position = nullptr;
}

}  // namespace

void vh_reset_merge_state(SortReturnState* state) {
  state->mergeState = kMergePrepared;
  state->ended = 0;
  state->resumePosition = nullptr;
  state->resumeCount = 0;
}

void vh_fill_sort_batch(SortReturnState* state, RecordBatch* batch) {
  batch->count = 0;
  const ReturnServices* s = state->services;
  while (state->mergeState != kMergeEnded) {
    // A state of zero or more is the number of the input whose block is used up; the negative
    // kMergePrepared goes straight to the merge step.
    if (state->mergeState >= 0) s->readRecords(state->driver, state->mergeState, &state->current);
    s->mergeStep(state->driver, &state->current, batch, &state->mergeState);
    if (batch->count > 0) break;
  }
  if (state->mergeState == kMergeEnded) vhmem_update_peak_rss();
}

void vhgtrtcs(SortReturnState* state, RecordBatch* batch) {
  const ReturnServices* s = state->services;
  const bool summarises = s->summarises(state->procedure) != 0;
  do {
    if (state->resumePosition != nullptr) {
      resume(batch, state->resumePosition, state->resumeCount);
    } else {
      batch->position = batch->base;
      vh_fill_sort_batch(state, batch);
      if (batch->count > 0) {
        s->toOffsets(state->procedure, batch);
      } else {
        // Set only when the merge yields no more records, so the flush is requested after the last
        // of them was summarised. Until then the loop repeats whenever summarising leaves the
        // batch empty.
        state->ended = 1;
        if (summarises) s->requestFlush(state->procedure);
      }
      if (summarises) {
        // Noted before summarizeBatch runs, since the summariser is given the batch and the
        // position to work on and resume needs the count from before.
        state->resumeCount = batch->count;
        state->resumePosition = batch->position;
      }
    }
    if (summarises) {
      if (s->summarizeBatch(state->procedure, batch, &state->resumePosition) != 0)
        vhinterr("vhgtrtcs", 1);
      clearWhenPassed(&state->resumePosition, batch, state->resumeCount);
    }
  } while (batch->count == 0 && state->ended == 0);
}

void vh_refill_merge_return(MergeReturnState* state) {
  const ReturnServices* s = state->services;
  RecordBatch* batch = state->batch;
  const bool summarises = s->summarises(state->procedure) != 0;
  state->handedOut = 0;
  batch->count = 0;
  if (state->resumePosition != nullptr || state->summaryPending != 0) {
    if (state->summaryPending != 0) {
      // The summariser writes its pending output at the batch's base.
      batch->position = batch->base;
      batch->count = 0;
      state->resumeCount = 0;
    } else {
      resume(batch, state->resumePosition, state->resumeCount);
    }
  } else {
    batch->position = batch->base;
    if (state->mergeState >= 0) s->readRecords(state->driver, state->mergeState, &state->current);
    // A single step, without the loop of vh_fill_sort_batch, so the batch can come back empty
    // before the merge has ended.
    s->mergeStep(state->driver, &state->current, batch, &state->mergeState);
    s->toOffsets(state->procedure, batch);
    if (summarises) {
      state->resumePosition = batch->position;
      state->resumeCount = batch->count;
    }
  }
  if (summarises) {
    // The flush is requested together with the batch that ends the merge, not after an empty one
    // as in vhgtrtcs, and again on any later refill.
    if (state->mergeState == kMergeEnded) s->requestFlush(state->procedure);
    state->summaryPending = s->summarizeBatch(state->procedure, batch, &state->resumePosition);
    clearWhenPassed(&state->resumePosition, batch, state->resumeCount);
  }
  if (state->mergeState == kMergeEnded) vhmem_update_peak_rss();
}
