// Pre-evaluation of constants; see vhprepop.h.
#include "engine/definitions/vhprepop.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/FieldProcessingInfo.h"
#include "engine/definitions/ProcessingDescriptor.h"
#include "engine/definitions/ValueAttributes.h"
#include "engine/definitions/vhckltos.h"
#include "engine/conversions/vhcvfix.h"
#include "engine/tasks/vhvalset.h"

namespace {

constexpr uint32_t kTypeDatetime = 15;
constexpr uint32_t kTypeEditedNumeric = 16;
constexpr uint32_t kTypeDouble = 11;
constexpr uint32_t kTypeNull = 20;

// A side without a value descriptor counts as not constant.
bool isConstant(const FieldProcessingInfo* info) {
  return info->valueDescriptor != nullptr && info->valueDescriptor->kind == kDescConstant;
}

// Zero has one digit and 1000 has four. The bound of 10 is tested before the comparison, so the
// limit that wraps after 1000000000 is never used.
int32_t digitCount(uint32_t magnitude) {
  int32_t digits = 1;
  for (uint32_t limit = 10; digits < 10 && magnitude >= limit; limit *= 10) ++digits;
  return digits;
}

}  // namespace

// The given side is never modified: the caller gets either the same pointer or a new description,
// and must go on with the returned one.
FieldProcessingInfo* vhprepop(FieldProcessingInfo* side, const FieldProcessingInfo* other) {
  if (side->dataType == kTypeNull) vhinterr("vhprepop", 1);
  if ((side->dataType == kTypeDatetime && other->dataType == kTypeDatetime) ||
      other->dataType == kTypeEditedNumeric || side->collationNumber != other->collationNumber)
    return side;
  if (side->dataType != kTypeEditedNumeric || !isConstant(side) || isConstant(other)) return side;
  const ProcessingDescriptor* constant = side->valueDescriptor;
  // The routine is chosen for this exact source length, and without one the constant stays as
  // text.
  ConversionRoutine routine = vhcvfix(static_cast<int32_t>(kTypeEditedNumeric),
                                      static_cast<int32_t>(side->length),
                                      static_cast<int32_t>(kTypeDouble), 8);
  if (routine == nullptr) return side;
  auto* bytes = static_cast<double*>(vhgtmef(sizeof(double)));
  // The routine reports its failures by its answer instead of raising them: an overflow keeps
  // the constant as it was.
  ConversionStatus status{0, -1, -1};
  // Only the answer 42 means success. On anything else the 8-byte buffer is given back, through a
  // void pointer variable because vhfrmef takes the address of one.
  if (routine(constant->slot[0].pointer, static_cast<int32_t>(side->length), bytes, 8, &status) !=
      42) {
    void* block = bytes;
    vhfrmef(&block);
    return side;
  }
  ProcessingDescriptor* value = vh_new_value_descriptor(bytes, 0, 8);
  value->dataType = static_cast<int32_t>(kTypeDouble);
  // Field, collation and the length flags carry over from the side; only type, length and value
  // are new.
  return vh_new_field_processing_info(kTypeDouble, 8, side->varyingLength, side->mayBeShort,
                                      side->field, value, side->collation, nullptr, nullptr,
                                      nullptr);
}

