// The per-thread current record.
#include "engine/fields/RecordInstance.h"

#include <cstring>

#include "common/FieldHandling/RecordDescriptor.h"
#include "common/Generic/Utilities/InternalError.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/ProcessingDescriptor.h"
#include "engine/conversions/vhrvfld.h"
#include "engine/fields/DelimitedInputLayout.h"
#include "engine/fields/vherrreport.h"

// The pair lives in the calling thread's block: a worker's own block, else the block of the
// thread's invocation. So an ended invocation leaves no pair behind on its thread, and two
// invocations driven by one thread keep their own.
namespace {
// Two untyped pointers in the thread's block tie a record to its evaluation state, so code that
// raises or reports a value error finds both without being passed them. The pair must be current
// before a conversion fails if the failure is to be placed in its record. A failing conversion
// writes the value's place and descriptor into the pair and then raises its code; the position and
// name functions turn that state into what a message shows. Binding runs separately for each new
// record and replaces whatever was derived from the previous one's bytes.
constexpr int kStateSlot = 0;
constexpr int kRecordSlot = 1;
}  // namespace

RecordInstance* recordinstance_get_current() {
  return static_cast<RecordInstance*>(vhinvocation_context_for_thread()->reserved[kRecordSlot]);
}

// The state slot is left alone, so the state that was current before is now paired with this
// record.
void recordinstance_set_current(RecordInstance* record) {
  vhinvocation_context_for_thread()->reserved[kRecordSlot] = record;
}

void recordinstance_set_current(RecordInstance* record, ValueEvaluationState* state) {
  ThreadBlock* block = vhinvocation_context_for_thread();
  block->reserved[kRecordSlot] = record;
  block->reserved[kStateSlot] = state;
}

void recordinstance_get_current(RecordInstance** record, ValueEvaluationState** state) {
  ThreadBlock* block = vhinvocation_context_for_thread();
  if (record != nullptr) *record = static_cast<RecordInstance*>(block->reserved[kRecordSlot]);
  if (state != nullptr) *state = static_cast<ValueEvaluationState*>(block->reserved[kStateSlot]);
}

void recordinstance_make_invocation_pair() {
  RecordInstance* record = nullptr;
  ValueEvaluationState* state = nullptr;
  recordinstance_get_current(&record, &state);
  // A repeated call ends here and allocates nothing, even when the record's state is null.
  if (record != nullptr) return;
  if (state != nullptr) reportInternalError("recordinstance_make_invocation_pair", 1);
  record = static_cast<RecordInstance*>(vhgtmef(sizeof(RecordInstance)));
  state = static_cast<ValueEvaluationState*>(vhgtmef(sizeof(ValueEvaluationState)));
  recordinstance_init(record);
  valueevaluationstate_init(state);
  // Must follow recordinstance_init, which zeroes the whole record and would wipe the routine.
  record->errorRoutine = vherrreport_value_error;
  recordinstance_set_current(record, state);
}

void recordinstance_raise_value_failure(int code, const char* recordData, int32_t recordLength,
                                        const void* value, const void* bytes, int32_t length) {
  RecordInstance* record = nullptr;
  ValueEvaluationState* state = nullptr;
  recordinstance_get_current(&record, &state);
  if (record == nullptr || state == nullptr) {
    vhperr_raise_resumable(code, 0);
    return;
  }
  record->data = recordData;
  record->length = recordLength;
  const char* at = static_cast<const char*>(bytes);
  // The value must lie wholly inside the record. With recordLength 10, a value of 4 bytes at
  // offset 6 ends at 10 and counts as inside; at offset 7 it would end at 11, so offset -1 and
  // length 0 are stored.
  const bool inRecord = recordData != nullptr && at != nullptr && at >= recordData &&
                        at + length <= recordData + recordLength;
  state->valueOffset = inRecord ? static_cast<int32_t>(at - recordData) : -1;
  state->valueLength = inRecord ? length : 0;
  state->dataType = static_cast<const ProcessingDescriptor*>(value)->dataType;
  state->valueUnderEvaluation = const_cast<void*>(value);
  vhperr_raise_resumable(code, 0);
  // Reached when the raise returns. Later messages then no longer name this value, while its
  // offset, length and data type stay until overwritten.
  state->valueUnderEvaluation = nullptr;
}

int32_t recordinstance_value_position(const RecordInstance*, const ValueEvaluationState* state) {
  // Offset 0 gives position 1, and the -1 of a value outside the record gives 0.
  if (state == nullptr || state->valueOffset < 0) return 0;
  return state->valueOffset + 1;
}

void recordinstance_value_name(const ValueEvaluationState* state, const char** name,
                               int32_t* length) {
  const auto* value = state != nullptr
                          ? static_cast<const ProcessingDescriptor*>(state->valueUnderEvaluation)
                          : nullptr;
  // The text is handed out with its length and not copied, so it is usable only as long as the
  // descriptor's name.
  if (value != nullptr && value->name != nullptr && value->name->length > 0) {
    *name = value->name->text;
    *length = value->name->length;
    return;
  }
  *name = " ";
  *length = 1;
}

void recordinstance_init(RecordInstance* record) {
  // Pointers are overwritten, not freed: a record already in use would lose its memo and its own
  // delimited layout.
  std::memset(static_cast<void*>(record), 0, sizeof(RecordInstance));
}

void valueevaluationstate_init(ValueEvaluationState* state) {
  std::memset(static_cast<void*>(state), 0, sizeof(ValueEvaluationState));
  state->dataType = 12;
  state->conversionFlag = 1;
}

void recordinstance_bind_layout(RecordInstance* record, const void* layout) {
  record->layout = layout;
  record->bound = 1;
  // Cleared before the tests below, so a record without a delimited layout cannot show the
  // previous record's fields.
  record->locatedFields = nullptr;
  DelimitedInputLayout* delimited = record->delimitedLayout;
  record->processedRecordInformation = nullptr;
  record->recordDescriptor = nullptr;
  if (delimited != nullptr) {
    record->recordDescriptor = delimited->descriptor;
    auto* information =
        static_cast<ProcessedRecordInformation*>(delimited->processedRecordInformation);
    if (information != nullptr) {
      // A negative length is passed as 0, since the unsigned cast would turn -1 into 4294967295.
      information->processRecord(reinterpret_cast<const unsigned char*>(record->data),
                                 static_cast<uint32_t>(record->length > 0 ? record->length : 0));
      record->processedRecordInformation = information;
    }
  }
  if (delimited != nullptr && delimited->fieldCount > 0) {
    delimitedinputlayout_locate(delimited, reinterpret_cast<const uint8_t*>(record->data),
                                record->length);
    record->locatedFields = delimited->fields;
  }
  // Outside the conditions above, because memoised values go stale with each new record, delimited
  // or not.
  vh_value_memo_bind(record->valueMemo, record->data);
}
