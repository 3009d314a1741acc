// Whether the fields a condition or value reaches are available at a point of the run (for
// example among the fields of a reformatted record); see vhckboo.h. These checks report
// nothing.
#include <algorithm>

#include "engine/api/vherrframe.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/vhckboo.h"

namespace {

// Matches by address, so a separate definition with the same name or position does not count. A
// null array is treated as an empty list.
bool listed(const FieldDefinition* field, FieldDefinition** available) {
  for (FieldDefinition** f = available; f != nullptr && *f != nullptr; ++f) {
    if (*f == field) return true;
  }
  return false;
}

// The available layout field at the same position as an unnamed layout field, or none.
FieldDefinition* samePosition(const FieldDefinition* field, FieldDefinition** available) {
  const PositionPart* part = field->layout.positionPart;
  for (FieldDefinition** f = available; f != nullptr && *f != nullptr; ++f) {
    // Only kind 2 has its layout part read; the other kinds in the list are passed over before
    // positionPart is touched.
    if ((*f)->kind != 2) continue;
    const PositionPart* other = (*f)->layout.positionPart;
    // subKind says which member of the part is meaningful, so the members are compared only once
    // both parts agree on it.
    if (other->subKind != part->subKind) continue;
    // Start and length must both be equal: a field at 5 for 3 matches another at 5 for 3, but not
    // one at 5 for 4. Type and format are not compared, and the first match in list order wins.
    if (part->subKind == 1 && other->positional.startPosition == part->positional.startPosition &&
        other->positional.length == part->positional.length) {
      return *f;
    }
    if (part->subKind == 2 && other->delimited.startField == part->delimited.startField &&
        other->delimited.endField == part->delimited.endField) {
      return *f;
    }
    if (part->subKind == 0 && other->bit.bytePosition == part->bit.bytePosition &&
        other->bit.bitLocation == part->bit.bitLocation &&
        other->bit.bitCount == part->bit.bitCount) {
      return *f;
    }
  }
  return nullptr;
}

}  // namespace

// The walk stops at the first side that fails, so unnamed fields to its right stay unbound, while
// bindings already made to its left remain even though the answer is 0.
int vh_check_condition_fields(ConditionNode* node, FieldDefinition** available) {
  switch (node->nodeKind) {
    case 2:
    case 3:
      return vh_check_condition_fields(static_cast<ConditionNode*>(node->left), available) &&
                     vh_check_condition_fields(static_cast<ConditionNode*>(node->right), available)
                 ? 1
                 : 0;
    case 4: {
      auto* left = static_cast<ValueSpec*>(node->left);
      if (left->valueFlags == 0 && vh_check_operand_fields(left, available) == 0) return 0;
      // The right value may be absent, and then the left operand alone decides. Operands with
      // non-zero valueFlags are not looked into on either side.
      if (node->rightValue != nullptr && node->rightValue->valueFlags == 0 &&
          vh_check_operand_fields(node->rightValue, available) == 0) {
        return 0;
      }
      return 1;
    }
    case 1: {
      auto* value = static_cast<ValueSpec*>(node->left);
      return value->valueFlags == 0 ? vh_check_operand_fields(value, available) : 1;
    }
    default:
      return 1;
  }
}

bool condition_within_range(ConditionNode* condition, FieldDefinition** range) {
  // The null test has to come first, because vh_check_condition_fields reads the node at once.
  // Like that check, this call can rebind unnamed layout fields in the condition.
  return condition == nullptr || vh_check_condition_fields(condition, range) != 0;
}

namespace {

void operandLayoutFields(const ValueSpec* operand, std::vector<FieldDefinition*>* fields) {
  if (operand == nullptr || operand->valueFlags != 0) return;
  switch (operand->valueKind) {
    case 0: {
      auto* field = static_cast<FieldDefinition*>(static_cast<ValueNode*>(operand->node)->target);
      // The search keeps the first occurrence only, so comparing A with B and then A with C yields
      // A, B, C. A field of another kind is not opened to collect what lies behind it.
      if (field != nullptr && field->kind == 2 && field->name.length > 0 &&
          std::find(fields->begin(), fields->end(), field) == fields->end()) {
        fields->push_back(field);
      }
      return;
    }
    case 2: {
      const auto* node = static_cast<const ArithmeticNode*>(operand->node);
      operandLayoutFields(node->left, fields);
      // Arity 0 is the two-operand form; for any other arity the right operand is not read.
      if (node->nodeArity == 0) operandLayoutFields(node->right, fields);
      return;
    }
    case 3: {
      const auto* choice = static_cast<const ConditionalValue*>(operand->node);
      operandLayoutFields(choice->whenTrue, fields);
      operandLayoutFields(choice->whenFalse, fields);
      return;
    }
    default:
      return;
  }
}

}  // namespace

