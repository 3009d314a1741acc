// LengthOf; see VHLengthFunctionNode.h.
#include "engine/functions/VHLengthFunctionNode.h"

#include <cstring>

#include "engine/conversions/vhrvfld.h"

namespace {
constexpr std::int32_t kDigits = 10;
}  // namespace

// The scratch buffer must hold the ten bytes that evaluate writes for each value, whether digits
// or blanks, so its size is tied to kDigits.
VHLengthFunctionNode::VHLengthFunctionNode() { scratchSize = kDigits; }

void VHLengthFunctionNode::getResultFormat(std::int32_t* type, std::int32_t* length,
                                           std::int32_t* variable, void** format) {
  *type = 1;
  *length = kDigits;
  *variable = 0;
  *format = nullptr;
}

bool VHLengthFunctionNode::getFixedResultLength(std::int32_t* length) {
  *length = kDigits;
  return true;
}

int VHLengthFunctionNode::evaluate(RecordInstance* record, ValueEvaluationState* state,
                                   const unsigned char** value, std::int32_t* bitOffset,
                                   std::int32_t* length, ValueResultFormat* format,
                                   std::int32_t* status) {
  const unsigned char* bytes = nullptr;
  std::int32_t byteLength = 0;
  // Only the length is used; the value's bytes are fetched and then ignored. For a null argument
  // the result is ten blanks instead of digits, and the null status stays set for the caller.
  const int result = readArgument(1, record, state, &bytes, &byteLength, format, status);
  if (*status == kValueNull) {
    fillWithSpace(kDigits);
  } else {
    // The length as an unsigned 32-bit number in ten decimal digits, leading zeros kept: the
    // zeros first, then only the digits the length has.
    auto rest = static_cast<std::uint32_t>(byteLength > 0 ? byteLength : 0);
    std::memset(scratch, '0', kDigits);
    // Digits are written from the right until nothing is left: 305 gives 5, 0, 3 and so
    // "0000000305", while 0 skips the loop and stays all zeros. The largest 32-bit value has ten
    // digits, so the index cannot run below 0.
    for (std::int32_t i = kDigits - 1; rest != 0; --i) {
      scratch[i] = static_cast<unsigned char>('0' + rest % 10);
      rest /= 10;
    }
  }
  *format = vh_empty_result_format();
  *value = scratch;
  *bitOffset = 0;
  *length = kDigits;
  return result;
}
