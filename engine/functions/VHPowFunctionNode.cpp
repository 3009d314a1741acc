// Pow; see VHPowFunctionNode.h.
#include "engine/functions/VHPowFunctionNode.h"

#include <cmath>
#include <cstring>

#include "engine/api/vhperr.h"
#include "engine/conversions/vhdtclas.h"
#include "engine/conversions/vhrvfld.h"
#include "engine/definitions/ValueAttributes.h"
#include "engine/functions/VHModFunctionNode.h"
#include "engine/language/vhscan.h"

namespace {
constexpr int kMsgUndefined = 2178;         // POWENDFD, per record
constexpr int kMsgComplex = 2180;           // POWECMPX, per record
constexpr int kMsgLiteralUndefined = 2181;  // POWLNDFD, at analysis
constexpr int kMsgLiteralComplex = 2183;    // POWLCMPX, at analysis
constexpr int kMsgOverflow = 2190;          // POWEOVFL, per record
}  // namespace

// Room for the one double that evaluate passes to storeDoubleResult.
VHPowFunctionNode::VHPowFunctionNode() { scratchSize = 8; }

void VHPowFunctionNode::getResultFormat(std::int32_t* type, std::int32_t* length,
                                        std::int32_t* variable, void** format) {
  vhnumericfunction_result_format(type, length, variable, format);
}

bool VHPowFunctionNode::getFixedResultLength(std::int32_t* length) {
  *length = 8;
  return true;
}

bool VHPowFunctionNode::getExpectedArgumentClass(std::int32_t, std::int32_t* cls) {
  *cls = kTypeClassNumeric;
  return true;
}

int VHPowFunctionNode::getExpectedArgumentDescription(std::int32_t, const char** text,
                                                      std::int32_t* length) {
  *text = getNumberKindName(false);
  *length = static_cast<std::int32_t>(std::strlen(*text));
  return 1;
}

// The base must be checked first: its value and whether it is constant are kept in base_ and
// constantBase_ for the check of the exponent. Only when both are constants can the pair be judged
// here; otherwise evaluate makes the same tests for each record.
bool VHPowFunctionNode::checkArgument(std::int32_t n, ValueAttributes* argument,
                                      const TextPosition* at) {
  if (n == 1) {
    constantBase_ = getNumericConstantArgument(argument, &base_);
    return true;
  }
  double exponent = 0;
  if (!constantBase_ || !getNumericConstantArgument(argument, &exponent)) return true;
  double whole = 0;
  int number = 0;
  // modf returns the fractional part, so a negative base is refused only with a fractional
  // exponent: -8 with 0.5 fails, -2 with 3 passes. A result too large for a double is not tested
  // here and is left to evaluate.
  if (base_ < 0 && std::modf(exponent, &whole) != 0) {
    number = kMsgLiteralComplex;
  } else if (base_ == 0 && exponent < 0) {
    number = kMsgLiteralUndefined;
  }
  if (number == 0) return true;
  TokenLocation where{};
  vhperr(number, 32, messageLocation(at, &where), 0);
  argument->valid = 0;
  return false;
}

void VHPowFunctionNode::getArgumentFormat(std::int32_t, FieldProcessingInfo*, std::int32_t* type,
                                          std::int32_t* length, std::int32_t* fixed,
                                          void** format) {
  vhnumericfunction_argument_format(type, length, fixed, format);
}

// Each undefined, complex or out-of-range case is reported with its record and leaves result at 0
// while the status stays 0. A nonzero status from reading an argument skips the calculation and is
// handed on with that same 0.
int VHPowFunctionNode::evaluate(RecordInstance* record, ValueEvaluationState* state,
                                const unsigned char** value, std::int32_t* bitOffset,
                                std::int32_t* length, ValueResultFormat* format,
                                std::int32_t* status) {
  double base = 0;
  double exponent = 0;
  double result = 0;
  *status = readDoubleArgument(1, record, state, &base);
  if (*status == 0) *status = readDoubleArgument(2, record, state, &exponent);
  if (*status == 0) {
    double whole = 0;
    if (base == 0 && exponent < 0) {
      reportWithRecord(record, kMsgUndefined, 0);
    } else if (base < 0 && (std::isnan(exponent) || std::modf(exponent, &whole) != 0)) {
      reportWithRecord(record, kMsgComplex, 0);
    } else {
      const double r = std::pow(base, exponent);
      // The overflow message covers both ends of the range: 10 to the power 400 becomes infinite
      // and 10 to the power -400 becomes 0. The test on base keeps a true zero, such as 0 to the
      // power 2, from being reported.
      if (std::isinf(r) || (r == 0 && base != 0)) {
        reportWithRecord(record, kMsgOverflow, 0);
      } else {
        result = r;
      }
    }
  }
  storeDoubleResult(result, *status, value, bitOffset, length, format);
  return 0;
}
