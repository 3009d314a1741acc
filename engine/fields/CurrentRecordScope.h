// Makes a record and its evaluation state the calling thread's current pair for a scope; the
// pair that was current is current again afterwards, however the scope ends (a failure raised
// while the record's values are evaluated included).
#pragma once

#include "engine/fields/RecordInstance.h"

class CurrentRecordScope {
 public:
  CurrentRecordScope(RecordInstance* record, ValueEvaluationState* state) {
    recordinstance_get_current(&record_, &state_);
    recordinstance_set_current(record, state);
  }
  ~CurrentRecordScope() { recordinstance_set_current(record_, state_); }
  CurrentRecordScope(const CurrentRecordScope&) = delete;
  CurrentRecordScope& operator=(const CurrentRecordScope&) = delete;

 private:
  RecordInstance* record_ = nullptr;
  ValueEvaluationState* state_ = nullptr;
};
