// Function values and regular-expression values; see vhfunceval.h.
#include "engine/modules/vhfunceval.h"

#include "engine/api/vherrframe.h"

// Both functions raise through vh_raise_not_built at once and read none of their arguments, so a
// caller gets no value, length or result format back from them.
void vhfunctionnode_evaluate_cached(ProcessingDescriptor*, RecordInstance*, ValueEvaluationState*,
                                    const unsigned char**, int32_t*, ValueResultFormat*,
                                    int32_t*) {
  vh_raise_not_built();
}

void vh_regex_build_value(const unsigned char*, int32_t, const void*, ProcessingDescriptor*,
                          const unsigned char**, int32_t*) {
  vh_raise_not_built();
}
