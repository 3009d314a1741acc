// The per-thread current record.
#include "engine/modules/RecordInstance.h"

#include <cstring>

#include "engine/definitions/vhrvfld.h"

namespace {
// Keeps two pointers per thread, the current record and its evaluation state, so threads do not
// see each other's. The pointers are borrowed: nothing here frees them, so a caller must reset
// them before the objects go away.
thread_local RecordInstance* t_current = nullptr;
thread_local ValueEvaluationState* t_state = nullptr;
}

RecordInstance* recordinstance_get_current() { return t_current; }

// Leaves t_state as it was; use the two-argument form to change both together.
void recordinstance_set_current(RecordInstance* record) { t_current = record; }

void recordinstance_set_current(RecordInstance* record, ValueEvaluationState* state) {
  t_current = record;
  t_state = state;
}

void recordinstance_get_current(RecordInstance** record, ValueEvaluationState** state) {
  if (record != nullptr) *record = t_current;
  if (state != nullptr) *state = t_state;
}

void recordinstance_init(RecordInstance* record) {
  std::memset(static_cast<void*>(record), 0, sizeof(RecordInstance));
}

void valueevaluationstate_init(ValueEvaluationState* state) {
  std::memset(static_cast<void*>(state), 0, sizeof(ValueEvaluationState));
  // Must follow the memset, which would clear both values.
  state->dataType = 12;
  state->conversionFlag = 1;
}

void recordinstance_bind_layout(RecordInstance* record, const void* layout) {
  record->layout = layout;
  vh_value_memo_next_record(record->valueMemo);
}
