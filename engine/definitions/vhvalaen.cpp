// Arithmetic expressions of values; see vhvalchk.h.
//
// Both operands of a binary operator must be of one type class: numbers take every operator,
// texts only + (a concatenation). When both operands are numeric constants the expression is
// computed now and replaced by its constant.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/ValueAttributes.h"
#include "engine/definitions/vhckltos.h"
#include "engine/definitions/vhckmsg.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/conversions/vhdtclas.h"
#include "engine/definitions/vhvalchk.h"
#include "engine/fields/FieldResolution.h"
#include "engine/conversions/vhopcls.h"

namespace {

// Checks an arithmetic node from its operands upwards and describes the outcome in one
// ValueAttributes. vhvalaen hands a node of arity 1 to vhvaluop and one of arity 0 to vhvalbop;
// both check their operands through vhvalvl, so a nested expression comes back here by recursion.
// An operand's replacement is put into the node before the node's own result is worked out. The
// verdict travels in valid while the return value carries the circular mark, so a caller has to
// look at both. A constantKind of 12 tells vhvalaen that vhvalbop left no constant to put in the
// expression's place.
constexpr int kMsgOperandsMismatch = 1450;  // OPERANDMM
constexpr int kMsgNumericOnly = 1027;       // NUMFLDONLY
constexpr int kMsgLiteralTooLarge = 1026;   // ARITHLITOVERFL
constexpr int kMsgArithmeticOverflow = 1025;  // ARITHOVERFL
constexpr int kNegation = 5;

// Computes a op b into the result's constant: an integer when the value is a whole number that
// fits 32 bits, else an edited-numeric text. False when the operation overflows or divides by 0.
bool foldConstants(double a, double b, int op, ValueAttributes* result) {
  double value = 0;
  switch (op) {
    case 0: value = a + b; break;
    case 1: value = a - b; break;
    case 2: value = a * b; break;
    case 3:
      // A zero divisor is refused before the division; vhvalbop then reports it with the same
      // message, 1025, as an overflow.
      if (b == 0) return false;
      value = a / b;
      break;
    default: return false;
  }
  // Finite operands can still give infinity, as 1e200 * 1e200 does, and neither constant form
  // below could hold that.
  if (!std::isfinite(value)) return false;
  const double magnitude = std::fabs(value);
  // The sign is kept apart from the magnitude in both forms, so the number text built below has no
  // minus.
  result->constant.sign = value < 0 ? -1 : 1;
  // The limit is the same for both signs: -2147483648 has the magnitude 2147483648, one too many,
  // and becomes a text.
  if (magnitude == std::floor(magnitude) && magnitude <= 2147483647.0) {
    vh_value_integer_constant(static_cast<uint32_t>(magnitude), result);
    return true;
  }
  // The largest finite double has 309 integer digits; with the period and 15 decimals that makes
  // 325 characters, which fit.
  char buffer[400];
  // Always with a period: the constant text is read back in the task texts' own form.
  const std::to_chars_result printed =
      std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::fixed, 15);
  if (printed.ec != std::errc()) return false;
  int written = static_cast<int>(printed.ptr - buffer);
  if (written <= 0) return false;
  while (written > 1 && buffer[written - 1] == '0') --written;
  // 6 / 4 prints as 1.500000000000000 and is cut to 1.5. 10000000000 loses its decimals up to the
  // period, and this line then drops the period too.
  if (buffer[written - 1] == '.') --written;
  // The result keeps a pointer to the text, so it has to move out of the local buffer.
  auto* text = static_cast<char*>(vhgtmps(written + 1));
  std::memcpy(text, buffer, written);
  text[written] = '\0';
  // A decimals value of -1 means no period seen yet. For 1.5 the loop ends with 2 digits and 1
  // decimal.
  int32_t digits = 0, decimals = -1;
  for (int i = 0; i < written; ++i) {
    if (text[i] == '.') decimals = 0;
    else if (decimals >= 0) ++decimals, ++digits;
    else ++digits;
  }
  result->dataType = 16;
  // The length counts a place for the minus while textLength does not: -1.5 has length 4 and
  // textLength 3.
  result->length = written + (value < 0 ? 1 : 0);
  result->constant.constantKind = 16;
  result->constant.pointer = text;
  result->constant.textLength = written;
  result->constant.constantDigits = digits;
  result->constant.constantDecimals = decimals < 0 ? 0 : decimals;
  return true;
}

