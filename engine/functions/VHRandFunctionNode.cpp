// Rand; see VHRandFunctionNode.h.
#include "engine/functions/VHRandFunctionNode.h"

#include <cstring>

#include "engine/api/vhperr.h"
#include "engine/conversions/vhdtclas.h"
#include "engine/conversions/vhrvfld.h"
#include "engine/definitions/ValueAttributes.h"
#include "engine/functions/VHModFunctionNode.h"
#include "engine/language/vhscan.h"

namespace {
constexpr int kMsgInvalidSeed = 2177;  // SVPR
// The sequence runs modulo 2^31. The multiplier leaves 1 when divided by 4 and the increment is
// odd, which gives a linear congruential sequence its full period: all 2^31 states occur before
// one repeats. Changing either constant can shorten that.
constexpr std::uint32_t kMultiplier = 0x7FFF4AF5;  // 2147437301
constexpr std::uint32_t kIncrement = 0x1AE1479F;   // 450971551
// A power of two, so the product is exact. The largest state, 0x7FFFFFFF, gives 1 - 2^-31, which
// keeps results below 1.
constexpr double kScale = 1.0 / 2147483648.0;      // 2^-31
}  // namespace

VHRandFunctionNode::VHRandFunctionNode() { scratchSize = 8; }

double VHRandFunctionNode::next(std::uint32_t* seed) {
  // Unsigned arithmetic wraps modulo 2^32; the low 31 bits are kept.
  *seed = (*seed * kMultiplier + kIncrement) & 0x7FFFFFFFu;
  // The state advances before it is scaled, so the seed itself is not the first result: seed 1
  // becomes 0x1AE09294 and returns about 0.20998.
  return static_cast<double>(*seed) * kScale;
}

void VHRandFunctionNode::getResultFormat(std::int32_t* type, std::int32_t* length,
                                         std::int32_t* variable, void** format) {
  vhnumericfunction_result_format(type, length, variable, format);
}

bool VHRandFunctionNode::getFixedResultLength(std::int32_t* length) {
  *length = 8;
  return true;
}

bool VHRandFunctionNode::getExpectedArgumentClass(std::int32_t, std::int32_t* cls) {
  *cls = kTypeClassNumeric;
  return true;
}

int VHRandFunctionNode::getExpectedArgumentDescription(std::int32_t, const char** text,
                                                       std::int32_t* length) {
  *text = getNumberKindName(false);
  *length = static_cast<std::int32_t>(std::strlen(*text));
  return 1;
}

bool VHRandFunctionNode::checkArgument(std::int32_t, ValueAttributes* argument,
                                       const TextPosition* at) {
  std::int64_t seed = 0;
  // The upper limit keeps the seed within the 31 bits that next() retains: 2147483647 is accepted,
  // while 0 and 2147483648 are refused.
  if (getIntegralConstantArgument(argument, &seed) && seed > 0 && seed <= 0x7FFFFFFF) {
    seed_ = static_cast<std::uint32_t>(seed);
    return true;
  }
  TokenLocation where{};
  vhperr(kMsgInvalidSeed, 32, messageLocation(at, &where), 0);
  argument->valid = 0;
  return false;
}

void VHRandFunctionNode::getArgumentFormat(std::int32_t, FieldProcessingInfo*,
                                           std::int32_t* type, std::int32_t* length,
                                           std::int32_t* fixed, void** format) {
  vhnumericfunction_argument_format(type, length, fixed, format);
}

int VHRandFunctionNode::evaluate(RecordInstance*, ValueEvaluationState*,
                                 const unsigned char** value, std::int32_t* bitOffset,
                                 std::int32_t* length, ValueResultFormat* format,
                                 std::int32_t* status) {
  *status = 0;
  // Each call changes seed_, so the result depends on how many evaluations this node has already
  // made, and two threads must not evaluate the same node.
  storeDoubleResult(next(&seed_), 0, value, bitOffset, length, format);
  return 0;
}
