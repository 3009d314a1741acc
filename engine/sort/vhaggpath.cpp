// The aggregation object's step routines; see vhaggpath.h.
#include "engine/sort/vhaggpath.h"

#include "engine/api/vherrframe.h"

namespace {

const AggregationRoutines& routinesOf(const AggregationObject* object) {
  // The aggregation table makes the only objects, each with its routines.
  if (object->routines == nullptr) vhinterr("VHAGGPATH", 1);
  return *object->routines;
}

}  // namespace

void vh_aggregate_batch(AggregationObject* object, AggregationBatch* batch,
                        RecordInstance* record, ValueEvaluationState* state) {
  routinesOf(object).batch(object, batch, record, state);
}

void vh_aggregate_prepare(AggregationObject* object, AggregationBatch* batch,
                          RecordInstance* record, ValueEvaluationState* state) {
  routinesOf(object).prepare(object, batch, record, state);
}

void vh_aggregate_path_batch(AggregationObject* object, AggregationBatch* batch,
                             RecordInstance* record, ValueEvaluationState* state) {
  routinesOf(object).pathBatch(object, batch, record, state);
}
