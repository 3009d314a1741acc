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
#include "engine/definitions/tests/ValueBuilders.h"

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

  static ValueSpec* valueOf(int32_t kind, void* node = nullptr) { return newValue(kind, node); }
  static ValueSpec* integer(int32_t magnitude) { return newIntegerConstant(magnitude); }
  static ValueSpec* text(const char* bytes) { return newTextConstant(bytes, 0); }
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
    return newArithmetic(op, operand, nullptr);
  }
  static ValueSpec* binaryNode(int32_t op, ValueSpec* left, ValueSpec* right) {
    return newArithmetic(op, left, right);
  }
  static ValueSpec* reference(FieldDefinition* field) { return newFieldReference(field); }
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
    return newValueField(name, value);
  }
  static std::string bytesOf(const ProcessingDescriptor* constant) {
    return std::string(static_cast<const char*>(constant->slot[0].pointer),
                       static_cast<size_t>(constant->slot[2].word));
  }

  ProcessingContext context_{};
};