// The negated type of a numeric type.
int32_t negatedType(int32_t type) {
  // Types 13 and 14 swap, so negating twice gives the first type back. Types 1 and 9 become 2 and
  // 8, which then stay as they are.
  switch (type) {
    case 1: return 2;
    case 9: return 8;
    case 13: return 14;
    case 14: return 13;
    case 2: case 3: case 4: case 5: case 6: case 7: case 8: case 10: case 11: case 16: case 18:
    case 22:
      return type;
    default:
      vhinterr("vhgtngdt", 1);
  }
}

// Puts a valid operand's replacement into the node's operand slot. The pointer is cleared in
// either case, because vhvaluop passes its own result here and a replacement left in it would
// reach the caller as one for the whole negation.
void takeReplacement(ValueSpec** operand, ValueAttributes* attributes) {
  if (attributes->valid == 1 && attributes->replacement != nullptr) {
    *operand = static_cast<ValueSpec*>(attributes->replacement);
  }
  attributes->replacement = nullptr;
}

void processAsDouble(ValueAttributes* result) {
  result->hasProcessingFormat = 1;
  result->processingType = 11;
  result->processingLength = 8;
}

}  // namespace

int vhvalaen(ValueSpec* value, const TextPosition* location, FieldResolutionContext* context,
             ReferenceSet* references, ValueAttributes* result) {
  if (value->valueKind != 2) vhinterr("vhvalaen", 77);
  auto* node = static_cast<ArithmeticNode*>(value->node);
  // A unary node leaves here without the replacement step, so a negated constant stays a node and
  // its sign lives in the attributes.
  if (node->nodeArity == 1) return vhvaluop(node, location, context, references, result);
  if (node->nodeArity != 0) vhinterr("VHVALAEN", 1);
  const int circular = vhvalbop(node, location, context, references, result);
  if (result->valid == 1 && result->constant.constantKind != 12) {
    // The expression is a constant now: a constant operand takes its place.
    ConditionOperand* operand = nullptr;
    vh_new_condition_operand(&operand);
    // The text form joins the sign and the digits again: sign -1 with 1.5 is stored as -1.5,
    // length 4. Case 6 of vhvalctv takes them apart when the value is checked again.
    if (result->constant.constantKind == 16) {
      const bool negative = result->constant.sign < 0;
      const int32_t length = result->constant.textLength + (negative ? 1 : 0);
      auto* text = static_cast<char*>(vhgtmps(length + 1));
      if (negative) text[0] = '-';
      std::memcpy(text + (negative ? 1 : 0), result->constant.pointer,
                  static_cast<size_t>(result->constant.textLength));
      operand->constantKind = 6;
      operand->valueWords[0] = 16;
      operand->valueWords[1] = static_cast<uintptr_t>(length);
      operand->valueWords[2] = reinterpret_cast<uintptr_t>(text);
    } else {
      // The magnitude is at most 2147483647, so the signed product survives the cut to 32 bits
      // that vhvalctv makes when it reads the word back.
      operand->constantKind = 3;
      const int64_t signedValue =
          static_cast<int64_t>(result->constant.sign) * result->constant.integer;
      operand->valueWords[0] = static_cast<uintptr_t>(signedValue);
    }
    // Kind and node have to change together, since the kind decides how the node pointer is read.
    // A later check of this value goes to vhvalctv.
    value->valueKind = 1;
    value->node = operand;
  }
  return circular;
}

