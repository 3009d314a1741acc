// Function values and regular-expression values; see vhfunceval.h.
#include "engine/functions/vhfunceval.h"

#include "engine/api/vherrframe.h"
#include "engine/conversions/vhrvfld.h"
#include "engine/fields/RecordInstance.h"
#include "engine/functions/VHFunctionNode.h"

void vhfunctionnode_evaluate_cached(ProcessingDescriptor* node, RecordInstance* record,
                                    ValueEvaluationState* state, const unsigned char** value,
                                    int32_t* length, ValueResultFormat* format,
                                    int32_t* valueState) {
  VHFunctionNode* function = vhfunction_node_of(node);
  state->valueUnderEvaluation = node;
  int32_t bitOffset = 0;
  *format = vh_empty_result_format();
  function->evaluate(record, state, value, &bitOffset, length, format, valueState);
  // The arguments' extraction pointed the state at their own records.
  state->valueUnderEvaluation = node;
}

void vh_regex_build_value(const unsigned char*, int32_t, const void*, ProcessingDescriptor*,
                          const unsigned char**, int32_t*) {
  vh_raise_not_built("not built: values built from regular-expression captures");
}
