// Values, constants and value fields made the way the statements make them, for the fixtures of
// the field checks and of the value set-up.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/api/vhmem.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/SmallRecords.h"
#include "engine/definitions/vhdefalloc.h"

// A value of the kind (0 reference, 1 constant, 2 arithmetic) over its node.
inline ValueSpec* newValue(int32_t kind, void* node) {
  auto* value = static_cast<ValueSpec*>(vhgtmps(sizeof(ValueSpec)));
  value->valueKind = kind;
  value->node = node;
  return value;
}

// A reference to a field already resolved.
inline ValueSpec* newFieldReference(FieldDefinition* field) {
  ValueNode* node = nullptr;
  vh_new_value_node(&node);
  node->target = field;
  node->referenceKind = 1;
  return newValue(0, node);
}

// An integer constant.
inline ValueSpec* newIntegerConstant(int32_t value) {
  ConditionOperand* operand = nullptr;
  vh_new_condition_operand(&operand);
  operand->constantKind = 3;
  operand->valueWords[0] = static_cast<uintptr_t>(static_cast<int64_t>(value));
  return newValue(1, operand);
}

// A text constant written in the form (0 Unicode, 7 wide, 9 double-quoted...).
inline ValueSpec* newTextConstant(const char* bytes, uintptr_t form) {
  ConditionOperand* operand = nullptr;
  vh_new_condition_operand(&operand);
  operand->constantKind = 1;
  operand->valueWords[0] = reinterpret_cast<uintptr_t>(bytes);
  operand->valueWords[1] = std::strlen(bytes);
  operand->valueWords[2] = form;
  return newValue(1, operand);
}

// An arithmetic operation; a null right operand makes it unary.
inline ValueSpec* newArithmetic(int32_t op, ValueSpec* left, ValueSpec* right) {
  ArithmeticNode* node = nullptr;
  vh_new_small_node(&node);
  node->nodeArity = right == nullptr ? 1 : 0;
  node->op = op;
  node->left = left;
  node->right = right;
  return newValue(2, node);
}

// A value field of the name over the value.
inline FieldDefinition* newValueField(const char* name, ValueSpec* value) {
  FieldDefinition* field = nullptr;
  vh_new_value_field(&field);
  field->name.length = static_cast<int32_t>(std::strlen(name));
  field->name.data = const_cast<char*>(name);
  field->value.value = value;
  return field;
}
