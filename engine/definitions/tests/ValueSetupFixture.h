// A fixture for the value set-up: a processing context, and values, constants and fields made
// the way the statements make them; set-up bodies run under the call wrapper.
#pragma once

#include <cstring>
#include <string>

#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/FieldProcessingInfo.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/ProcessingContext.h"
#include "engine/definitions/ProcessingDescriptor.h"
#include "engine/definitions/SmallRecords.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/definitions/tests/DefinitionsFixture.h"

class ValueSetupTest : public DefinitionsTest {
 protected:
  // Runs body in a wrapped call with the fixture's task as the current task; returns the
  // message number the call ended with (0 for success).
  template <class Body>
  int inCall(Body body) {
    CallOutcome outcome = call([&](StateRecord*) {
      vhctx()->firstTask = task_;
      body();
    });
    return outcome.result.errorNumber == 0 ? 0 : outcome.result.errorNumber - 1000;
  }

  // A new invocation and task, as after a call that ended the last one.
  void freshInvocation() {
    handle_ = 0;
    setState(2, &handle_);
    task_ = newTask();
  }

  static ValueSpec* valueOf(int32_t kind, void* node = nullptr) {
    auto* value = static_cast<ValueSpec*>(vhgtmps(sizeof(ValueSpec)));
    value->valueKind = kind;
    value->node = node;
    return value;
  }
  static ValueSpec* integer(int32_t magnitude) {
    ConditionOperand* operand = nullptr;
    vh_new_condition_operand(&operand);
    operand->constantKind = 3;
    operand->valueWords[0] = static_cast<uintptr_t>(magnitude);
    return valueOf(1, operand);
  }
  static ValueSpec* text(const char* bytes) {
    ConditionOperand* operand = nullptr;
    vh_new_condition_operand(&operand);
    operand->constantKind = 1;
    operand->valueWords[0] = reinterpret_cast<uintptr_t>(bytes);
    operand->valueWords[1] = std::strlen(bytes);
    return valueOf(1, operand);
  }
  static ValueSpec* binary(int32_t type, const void* bytes, int32_t length) {
    ConditionOperand* operand = nullptr;
    vh_new_condition_operand(&operand);
    operand->constantKind = 6;
    operand->valueWords[0] = static_cast<uintptr_t>(type);
    operand->valueWords[1] = static_cast<uintptr_t>(length);
    operand->valueWords[2] = reinterpret_cast<uintptr_t>(bytes);
    return valueOf(1, operand);
  }
  static ValueSpec* unary(int32_t op, ValueSpec* operand) {
    ArithmeticNode* node = nullptr;
    vh_new_small_node(&node);
    node->nodeArity = 1;
    node->op = op;
    node->left = operand;
    return valueOf(2, node);
  }
  static ValueSpec* binaryNode(int32_t op, ValueSpec* left, ValueSpec* right) {
    ArithmeticNode* node = nullptr;
    vh_new_small_node(&node);
    node->nodeArity = 0;
    node->op = op;
    node->left = left;
    node->right = right;
    return valueOf(2, node);
  }
  static ValueSpec* reference(FieldDefinition* field) {
    ValueNode* node = nullptr;
    vh_new_value_node(&node);
    node->target = field;
    node->referenceKind = 1;
    return valueOf(0, node);
  }
  // A value field of the type and length over the value.
  static FieldDefinition* typedField(const char* name, ValueSpec* value, int32_t type,
                                     int32_t length) {
    FieldDefinition* field = valueField(name, value);
    field->value.dataType = type;
    field->value.length = length;
    field->value.lengthGiven = 1;
    return field;
  }
  static FieldDefinition* valueField(const char* name, ValueSpec* value) {
    FieldDefinition* field = nullptr;
    vh_new_value_field(&field);
    field->name.length = static_cast<int32_t>(std::strlen(name));
    field->name.data = const_cast<char*>(name);
    field->value.value = value;
    return field;
  }
  static std::string bytesOf(const ProcessingDescriptor* constant) {
    return std::string(static_cast<const char*>(constant->slot[0].pointer),
                       static_cast<size_t>(constant->slot[2].word));
  }

  ProcessingContext context_{};
};
