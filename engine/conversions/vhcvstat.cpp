// The calling convention of the engine's conversion routines; see vhcvstat.h.
#include "engine/conversions/vhcvstat.h"

#include "engine/api/vherrframe.h"
#include "engine/fields/RecordInstance.h"

// A given status decides alone, and the evaluation state is consulted only without one. The state
// starts as null, so a lookup that sets none yields 1.
int vhmessage_context_flag(const ConversionStatus* status) {
  if (status != nullptr) return status->raise != 0 ? 1 : 0;
  RecordInstance* record = nullptr;
  ValueEvaluationState* state = nullptr;
  recordinstance_get_current(&record, &state);
  if (state == nullptr) return 1;
  return state->conversionFlag != 0 ? 1 : 0;
}

int vh_conversion_result(int code, const ConversionStatus* status) {
  if (code != kConversionSuccess && vhmessage_context_flag(status) != 0) {
    vhperr_raise_resumable(code, 0);
  }
  return code;
}

// Only the position travels back, so the caller's own raise word still decides. Codes 83 and 72
// give 83; 42 and 72 give 72.
int vh_conversion_compose(int first, int second, const ConversionStatus& inner,
                          ConversionStatus* status) {
  if (status != nullptr) status->position = inner.position;
  int code = first != kConversionSuccess ? first : second;
  return vh_conversion_result(code, status);
}