int vhvalbop(ArithmeticNode* node, const TextPosition* location, FieldResolutionContext* context,
             ReferenceSet* references, ValueAttributes* result) {
  if (node->nodeArity != 0) vhinterr("VHVALBOP", 1);
  ValueAttributes left{};
  ValueAttributes right{};
  vh_init_field_attributes(&left);
  vh_init_field_attributes(&right);
  // Both operands are checked before either verdict is looked at, so errors in the right one are
  // reported even when the left one is invalid.
  int circular = vhvalvl(node->left, location, context, references, &left);
  circular |= vhvalvl(node->right, location, context, references, &right);
  takeReplacement(&node->left, &left);
  takeReplacement(&node->right, &right);
  // Set ahead of the tests so that each early return below leaves the result invalid.
  result->valid = 0;
  if (left.valid != 1 || right.valid != 1) return circular;

  const int leftClass = vhdtclas(static_cast<int32_t>(left.dataType));
  const int rightClass = vhdtclas(static_cast<int32_t>(right.dataType));
  // Type 21 is refused even when both operands have it and their classes agree.
  if (leftClass != rightClass || left.dataType == 21 || right.dataType == 21) {
    vhck_report(kMsgOperandsMismatch, 32, location);
    return circular;
  }
  const bool numeric = leftClass == kTypeClassNumeric;
  if (!numeric && !(leftClass == kTypeClassCharacter && node->op == 0)) {
    vhck_report(kMsgNumericOnly, 32, location);
    return circular;
  }
  // Past the tests above the class is numeric or character, so this folds numbers; two constant
  // texts go on to the combination below.
  if (left.isConstant == 1 && right.isConstant == 1 && leftClass != kTypeClassCharacter) {
    result->usage = left.usage | right.usage;
    result->nullIndication = 1;
    double a = 0, b = 0;
    if (vh_constant_to_double(&left.constant, &a) == 0 ||
        vh_constant_to_double(&right.constant, &b) == 0) {
      vhck_report(kMsgLiteralTooLarge, 32, location);
      return circular;
    }
    if (!foldConstants(a, b, node->op, result)) {
      vhck_report_text(kMsgArithmeticOverflow, 32, nullptr, context->currentFieldName.data,
                       context->currentFieldName.length);
      return circular;
    }
    result->valid = 1;
    result->isConstant = 1;
    return circular;
  }
  vh_combine_value_types(&left, &right, result, node->op, location);
  if (result->valid == 1) {
    if (vhdtclas(static_cast<int32_t>(result->dataType)) == kTypeClassNumeric) {
      processAsDouble(result);
    }
    vh_check_constant_double(result, location);
    // Two constant texts also end up here, and their concatenation counts as not constant. Without
    // the 12, vhvalaen would replace the expression by a constant that was not computed.
    result->isConstant = 0;
    result->constant.constantKind = 12;
  }
  return circular;
}

int vhvaluop(ArithmeticNode* node, const TextPosition* location, FieldResolutionContext* context,
             ReferenceSet* references, ValueAttributes* result) {
  if (node->nodeArity != 1) vhinterr("vhvaluop", 1);
  const int circular = vhvalvl(node->left, location, context, references, result);
  // The operand was checked straight into the caller's result, so from here on its attributes are
  // changed in place into those of the negation.
  takeReplacement(&node->left, result);
  if (result->valid != 1) return circular;
  if (vhdtclas(static_cast<int32_t>(result->dataType)) != kTypeClassNumeric) {
    vhck_report(kMsgNumericOnly, 32, location);
    result->valid = 0;
    return circular;
  }
  // Any other unary operator passes the operand's attributes on unchanged, once the operand is
  // known to be numeric.
  if (node->op != kNegation) return circular;
  const int32_t type = negatedType(static_cast<int32_t>(result->dataType));
  // An unsigned numeric text gains a sign position when it becomes signed.
  if (result->dataType == 1 && type == 2) result->length += 1;
  result->dataType = static_cast<uint32_t>(type);
  if (result->isConstant != 1) processAsDouble(result);
  if (result->isConstant == 1 && result->constant.constantKind == 16) {
    const auto* text = static_cast<const char*>(result->constant.pointer);
    // The value's sign is the text's own minus combined with the sign field, and length has to
    // count a minus exactly when the value is negative. A text 1.5 with sign -1 and length 4
    // becomes positive and drops to 3; a text -1.5 with sign -1 is positive at length 3 and grows
    // to 4.
    const bool leadingMinus = result->constant.textLength > 0 && text[0] == '-';
    const bool negative = result->constant.sign < 0;
    if ((negative && !leadingMinus) || (!negative && leadingMinus)) {
      result->length -= 1;
    } else {
      result->length += 1;
    }
  }
  result->layoutAttribute = 0;
  // The constant's text is left alone; the negation is recorded in the sign, which is why the
  // length was settled from the old sign first.
  result->constant.sign = -result->constant.sign;
  return circular;
}
