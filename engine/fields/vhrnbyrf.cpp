// Record-number tests of reformats; see vhrnbyrf.h.
#include "engine/fields/vhrnbyrf.h"

#include <strings.h>

#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/ValueAttributes.h"
#include "engine/definitions/vhckref.h"
#include "engine/functions/VHFunctionNode.h"
#include "engine/language/vhsymref.h"

namespace {

constexpr int32_t kRecordNumberValueField = 3;
constexpr int32_t kRecordNumberSideField = 5;
// The ValueSpec kind of a reference to a field, and the ValueNode reference kind of a field
// given itself.
constexpr int32_t kRecordNumberFieldReference = 0;
constexpr int32_t kRecordNumberFieldInPlace = 1;
// The ValueSpec kinds of arithmetic, of a choice, of the record number itself and of a
// function call.
constexpr int32_t kRecordNumberArithmetic = 2;
constexpr int32_t kRecordNumberChoice = 3;
constexpr int32_t kRecordNumberValue = 5;
constexpr int32_t kRecordNumberFunctionCall = 9;
// Derivations are followed this deep: a circular one is the checks' to report.
constexpr int32_t kRecordNumberDepth = 64;

// The task's value field of a name of one part, or none.
const FieldDefinition* valueFieldNamed(const TaskDefinition* task, const NameReference* name) {
  if (name == nullptr || name->next != nullptr || name->text == nullptr) return nullptr;
  for (const FieldDefinition* f = task->valueFields; f != nullptr; f = f->value.nextValueField) {
    if (static_cast<int64_t>(f->name.length) == name->length &&
        strncasecmp(f->name.data, name->text, static_cast<size_t>(name->length)) == 0) {
      return f;
    }
  }
  return nullptr;
}

bool writtenFromRecordNumber(const ValueSpec* value, const TaskDefinition* task, int32_t depth);

// The field a reference stands for: the field itself, or the value field its name names.
const FieldDefinition* referencedField(const ValueNode* node, const TaskDefinition* task) {
  if (node == nullptr) return nullptr;
  if (node->referenceKind == kRecordNumberFieldInPlace) {
    return static_cast<const FieldDefinition*>(node->target);
  }
  return valueFieldNamed(task, static_cast<const NameReference*>(node->target));
}

bool writtenFromRecordNumber(const ValueSpec* value, const TaskDefinition* task, int32_t depth) {
  if (value == nullptr || depth > kRecordNumberDepth) return false;
  switch (value->valueKind) {
    case kRecordNumberValue:
      return true;
    case kRecordNumberArithmetic: {
      const auto* a = static_cast<const ArithmeticNode*>(value->node);
      return a != nullptr && (writtenFromRecordNumber(a->left, task, depth + 1) ||
                              writtenFromRecordNumber(a->right, task, depth + 1));
    }
    case kRecordNumberChoice: {
      const auto* c = static_cast<const ConditionalValue*>(value->node);
      return c != nullptr && (writtenFromRecordNumber(c->whenTrue, task, depth + 1) ||
                              writtenFromRecordNumber(c->whenFalse, task, depth + 1));
    }
    case kRecordNumberFunctionCall: {
      // A function's value is taken from its arguments: one of the record number makes it one.
      const auto* call = static_cast<const VHFunctionNode*>(value->node);
      if (call == nullptr) return false;
      for (int32_t i = 0; i < call->getArgumentCount(); ++i) {
        if (writtenFromRecordNumber(call->getArgument(i), task, depth + 1)) return true;
      }
      return false;
    }
    case kRecordNumberFieldReference: {
      const FieldDefinition* f =
          referencedField(static_cast<const ValueNode*>(value->node), task);
      if (vhrnbyrf_field(f) != 0) return true;
      return f != nullptr && f->kind == kRecordNumberValueField &&
             writtenFromRecordNumber(f->value.value, task, depth + 1);
    }
    default:
      return false;
  }
}

}  // namespace

int32_t vhrnbyrf_field(const FieldDefinition* field) {
  // A side field stands for its parent; a chain of them ends at a field of another kind.
  while (field != nullptr && field->kind == kRecordNumberSideField) field = field->side.parent;
  if (field == nullptr || field->kind != kRecordNumberValueField) return 0;
  return (field->check.attributes.usage & kUsageRecordNumber) != 0 ? 1 : 0;
}

int32_t vhrnbyrf(const LayoutItem* items) {
  for (const LayoutItem* item = items; item != nullptr; item = item->next) {
    const ValueSpec* value = item->itemValue;
    if (value == nullptr || value->valueKind != kRecordNumberFieldReference ||
        value->node == nullptr) {
      continue;
    }
    // Items of layouts hold their fields themselves; a reference still by name holds no field.
    const auto* node = static_cast<const ValueNode*>(value->node);
    if (node->referenceKind != kRecordNumberFieldInPlace) continue;
    if (const int32_t found = vhrnbyrf_field(static_cast<const FieldDefinition*>(node->target))) {
      return found;
    }
  }
  return 0;
}

int32_t vhrnbyrf_written(const LayoutItem* items, const TaskDefinition* task) {
  for (const LayoutItem* item = items; item != nullptr; item = item->next) {
    if (writtenFromRecordNumber(item->itemValue, task, 0)) return 1;
  }
  return 0;
}