// Computes in double, prints the value, then stores it as an integer or as that text. Each return
// of 1 comes before the first write to result, so a caller can keep the unfolded operation.
int vh_fold_constant_arithmetic(int op, const ValueAttributes* left,
                                const ValueAttributes* right, ValueAttributes* result) {
  double x = 0;
  double y = 0;
  if (vh_constant_to_double(&left->constant, &x) == 0 ||
      vh_constant_to_double(&right->constant, &y) == 0)
    return 1;
  const int32_t a = left->constant.constantDecimals;
  const int32_t b = right->constant.constantDecimals;
  double value = 0;
  int32_t scale = -1;
  // A scale of -1 means unknown, and one operand with negative decimals makes the result unknown
  // too. 1.5 + 2.25 gets scale 2, 1.25 * 0.5 gets scale 3, and a division keeps -1.
  switch (op) {
    case 0: value = x + y; scale = a < 0 || b < 0 ? -1 : (a > b ? a : b); break;
    case 1: value = x - y; scale = a < 0 || b < 0 ? -1 : (a > b ? a : b); break;
    case 2: value = x * y; scale = a < 0 || b < 0 ? -1 : a + b; break;
    case 3:
      if (y == 0) return 1;
      value = x / y;
      break;
    default: vhinterr("vhprepop", 2);
  }
  // A product such as 1e200 * 1e200 overflows to infinity and is not folded.
  if (!std::isfinite(value)) return 1;
  // Removes binary residue: 0.1 + 0.2 at scale 1 is multiplied to about 3, rounded and divided
  // back to 0.3.
  if (scale > 0) {
    const double factor = std::pow(10.0, scale);
    value = std::round(value * factor) / factor;
  }
  // Always with a period, whatever locale the caller set: the text is a constant of the task.
  char text[400];
  // A known scale prints in fixed form and keeps trailing zeros, so 3.5 at scale 2 becomes 3.50.
  // Otherwise 17 significant digits are used, enough to identify a double exactly. One byte is
  // held back for the terminator.
  const std::to_chars_result printed =
      scale >= 0 ? std::to_chars(text, text + sizeof text - 1, value, std::chars_format::fixed,
                                 scale > 300 ? 300 : scale)
                 : std::to_chars(text, text + sizeof text - 1, value, std::chars_format::general, 17);
  // A text that does not fit the buffer ends here and leaves the operation unfolded.
  if (printed.ec != std::errc()) return 1;
  *printed.ptr = '\0';
  const int length = static_cast<int>(printed.ptr - text);
  if (length <= 0) return 1;
  const double magnitude = std::fabs(value);
  // The test is on the scale, not on the value: 6 / 2 has an unknown scale and is stored as the
  // text 3. The limit also keeps the casts below in range, so -2147483648 becomes text.
  if (scale == 0 && magnitude <= static_cast<double>(std::numeric_limits<int32_t>::max())) {
    const auto integer = static_cast<uint32_t>(magnitude);
    result->dataType = value < 0 ? 14 : 13;
    result->length = 4;
    result->digits = digitCount(integer);
    result->decimals = 0;
    result->constant.constantKind = 8;
    result->constant.integer = static_cast<int32_t>(integer);
    result->constant.sign = value < 0 ? -1 : 1;
    result->constant.constantDigits = result->digits;
    result->constant.constantDecimals = 0;
    result->isConstant = 1;
    return 0;
  }
  int32_t digits = 0;
  int32_t decimals = 0;
  bool fraction = false;
  // For 3.75 this counts three digits, two of them decimals, which leaves one integer digit for
  // the digits field.
  for (int i = 0; i < length; ++i) {
    if (text[i] == '.') fraction = true;
    if (text[i] >= '0' && text[i] <= '9') {
      ++digits;
      if (fraction) ++decimals;
    }
  }
  // The copy includes the terminator, while the lengths stored below leave it out.
  auto* stored = static_cast<char*>(vhgtmps(length + 1));
  std::memcpy(stored, text, static_cast<size_t>(length) + 1);
  result->dataType = kTypeEditedNumeric;
  result->length = length;
  result->digits = digits - decimals;
  result->decimals = scale >= 0 ? scale : decimals;
  result->constant.constantKind = 16;
  result->constant.pointer = stored;
  result->constant.textLength = length;
  result->constant.constantDigits = digits - decimals;
  result->constant.constantDecimals = result->decimals;
  // A minus sign is part of the stored text, so the sign field stays 1 even for a negative value.
  result->constant.sign = 1;
  result->isConstant = 1;
  return 0;
}
