// The shared value productions; see vhsaexp.h.
#include "engine/language/vhsaexp.h"

#include <cstring>

#include "engine/api/vhmem.h"
#include "engine/language/vhsymref.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/language/vhsaval.h"
#include "engine/functions/VHFunctionNode.h"
#include "engine/execution/vhruntimevariables.h"

namespace {

// The kind of a value decides what its payload is: a ValueNode for a field, a ConditionOperand for
// a constant, an ArithmeticNode, nothing for NULL, or a VHFunctionNode. Kind and payload must be
// passed to vhsa_new_value as a matching pair.
constexpr std::int32_t kValueField = 0;
constexpr std::int32_t kExpressionValueConstant = 1;
constexpr std::int32_t kExpressionValueArithmetic = 2;
constexpr std::int32_t kValueNull = 8;
constexpr std::int32_t kValueFunction = 9;

// The kind of a constant decides how its value words are read: text and length for strings and
// bits, the number itself for an integer, and a pair of words for the two longer number forms.
constexpr std::int32_t kExpressionConstantString = 1;
constexpr std::int32_t kConstantBits = 2;
constexpr std::int32_t kExpressionConstantInteger = 3;
constexpr std::int32_t kExpressionConstantLargeInteger = 4;
constexpr std::int32_t kExpressionConstantDecimal = 5;

// A cell of the argument ring of a function call (addressed by its last cell).
struct ArgumentCell {
  ValueSpec* value;
  // The last cell points back to the first, so one pointer gives both the place to append and the
  // start of the list.
  ArgumentCell* next;
};

// Null means the phrase carries no value, usually because an operand was refused; the builders
// below pass that on without a second message.
ValueSpec* valueOf(const ParserValue* phrase) {
  return vhsa_has_pointer(phrase) ? static_cast<ValueSpec*>(phrase->first.pointer) : nullptr;
}

int setValue(ParserValue* result, ValueSpec* value) {
  vhsa_set_pointer(result, value);
  return kAnswerContinue;
}

// A binary node when both sides have values; no value otherwise.
int binary(std::int32_t op, const ParserValue* left, const ParserValue* right,
           ParserValue* result) {
  ValueSpec* l = valueOf(left);
  ValueSpec* r = valueOf(right);
  if (l == nullptr || r == nullptr) {
    vhsa_set_none(result);
    return kAnswerContinue;
  }
  ArithmeticNode* node = nullptr;
  vh_new_small_node(&node);
  // Arity 0 marks a node with two sides and 1 a negation. The operators are 0 add, 1 subtract, 2
  // multiply, 3 divide and, for negation, 5.
  node->nodeArity = 0;
  node->op = op;
  node->left = l;
  node->right = r;
  return setValue(result, vhsa_new_value(kExpressionValueArithmetic, node));
}

int negated(const ParserValue* operand, ParserValue* result) {
  ValueSpec* value = valueOf(operand);
  if (value == nullptr) {
    vhsa_set_none(result);
    return kAnswerContinue;
  }
  ArithmeticNode* node = nullptr;
  vh_new_small_node(&node);
  // Only the left side is set for a negation. The literal is not folded, so -5 becomes a negation
  // node over the constant 5.
  node->nodeArity = 1;
  node->op = 5;
  node->left = value;
  return setValue(result, vhsa_new_value(kExpressionValueArithmetic, node));
}

// A field by name, with the side written before it (0 none).
int fieldReference(const ParserValue* name, const SourceLocation* nameAt, std::int32_t side,
                   const SourceLocation* sideAt, ParserValue* result) {
  NameReference* reference = vhsymref_from_operand(name);
  if (reference == nullptr) {
    vhsa_set_none(result);
    return kAnswerContinue;
  }
  ValueNode* node = nullptr;
  vh_new_value_node(&node);
  node->target = reference;
  node->referenceKind = 2;
  node->nameLocation = vhsa_position(nameAt);
  // Side 1 or 2 comes from the side productions; with 0 the side and its location are left as the
  // new node has them.
  if (side != 0) {
    node->joinSide = side;
    node->sideLocation = vhsa_position(sideAt);
  }
  return setValue(result, vhsa_new_value(kValueField, node));
}

int number(const ParserValue* token, const SourceLocation* at, ParserValue* result) {
  // The constant's kind and its value words are both derived from the token's kind, by two
  // functions that must treat each kind alike.
  ConditionOperand* constant = vhsa_new_constant(vhsa_number_constant_kind(token), at);
  vhsa_set_number_constant(constant, token);
  return setValue(result, vhsa_new_value(kExpressionValueConstant, constant));
}

int string(const ParserValue* token, std::int32_t repeat, const SourceLocation* at,
           ParserValue* result) {
  ConditionOperand* constant = vhsa_new_constant(kExpressionConstantString, at);
  // The repetition is recorded, not carried out: 3 before 'ab' stores a repeat count of 3 and a
  // length of 2.
  constant->repeatCount = repeat;
  constant->valueWords[0] = reinterpret_cast<uintptr_t>(vhsa_text(token));
  constant->valueWords[1] = static_cast<uintptr_t>(vhsa_length(token));
  constant->valueWords[2] = static_cast<uintptr_t>(token->fourth);
  // The lexer marks a string whose text kept an unresolved variable reference.
  constant->unresolvedVariable = token->fifth == kValueReferenceUnresolved ? 1 : 0;
  return setValue(result, vhsa_new_value(kExpressionValueConstant, constant));
}

int bits(const ParserValue* token, std::int32_t repeat, const SourceLocation* at,
         const int* reportErrors, ParserValue* result) {
  // An empty bit string is refused with message 207, whereas a character string may be empty.
  if (vhsa_length(token) <= 0) return vhsa_fault(207, reportErrors, at, result);
  ConditionOperand* constant = vhsa_new_constant(kConstantBits, at);
  constant->repeatCount = repeat;
  constant->valueWords[0] = reinterpret_cast<uintptr_t>(vhsa_text(token));
  constant->valueWords[1] = static_cast<uintptr_t>(vhsa_length(token));
  return setValue(result, vhsa_new_value(kExpressionValueConstant, constant));
}

// The repeat count before a literal: an integer, not 0 (zeroMessage) and, for bit strings, not
// below 1. A count sizes the value built from the literal, so it is never taken unchecked.
bool repeatCount(const ParserValue* count, const SourceLocation* at, int zeroMessage,
                 const int* reportErrors, std::int32_t* out) {
  // A large integer is another token kind and gets message 235 like any non-integer. Zero and
  // negative counts share the caller's message. The output is written only on success, so callers
  // must test the answer first.
  if (count->kind != kValueInteger) {
    vhsa_report(235, reportErrors, at);
    return false;
  }
  if (count->first.integer < 1) {
    vhsa_report(zeroMessage, reportErrors, at);
    return false;
  }
  *out = count->first.integer;
  return true;
}

// The phrase has five symbols, with the name three below the last and the arguments one below. A
// refused or unknown name gives no value, which the enclosing expression then inherits; the answer
// is still to continue.
int functionCall(ParserValue* top, SourceLocation* at, int* reportErrors, ParserValue* result) {
  // FUNCTIONCALL function_name function_open argument_list_option close_parenthesis
  const ParserValue* name = top - 3;
  const SourceLocation* nameAt = at - 3;
  vhsa_set_none(result);
  if (name->kind != kValueWord) return kAnswerContinue;
  VHFunctionNode* node = newFunctionNode(vhsa_length(name), vhsa_text(name));
  if (node == nullptr) {
    vhsa_report(1886, reportErrors, nameAt);
    return kAnswerContinue;
  }
  ArgumentCell* first = nullptr;
  if (auto* last = static_cast<ArgumentCell*>(vhsa_has_pointer(top - 1) ? (top - 1)->first.pointer
                                                                        : nullptr);
      last != nullptr) {
    // The ring is cut after its last cell, giving a null-terminated list in written order. Without
    // this the loops below would not end.
    first = last->next;
    last->next = nullptr;
  }
  std::uint32_t count = 0;
  for (const ArgumentCell* cell = first; cell != nullptr; cell = cell->next) ++count;
  // The limits are compared unsigned, so a negative maximum would turn into a very large number
  // and set no upper bound.
  const auto fewest = static_cast<std::uint32_t>(node->getMinimumArgumentCount());
  const auto most = static_cast<std::uint32_t>(node->getMaximumArgumentCount());
  // The count is checked before any argument is added. On a mismatch message 1892 is reported and
  // the node is still returned, without arguments, so the expression around it stays whole.
  if (count < fewest || count > most) {
    vhsa_report(1892, reportErrors, nameAt);
  } else {
    for (const ArgumentCell* cell = first; cell != nullptr; cell = cell->next) {
      node->addArgument(cell->value);
    }
  }
  return setValue(result, vhsa_new_value(kValueFunction, node));
}

// Adds one argument to the ring and answers its last cell; the first argument comes without a
// list. For a, b, c the cell of a first points to itself, then b points to a and a to b, and
// finally c points to a. If the value is missing the ring is passed on unchanged, and a later
// argument can still start it.
int argument(const ParserValue* list, const ParserValue* expression, ParserValue* result) {
  auto* last = list != nullptr && vhsa_has_pointer(list)
                   ? static_cast<ArgumentCell*>(list->first.pointer)
                   : nullptr;
  // An argument without a value (after an error) is left out; the call has reported it.
  if (ValueSpec* value = valueOf(expression); value != nullptr) {
    auto* cell = static_cast<ArgumentCell*>(vhgtmps(sizeof(ArgumentCell)));
    cell->value = value;
    if (last == nullptr) {
      cell->next = cell;
    } else {
      cell->next = last->next;
      last->next = cell;
    }
    last = cell;
  }
  vhsa_set_pointer(result, last);
  return kAnswerContinue;
}

}  // namespace

