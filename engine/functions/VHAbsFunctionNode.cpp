// Abs; see VHAbsFunctionNode.h.
#include "engine/functions/VHAbsFunctionNode.h"

#include <cstring>

#include "engine/conversions/vhdtclas.h"
#include "engine/conversions/vhrvfld.h"
#include "engine/functions/VHModFunctionNode.h"

// Computes the absolute value of one numeric argument as a double. Questions about result and
// argument formats go to helpers shared by numeric functions, while evaluate reads the argument,
// negates it if needed and stores the result.
VHAbsFunctionNode::VHAbsFunctionNode() { scratchSize = 8; }

void VHAbsFunctionNode::getResultFormat(std::int32_t* type, std::int32_t* length,
                                        std::int32_t* variable, void** format) {
  vhnumericfunction_result_format(type, length, variable, format);
}

// The result takes 8 bytes whatever the argument's own type or length.
bool VHAbsFunctionNode::getFixedResultLength(std::int32_t* length) {
  *length = 8;
  return true;
}

// The argument number is ignored, so each position is held to the numeric class.
bool VHAbsFunctionNode::getExpectedArgumentClass(std::int32_t, std::int32_t* cls) {
  *cls = kTypeClassNumeric;
  return true;
}

int VHAbsFunctionNode::getExpectedArgumentDescription(std::int32_t, const char** text,
                                                      std::int32_t* length) {
  *text = getNumberKindName(false);
  *length = static_cast<std::int32_t>(std::strlen(*text));
  return 1;
}

void VHAbsFunctionNode::getArgumentFormat(std::int32_t, FieldProcessingInfo*, std::int32_t* type,
                                          std::int32_t* length, std::int32_t* fixed,
                                          void** format) {
  vhnumericfunction_argument_format(type, length, fixed, format);
}

// A failed read travels in the status, not in the return value, which is 0 either way. The result
// is stored even then, with the status passed along, so that the output parameters go through
// storeDoubleResult on both paths.
int VHAbsFunctionNode::evaluate(RecordInstance* record, ValueEvaluationState* state,
                                const unsigned char** value, std::int32_t* bitOffset,
                                std::int32_t* length, ValueResultFormat* format,
                                std::int32_t* status) {
  double number = 0;
  *status = readDoubleArgument(1, record, state, &number);
  // Only a value below zero is negated: -0.0 and NaN come back as they are.
  if (*status == 0 && number < 0) number = -number;
  storeDoubleResult(number, *status, value, bitOffset, length, format);
  return 0;
}
