// Sqrt; see VHSquareRootFunctionNode.h.
#include "engine/functions/VHSquareRootFunctionNode.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/MessageFormatting/MessageRecord.h"
#include "engine/api/vhwarn.h"
#include "engine/conversions/vhdtclas.h"
#include "engine/conversions/vhrvfld.h"
#include "engine/functions/VHModFunctionNode.h"

namespace {
// Computes a square root as an 8-byte floating-point result. The format methods delegate to the
// shared numeric helpers, and evaluate reads the argument as a double, takes the root and stores
// it together with the status.
constexpr int kMsgNegative = 1894;  // NVSA, a warning
}  // namespace

// The 8 bytes agree with the fixed length that getFixedResultLength reports.
VHSquareRootFunctionNode::VHSquareRootFunctionNode() { scratchSize = 8; }

void VHSquareRootFunctionNode::getResultFormat(std::int32_t* type, std::int32_t* length,
                                        std::int32_t* variable, void** format) {
  vhnumericfunction_result_format(type, length, variable, format);
}

bool VHSquareRootFunctionNode::getFixedResultLength(std::int32_t* length) {
  *length = 8;
  return true;
}

bool VHSquareRootFunctionNode::getExpectedArgumentClass(std::int32_t, std::int32_t* cls) {
  *cls = kTypeClassNumeric;
  return true;
}

int VHSquareRootFunctionNode::getExpectedArgumentDescription(std::int32_t, const char** text,
                                                      std::int32_t* length) {
  *text = getNumberKindName(false);
  *length = static_cast<std::int32_t>(std::strlen(*text));
  return 1;
}

void VHSquareRootFunctionNode::getArgumentFormat(std::int32_t, FieldProcessingInfo*, std::int32_t* type,
                                          std::int32_t* length, std::int32_t* fixed,
                                          void** format) {
  vhnumericfunction_argument_format(type, length, fixed, format);
}

int VHSquareRootFunctionNode::evaluate(RecordInstance* record, ValueEvaluationState* state,
                                       const unsigned char** value, std::int32_t* bitOffset,
                                       std::int32_t* length, ValueResultFormat* format,
                                       std::int32_t* status) {
  double number = 0;
  double result = 0;
  *status = readDoubleArgument(1, record, state, &number);
  if (*status == 0) {
    // Negative zero passes this test, and its root is negative zero without a warning.
    if (number >= 0) {
      result = std::sqrt(number);
    } else {
      // Below zero or not a number: 0.0 and a warning; the value stays valid.
      char text[64];
      // The value is formatted for the message, -2.5 as "-2.5"; a negative return from snprintf
      // becomes length 0.
      const int written = std::snprintf(text, sizeof text, "%g", number);
      vhperr_warn(kMsgNegative, 1, kInsertText, text, written > 0 ? written : 0);
    }
  }
  // Runs after a failed read too, with result still 0, so that the output parameters are set in
  // every case. The failure travels in status, not in the return value.
  storeDoubleResult(result, *status, value, bitOffset, length, format);
  return 0;
}
