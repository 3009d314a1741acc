// Record batches returned to the caller: when the records of a sort or merge go back to the
// calling program, the last merge runs one batch at a time; a summarising record procedure may
// hand over only part of a batch and the rest waits for the next request.
#pragma once

#include <cstdint>

#include "engine/tasks/vhretsvc.h"

// Merge states besides input numbers.
constexpr int32_t kMergePrepared = -3;
constexpr int32_t kMergeEnded = -2;

// The return state of a sort (vhsort.h).
struct SortReturnState;

// The return state of a merge application.
struct MergeReturnState {
  const ReturnServices* services;
  int32_t mergeState;
  int32_t summaryPending;            // the summariser still holds output
  int64_t handedOut;
  void* driver;
  unsigned char** current;
  RecordBatch* batch;
  void* procedure;
  unsigned char** resumePosition;
  int64_t resumeCount;
};

// Prepares the sort's final merge for the return to the caller: merge state -3, nothing ended,
// nothing left over.
void vh_reset_merge_state(SortReturnState* state);

// One batch from the sort's merge: merge steps (reading the used-up input's next block first)
// until the batch holds records or the merge has ended; the peak memory figure is brought up to
// date at the end.
void vh_fill_sort_batch(SortReturnState* state, RecordBatch* batch);

// The next non-empty batch for the caller, summarised when the record procedure summarises;
// an empty batch once the merge has ended (the summary is asked to flush at that point). A
// summariser that reports pending output is internal error "vhgtrtcs".
void vhgtrtcs(SortReturnState* state, RecordBatch* batch);

// One refill of a merge application's batch (left-over records first, the summariser's pending
// output next, else one merge step).
void vh_refill_merge_return(MergeReturnState* state);
