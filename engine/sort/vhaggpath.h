// The aggregation object of an aggregating run, as the parallel phase-1 control drives it: one
// part per aggregation path of the pass, each fed every memory load in turn and run by a CPU
// worker, then prepared for its last step and drained through its own hierarchy. The paths'
// own work (hash aggregation, sub-sort, level output) is the aggregation application's; until it
// is built, an object without routines ends the run with message 1402.
#pragma once

#include <cstdint>

#include "engine/sort/vhpp1mem.h"
#include "engine/sort/vhrsa.h"

struct RecordInstance;
struct ValueEvaluationState;

// The arguments of one aggregation step of one part.
struct AggregationPart;
struct AggregationBatch {
  AggregationPart* part;    // the part the step works for
  RecordStorageArea* area;  // the memory load being aggregated
  KeyAddress* records;      // its records, in table order
  int32_t recordCount;
  int32_t carryCount;       // records the path still holds back for its next step
  int32_t* workBuffer;      // (entry count + 1) words for the path step
  void* clone;              // the part's copy of the aggregation object for the path step
};

// One part of the object: one aggregation path with its clone set and counts.
struct AggregationPart {
  unsigned cloneSet;
  int32_t entryCount;
  int64_t memory;
};

struct AggregationObject;
using AggregationRoutine = void (*)(AggregationObject* object, AggregationBatch* batch,
                                    RecordInstance* record, ValueEvaluationState* state);

// The path's routines: a load's records (step 'a' 12), the preparation of the path's work
// buffers (step 'a' 13), the path's own hierarchy (step 'A' 14).
struct AggregationRoutines {
  AggregationRoutine batch;
  AggregationRoutine prepare;
  AggregationRoutine pathBatch;
};

// A cloneable object: workers and slots work on their own copies.
struct AggregationObject {
  const CloneOperations* operations;
  int32_t partCount;
  AggregationPart* parts;
  const AggregationRoutines* routines;  // none: the aggregation paths are not built
};

// The routines of steps 12, 13 and 14 for the object's batch; message 1402 without routines.
void vh_aggregate_batch(AggregationObject* object, AggregationBatch* batch,
                        RecordInstance* record, ValueEvaluationState* state);
void vh_aggregate_prepare(AggregationObject* object, AggregationBatch* batch,
                          RecordInstance* record, ValueEvaluationState* state);
void vh_aggregate_path_batch(AggregationObject* object, AggregationBatch* batch,
                             RecordInstance* record, ValueEvaluationState* state);
