// The EvaluateExpressionList function; see VHEvaluateExpressionListFunctionNode.h.
#include "engine/functions/VHEvaluateExpressionListFunctionNode.h"

#include "engine/conversions/vhfldatt.h"
#include "engine/conversions/vhrvfld.h"
#include "engine/definitions/FieldProcessingInfo.h"
#include "engine/definitions/ValueAttributes.h"

// Evaluates all its arguments in order and passes on what the last one gave. checkArgument records
// the last argument's type, length and format in the result members; getResultFormat reports them,
// and getArgumentFormat requests the last argument in just that form. checkArgument must therefore
// have seen the last argument before either is called.
VHFunctionNode* VHEvaluateExpressionListFunctionNode::clone() const {
  return new VHEvaluateExpressionListFunctionNode(*this);
}

void VHEvaluateExpressionListFunctionNode::getResultFormat(std::int32_t* type,
                                                           std::int32_t* length,
                                                           std::int32_t* variable,
                                                           void** format) {
  *type = resultType_;
  *length = resultLength_;
  *variable = resultVariable_;
  *format = resultFormat_;
}

bool VHEvaluateExpressionListFunctionNode::checkArgument(std::int32_t n,
                                                         ValueAttributes* argument,
                                                         const TextPosition*) {
  // n counts from 1, so the last argument has n equal to the count; isResultSourceArgument counts
  // from 0. Earlier arguments are accepted without a look at their type.
  if (n != arguments.count()) return true;
  const auto type = static_cast<std::int32_t>(argument->dataType);
  if (type == 13 || type == 14) {
    // An integer literal comes back as its edited-numeric text.
    std::int32_t exact = 1;
    resultType_ = 16;
    // The length is that of the edited-numeric text, not of the stored integer. A length of 0
    // means it is not known, and the result is then marked variable.
    resultLength_ = vhcvdtl(type, argument->format, argument->length, 0, 16, 0, &exact);
    resultVariable_ = resultLength_ == 0 ? 1 : 0;
  } else {
    resultType_ = type;
    resultLength_ = argument->length;
    resultVariable_ = fieldproperties_length_open(argument);
  }
  resultFormat_ = argument->format;
  return true;
}

void VHEvaluateExpressionListFunctionNode::getArgumentFormat(std::int32_t n,
                                                             FieldProcessingInfo* argument,
                                                             std::int32_t* type,
                                                             std::int32_t* length,
                                                             std::int32_t* fixed,
                                                             void** format) {
  VHFunctionNode::getArgumentFormat(n, argument, type, length, fixed, format);
  // The base answer stands for the earlier arguments. For the last it is replaced, so that
  // readArgument delivers the value in the form already announced as the result. Note that fixed
  // is the reverse of resultVariable_.
  if (n != arguments.count()) return;
  *type = resultType_;
  *length = resultLength_;
  *fixed = resultVariable_ == 0 ? 1 : 0;
  *format = resultFormat_;
}

int VHEvaluateExpressionListFunctionNode::evaluate(RecordInstance* record,
                                                   ValueEvaluationState* state,
                                                   const unsigned char** value,
                                                   std::int32_t* bitOffset, std::int32_t* length,
                                                   ValueResultFormat* format,
                                                   std::int32_t* status) {
  vhfunction_count_evaluation();
  // Every argument is evaluated, whatever the status of the one before; the last one's value
  // is the function's.
  int result = 0;
  for (std::int32_t n = 1; n <= argumentValues.count(); ++n) {
    // All calls write to the same outputs, so after the loop these hold what the last argument
    // left. Stopping early on a bad status would skip the effects of later arguments.
    result = readArgument(n, record, state, value, length, format, status);
  }
  *bitOffset = 0;
  return result;
}
