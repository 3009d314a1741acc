// The calling thread's current record and its error-handling context, as the engine's
// value-error hand-over reads them.
#pragma once

#include <cstdint>

struct MessageRecord;

struct RecordInstance {
  int32_t fieldKind;         // 1 key field, 3 calculated field
  int32_t handlerLevel;      // set by the hand-over: 3 overflow, 2 other value errors
  int32_t valueMayBeUnset;   // a calculated field whose value may be left unset
  int (*errorRoutine)(MessageRecord* message);  // the record's own error routine; 1 handled
  int32_t raiseConversionErrors;  // 1: a failed conversion raises its message (resumably)
};

// The calling thread's current record, or null while no record is being processed.
RecordInstance* recordinstance_get_current();
// Makes record the calling thread's current record (null: none).
void recordinstance_set_current(RecordInstance* record);
