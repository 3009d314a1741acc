// Type combination by type class; see vhcmbtyp.h.
#include "engine/definitions/vhcmbtyp.h"

#include <algorithm>

#include "common/ValueHandling/FieldEncodingDescriptor.h"
#include "common/ValueHandling/UnicodeFieldTests.h"
#include "engine/api/vherrframe.h"
#include "engine/definitions/ValueAttributes.h"
#include "engine/conversions/FieldEncodings.h"
#include "engine/conversions/vhcombf.h"
#include "engine/conversions/vhdtclas.h"
#include "engine/conversions/vhdtpair.h"
#include "engine/conversions/vhfldatt.h"

namespace {

bool known(int32_t type) { return type >= 0 && type <= 22; }

constexpr int32_t kTextAsItStands = 0;  // an encoding descriptor's charset: no encoding of its own

// The combination of two texts' encodings (vhcombfg); none where it is text as it stands.
void* combinedTextEncoding(const void* first, const void* second) {
  auto* combined = static_cast<FieldEncodingDescriptor*>(vhcombfg(0, first, second));
  return combined->code != kTextAsItStands ? combined : nullptr;
}

}  // namespace

int vh_types_comparable(int32_t leftType, const void* leftFormat, int32_t rightType,
                        const void* rightFormat) {
  if (!known(leftType) || !known(rightType)) return 0;
  if (leftType == 20 || rightType == 20) return 1;
  const int leftClass = vhdtclas(leftType);
  const int rightClass = vhdtclas(rightType);
  if (leftClass != kTypeClassDatetime && rightClass != kTypeClassDatetime) {
    return leftClass == rightClass ? 1 : 0;
  }
  const int other = leftClass == kTypeClassDatetime ? rightClass : leftClass;
  if (other != kTypeClassDatetime && other != kTypeClassNumeric) return 0;
  return vh_datetime_conversion_ok(leftType, leftFormat, rightType, rightFormat);
}

int vh_combine_formats(const ValueAttributes* a, const ValueAttributes* b, int op,
                       ValueAttributes* result) {
  constexpr int kMsgOperandsMismatch = 1450;
  if (op == -1) {
    // The two values of a choice: the combined-type rules of the data conversions.
    CombinedAttributes combined{12, nullptr, 0, 0, -1, -1, 0};
    const int status = vhcombf(a, b, &combined, 1, nullptr);
    if (status != 42) return status;
    result->dataType = static_cast<uint32_t>(combined.dataType);
    result->format = combined.information;
    result->length = combined.length;
    result->layoutAttribute = a->dataType == 20 ? b->layoutAttribute : a->layoutAttribute;
    result->digits = combined.dataType == 16 ? combined.integerDigits : std::max(a->digits, b->digits);
    result->decimals = combined.dataType == 16 ? combined.fractionDigits : combined.scale;
    return 42;
  }
  if (!known(static_cast<int32_t>(a->dataType)) || !known(static_cast<int32_t>(b->dataType))) {
    return kMsgOperandsMismatch;
  }
  // A null value takes the other side's form.
  const ValueAttributes* left = a;
  const ValueAttributes* right = b;
  if (left->dataType == 20) std::swap(left, right);
  const int leftClass = vhdtclas(static_cast<int32_t>(left->dataType));
  const int rightClass = vhdtclas(static_cast<int32_t>(right->dataType));
  if (right->dataType != 20 && leftClass != rightClass) return kMsgOperandsMismatch;
  result->dataType = left->dataType;
  result->format = left->format;
  result->layoutAttribute = left->layoutAttribute;
  result->digits = std::max(left->digits, right->digits);
  result->decimals = std::max(left->decimals, right->decimals);
  if (leftClass == kTypeClassCharacter && op == 0) {
    // A concatenation: the lengths add up; an open length stays open. Texts of which either
    // needs conversion are joined in an encoding of their own (vh_joined_text_encoding), the
    // one the join is read in: the task's characters are text as it stands, as a join that
    // begins with a constant is.
    result->length = left->length > 0 && right->length > 0 ? left->length + right->length : 0;
    if (right->dataType != 20 &&
        (unicode_field_needs_conversion(static_cast<int32_t>(left->dataType), left->format) != 0 ||
         unicode_field_needs_conversion(static_cast<int32_t>(right->dataType), right->format) != 0))
      result->format = combinedTextEncoding(left->format, right->format);
    return 42;
  }
  if (leftClass == kTypeClassNumeric && (op >= 0 || left->dataType != right->dataType)) {
    // Arithmetic (or a choice between numbers of different types) is carried out in doubles.
    result->dataType = 11;
    result->format = nullptr;
    result->length = 8;
    return 42;
  }
  result->length = left->length > 0 && right->length > 0 ? std::max(left->length, right->length)
                                                         : 0;
  return 42;
}

void* vh_joined_text_encoding(const void* first, const void* second) {
  if (void* combined = combinedTextEncoding(first, second)) return combined;
  FieldEncodingDescriptor* local = nullptr;
  makeCharEncodingDescriptor(kEncodingLocal, &local);
  return local;
}

uint32_t vh_combine_occurrence(uint32_t a, uint32_t b) { return std::max(a, b); }

int32_t vh_combine_extent_kinds(int32_t a, int32_t b) {
  static constexpr int8_t kCombined[5][5] = {{0, 0, 0, 0, 0},
                                             {0, 1, 2, 3, 4},
                                             {0, 2, 2, 3, 4},
                                             {0, 3, 3, 3, 4},
                                             {0, 4, 4, 4, 4}};
  if (a < 0 || a > 4 || b < 0 || b > 4) vhinterr("vh_combine_extent_kinds", 1);
  return kCombined[a][b];
}