// Left is walked before right at each level, which gives the list its order. Fields already in the
// caller's vector count as met and are not added again.
void vh_condition_layout_fields(const ConditionNode* node, std::vector<FieldDefinition*>* fields) {
  if (node == nullptr) return;
  switch (node->nodeKind) {
    case 2:
    case 3:
      vh_condition_layout_fields(static_cast<const ConditionNode*>(node->left), fields);
      vh_condition_layout_fields(static_cast<const ConditionNode*>(node->right), fields);
      return;
    case 4:
      operandLayoutFields(static_cast<const ValueSpec*>(node->left), fields);
      operandLayoutFields(node->rightValue, fields);
      return;
    case 1:
      operandLayoutFields(static_cast<const ValueSpec*>(node->left), fields);
      return;
    default:
      return;
  }
}

int vh_check_operand_fields(ValueSpec* operand, FieldDefinition** available) {
  switch (operand->valueKind) {
    case 0: {
      auto* node = static_cast<ValueNode*>(operand->node);
      // The address of the target is passed so that vhckflo can redirect this node to an available
      // field.
      return vhckflo(&node->target, available, static_cast<FieldDefinition*>(node->target));
    }
    case 2:
      return vhckaeo(static_cast<ArithmeticNode*>(operand->node), available);
    case 3:
      return vh_check_if_fields(static_cast<ConditionalValue*>(operand->node), available);
    default:
      return 1;
  }
}

int vhckaeo(ArithmeticNode* node, FieldDefinition** available) {
  switch (node->nodeArity) {
    case 0:
      return vh_check_operand_fields(node->left, available) &&
                     vh_check_operand_fields(node->right, available)
                 ? 1
                 : 0;
    case 1:
      return vh_check_operand_fields(node->left, available);
    default:
      vhinterr("vhckaeo", 1);
  }
}

int vhckflo(void** reference, FieldDefinition** available, FieldDefinition* field) {
  if (field == nullptr) return 0;
  // The list is consulted before the kind, so an aggregate or value field that is itself listed
  // passes without its inputs being available.
  if (listed(field, available)) return 1;
  switch (field->kind) {
    case 0:
      return vhckago(field, available, field);
    case 1:
      return 1;
    case 2: {
      // A named layout field has to be listed itself; an available field at the same position does
      // not stand in for it.
      if (field->name.length > 0) return 0;
      FieldDefinition* bound = samePosition(field, available);
      if (bound == nullptr) return 0;
      *reference = bound;
      return 1;
    }
    case 3:
      // An unlisted value field is available when all its expression reaches is. No visited fields
      // are remembered here, so definitions must not be circular or the recursion would not end.
      return vh_check_value_field_fields(field, available);
    default:
      vhinterr("vhckflo", 1);
  }
}

int vh_check_if_fields(ConditionalValue* choice, FieldDefinition** available) {
  return vh_check_operand_fields(choice->whenTrue, available) &&
                 vh_check_operand_fields(choice->whenFalse, available)
             ? 1
             : 0;
}

int vhckago(FieldDefinition* aggregate, FieldDefinition** available, FieldDefinition*) {
  void* source = aggregate->aggregate.operand;
  // An aggregate without an operand depends on no field, so it passes with any list.
  if (source == nullptr) return 1;
  // A source still named (not resolved by the aggregate's own check) is not known here.
  if (aggregate->aggregate.operandIsInlineField == 0) return 0;
  auto* field = static_cast<FieldDefinition*>(source);
  if (field->kind != 2 && field->kind != 3) vhinterr("vhckago", 1);
  // Passing the operand's own address means an unnamed source is rebound inside the aggregate,
  // which affects every user of that aggregate.
  return vhckflo(&aggregate->aggregate.operand, available, field);
}

int vh_check_value_field_fields(FieldDefinition* field, FieldDefinition** available) {
  return field->value.value == nullptr ? 1 : vh_check_operand_fields(field->value.value, available);
}