// The choice must match the one in vhsa_set_number_constant: a kind added to one and not the other
// would have its words read in the wrong form.
std::int32_t vhsa_number_constant_kind(const ParserValue* token) {
  switch (token->kind) {
    case kValueInteger: return kExpressionConstantInteger;
    case kValueLargeInteger: return kExpressionConstantLargeInteger;
    default: return kExpressionConstantDecimal;
  }
}

void vhsa_set_number_constant(ConditionOperand* constant, const ParserValue* token) {
  switch (token->kind) {
    case kValueInteger:
      // The cast to 32 unsigned bits keeps the sign from spreading into the upper half of the
      // word: -1 is stored as 4294967295.
      constant->valueWords[0] = static_cast<std::uint32_t>(token->first.integer);
      break;
    case kValueLargeInteger:
      constant->valueWords[0] = reinterpret_cast<uintptr_t>(token->first.pointer);
      constant->valueWords[1] = static_cast<uintptr_t>(token->second.integer);
      break;
    default:
      constant->valueWords[0] = static_cast<uintptr_t>(token->first.integer);
      constant->valueWords[1] = reinterpret_cast<uintptr_t>(token->second.text);
      break;
  }
}

int vhsa_simple_name(ParserValue* top, SourceLocation* at, int* reportErrors,
                     ParserValue* result) {
  // The lexer's kinds other than a plain word, such as a qualified name, are refused with message
  // 472, so callers can rely on a word after success.
  if (top->kind != kValueWord) return vhsa_fault(472, reportErrors, at, result);
  *result = *top;
  return kAnswerContinue;
}

