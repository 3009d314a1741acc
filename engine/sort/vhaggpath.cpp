// The aggregation object's step routines; see vhaggpath.h.
#include "engine/sort/vhaggpath.h"

#include "engine/api/vherrframe.h"

namespace {

const AggregationRoutines& routinesOf(const AggregationObject* object) {
  if (object->routines == nullptr)
    vh_raise_not_built("not built: aggregation without its routines");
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
