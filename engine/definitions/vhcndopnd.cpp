// Operands and nodes of named conditions; see vhcndopnd.h.
#include "engine/definitions/vhcndopnd.h"

#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/vhdefalloc.h"

namespace {

// The word passed here is what later tells the operands apart. Only that word is set, so a maker
// that needs more fills it in afterwards, as the alias maker does with node.
ValueSpec* operand(int32_t flags) {
  auto* value = static_cast<ValueSpec*>(vhgtmps(sizeof(ValueSpec)));
  value->valueFlags = flags;
  return value;
}

}  // namespace

RegexOperand* vhregex_new_literal(const char* text, int32_t length, int32_t flags,
                                  const TextPosition& location) {
  auto* literal = static_cast<RegexOperand*>(vhgtmps(sizeof(RegexOperand)));
  // Keeps the caller's pointer rather than a copy, so the text must live as long as the literal.
  literal->pattern = text;
  literal->patternLength = length;
  literal->options = flags;
  literal->location = location;
  return literal;
}

ValueSpec* vh_new_regex_operand() { return operand(3); }
ValueSpec* vh_new_source_number_operand() { return operand(1); }

ValueSpec* vh_new_alias_operand(NameReference* name) {
  ValueSpec* value = operand(2);
  value->node = name;
  return value;
}

ConditionNode* condition_new_reference(NameReference* name, const TextPosition& location) {
  if (name == nullptr) vhinterr("vhcndopnd", 1);
  ConditionNode* node = nullptr;
  vh_new_condition_node(&node);
  node->nodeKind = 5;
  node->left = name;
  // With resolution 2, left still holds the bare name and not the condition it stands for.
  node->reference.resolution = 2;
  node->reference.negated = 0;
  node->nameLocation = location;
  return node;
}

ConditionNode* vh_join_pairing_condition(int32_t n) {
  ConditionNode* node = nullptr;
  vh_new_condition_node(&node);
  node->nodeKind = 4;
  node->comparator = 1;
  // The pairing state is marked by valueKind alone and gets no node. For n = 3 the right side is a
  // constant whose first word is 3, so the node tests for paired records.
  auto* pairing = static_cast<ValueSpec*>(vhgtmps(sizeof(ValueSpec)));
  pairing->valueKind = 6;
  ConditionOperand* constant = nullptr;
  vh_new_condition_operand(&constant);
  constant->constantKind = 3;
  constant->valueWords[0] = static_cast<uint32_t>(n);
  auto* state = static_cast<ValueSpec*>(vhgtmps(sizeof(ValueSpec)));
  state->valueKind = 1;
  state->node = constant;
  // Here left holds a ValueSpec, but in a kind 5 node a NameReference, so nodeKind must be read
  // before left is cast.
  node->left = pairing;
  node->rightValue = state;
  return node;
}
