// Mod; see VHModFunctionNode.h.
#include "engine/functions/VHModFunctionNode.h"

#include <cmath>
#include <cstring>

#include "engine/api/vhperr.h"
#include "engine/conversions/vhdtclas.h"
#include "engine/conversions/vhrvfld.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/ValueAttributes.h"
#include "engine/language/vhscan.h"

namespace {
constexpr int kMsgDivisorZero = 2179;         // MODEDNZR, per record
constexpr int kMsgLiteralDivisorZero = 2182;  // MODLDNZR, at analysis
}  // namespace

// Mod and Pow both take their result shape from here, and their evaluate methods hand over a
// double of the same 8 bytes. The type must agree with what their getResultDataType returns.
void vhnumericfunction_result_format(std::int32_t* type, std::int32_t* length,
                                     std::int32_t* variable, void** format) {
  *type = 11;
  *length = 8;
  *variable = 0;
  *format = nullptr;
}

void vhnumericfunction_argument_format(std::int32_t* type, std::int32_t* length,
                                       std::int32_t* fixed, void** format) {
  *type = 11;
  *length = 8;
  *fixed = 1;
  *format = nullptr;
}

VHModFunctionNode::VHModFunctionNode() { scratchSize = 8; }

void VHModFunctionNode::getResultFormat(std::int32_t* type, std::int32_t* length,
                                        std::int32_t* variable, void** format) {
  vhnumericfunction_result_format(type, length, variable, format);
}

bool VHModFunctionNode::getFixedResultLength(std::int32_t* length) {
  *length = 8;
  return true;
}

// Both operands have the same class, so the argument number is ignored.
bool VHModFunctionNode::getExpectedArgumentClass(std::int32_t, std::int32_t* cls) {
  *cls = kTypeClassNumeric;
  return true;
}

int VHModFunctionNode::getExpectedArgumentDescription(std::int32_t, const char** text,
                                                      std::int32_t* length) {
  *text = getNumberKindName(false);
  *length = static_cast<std::int32_t>(std::strlen(*text));
  return 1;
}

// Only the second argument, the divisor, is tested, and only when it is a constant. A divisor that
// comes from a field passes here and is tested for each record in evaluate.
bool VHModFunctionNode::checkArgument(std::int32_t n, ValueAttributes* argument,
                                      const TextPosition* at) {
  double divisor = 0;
  // The literal's own value decides: 0.5 divides, only 0 itself does not.
  if (n == 2 && getNumericConstantArgument(argument, &divisor) && divisor == 0) {
    TokenLocation where{};
    vhperr(kMsgLiteralDivisorZero, 32, messageLocation(at, &where), 0);
    argument->valid = 0;
    return false;
  }
  return true;
}

void VHModFunctionNode::getArgumentFormat(std::int32_t, FieldProcessingInfo*, std::int32_t* type,
                                          std::int32_t* length, std::int32_t* fixed,
                                          void** format) {
  vhnumericfunction_argument_format(type, length, fixed, format);
}

// Reads the dividend, then the divisor, and stops at the first read that leaves a nonzero status;
// that status goes to storeDoubleResult together with the initial result 0. A zero divisor is
// different: it is reported, but the status stays 0, so the record gets an ordinary result of 0.
int VHModFunctionNode::evaluate(RecordInstance* record, ValueEvaluationState* state,
                                const unsigned char** value, std::int32_t* bitOffset,
                                std::int32_t* length, ValueResultFormat* format,
                                std::int32_t* status) {
  double dividend = 0;
  double divisor = 0;
  double result = 0;
  *status = readDoubleArgument(1, record, state, &dividend);
  if (*status == 0) *status = readDoubleArgument(2, record, state, &divisor);
  if (*status == 0) {
    if (divisor == 0) {
      reportWithRecord(record, kMsgDivisorZero, 0);
    } else {
      // fmod truncates the quotient toward zero, so the sign follows the dividend: -7 and 3 give
      // -1, 7 and -3 give 1, and 7.5 and 2 give 1.5.
      result = std::fmod(dividend, divisor);
    }
  }
  storeDoubleResult(result, *status, value, bitOffset, length, format);
  return 0;
}