// A grammar's action translates its own rule number to a production and passes the stack tops on,
// so a grammar using these productions must keep their symbol order: operands are found by their
// distance from the top.
int vhsa_expression(ExpressionRule production, ParserValue* top, SourceLocation* at,
                    int* reportErrors, ParserValue* result) {
  using R = ExpressionRule;
  switch (production) {
    case R::kPassOn:
      *result = *top;
      return kAnswerContinue;
    case R::kAdd: return binary(0, top - 2, top, result);
    case R::kSubtract: return binary(1, top - 2, top, result);
    // The operator symbol carries 0 or 1 from the plus and minus productions below, which are the
    // add and subtract numbers that binary expects.
    case R::kAddWithOperator: return binary((top - 1)->first.integer, top - 2, top, result);
    case R::kPlusCode:
      vhsa_set_code(result, kPhraseCode, 0);
      return kAnswerContinue;
    case R::kMinusCode:
      vhsa_set_code(result, kPhraseCode, 1);
      return kAnswerContinue;
    case R::kMultiply: return binary(2, top - 2, top, result);
    case R::kDivide: return binary(3, top - 2, top, result);
    case R::kField: return fieldReference(top, at, 0, nullptr, result);
    case R::kSideField:
      // The side lies two below the field name, with one symbol between them.
      return fieldReference(top, at, (top - 2)->first.integer, at - 2, result);
    case R::kNumber: return number(top, at, result);
    case R::kString: return string(top, 1, at, result);
    case R::kRepeatedString: {
      std::int32_t count = 0;
      if (!repeatCount(top - 1, at - 1, 633, reportErrors, &count)) {
        vhsa_set_none(result);
        return kAnswerError;
      }
      // The constant is located at its count, where the phrase begins.
      return string(top, count, at - 1, result);
    }
    case R::kBits: return bits(top, 1, at, reportErrors, result);
    case R::kRepeatedBits: {
      std::int32_t count = 0;
      if (!repeatCount(top - 1, at - 1, 653, reportErrors, &count)) {
        vhsa_set_none(result);
        return kAnswerError;
      }
      return bits(top, count, at, reportErrors, result);
    }
    // NULL is a value record without a payload, so it can be an operand, unlike a phrase with no
    // value, which cancels the operation.
    case R::kNull: return setValue(result, vhsa_new_value(kValueNull, nullptr));
    case R::kUnaryPlus:
      *result = *top;
      return kAnswerContinue;
    case R::kUnaryMinus: return negated(top, result);
    case R::kSigned:
      // The sign's code 1 is a minus; a plus leaves the operand as it is.
      if ((top - 1)->first.integer == 1) return negated(top, result);
      *result = *top;
      return kAnswerContinue;
    case R::kParenthesized:
      *result = *(top - 1);
      return kAnswerContinue;
    case R::kFactorError: return vhsa_error_rule(281, reportErrors, at, result);
    case R::kNothing:
      vhsa_set_none(result);
      // Must come after the phrase is cleared, or the kind would be lost.
      result->kind = kPhraseKeyword;  // present, carrying nothing
      return kAnswerContinue;
    case R::kFunctionCall: return functionCall(top, at, reportErrors, result);
    case R::kWordReference:
      *result = *top;
      return kAnswerContinue;
    case R::kKeywordReference:
      *result = *top;
      // A keyword used as a name is relabelled as a word, because the name checks accept only that
      // kind.
      result->kind = kValueWord;
      return kAnswerContinue;
    case R::kSide1:
      vhsa_set_code(result, kPhraseCode, 1);
      return kAnswerContinue;
    case R::kSide2:
      vhsa_set_code(result, kPhraseCode, 2);
      return kAnswerContinue;
    case R::kOpenError: return vhsa_error_rule(105, reportErrors, at, result);
    case R::kCloseError: return vhsa_error_rule(100, reportErrors, at, result);
    case R::kNoArguments:
      vhsa_set_none(result);
      return kAnswerContinue;
    case R::kFirstArgument: return argument(nullptr, top, result);
    // The list so far lies two below the new argument, with the separator between them.
    case R::kNextArgument: return argument(top - 2, top, result);
  }
  return kAnswerContinue;
}
