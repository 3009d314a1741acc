// Ordering of a condition's evaluation tree by depth; see vhopmzb.h.
//
// The check walks the condition as the task gave it (named conditions and value fields followed
// to what they stand for); the reordering walks the evaluation tree built from it and never
// looks inside a NOT node.
#include "engine/definitions/vhopmzb.h"

#include "engine/api/vherrframe.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/vhcndin.h"

namespace {

constexpr int32_t kValueField = 0;
constexpr int32_t kValueArithmetic = 2;
constexpr int32_t kValueChoice = 3;
constexpr int32_t kValueNull = 8;
constexpr int32_t kValueFunction = 9;

constexpr int32_t kFieldValue = 3;  // a value field: its value stands for it

bool valueQualifies(const ValueSpec* value);

// A field reference qualifies unless it names a value field whose value does not.
bool fieldQualifies(const ValueNode* node) {
  if (node == nullptr || node->referenceKind != 1 || node->target == nullptr) return true;
  const auto* field = static_cast<const FieldDefinition*>(node->target);
  return field->kind != kFieldValue || valueQualifies(field->value.value);
}

bool valueQualifies(const ValueSpec* value) {
  if (value == nullptr) return true;
  switch (value->valueKind) {
    case kValueField:
      return fieldQualifies(static_cast<const ValueNode*>(value->node));
    case kValueArithmetic: {
      const auto* node = static_cast<const ArithmeticNode*>(value->node);
      return node == nullptr || (valueQualifies(node->left) && valueQualifies(node->right));
    }
    case kValueChoice: {
      const auto* choice = static_cast<const ConditionalValue*>(value->node);
      return choice == nullptr ||
             (valueQualifies(choice->whenTrue) && valueQualifies(choice->whenFalse));
    }
    case kValueNull:
    case kValueFunction:
      return false;
    default:  // constants, page and record numbers, the join record, indicators
      return true;
  }
}

bool conditionQualifies(const ConditionNode* node) {
  if (node == nullptr) return true;
  switch (node->nodeKind) {
    case kConditionValue:
      return false;
    case kConditionAnd:
    case kConditionOr:
      return conditionQualifies(static_cast<const ConditionNode*>(node->left)) &&
             conditionQualifies(static_cast<const ConditionNode*>(node->right));
    case kConditionComparison: {
      const auto* left = static_cast<const ValueSpec*>(node->left);
      if (left != nullptr && left->valueFlags != 0) return true;
      return valueQualifies(left) && valueQualifies(node->rightValue);
    }
    case kConditionNamed: {
      const auto* named = static_cast<const NamedCondition*>(node->left);
      if (node->reference.resolution != 1 || named == nullptr) return false;
      return conditionQualifies(named->condition);
    }
    default:
      vhinterr("VHOPMZB", 1);
  }
}

// Puts the deeper child of every AND and OR first; returns the node's depth.
int32_t orderByDepth(ConditionEvalNode* node) {
  if (node == nullptr || (node->kind != kEvalAnd && node->kind != kEvalOr)) return 0;
  auto* first = static_cast<ConditionEvalNode*>(node->first);
  const int32_t firstDepth = orderByDepth(first);
  const int32_t secondDepth = orderByDepth(node->second);
  if (secondDepth > firstDepth) {
    node->first = node->second;
    node->second = first;
    return secondDepth + 1;
  }
  return firstDepth + 1;
}

}  // namespace

int32_t vhopmzb_order(const ConditionNode* condition, ConditionEvalNode* tree) {
  if (!conditionQualifies(condition)) return 0;
  return orderByDepth(tree);
}
