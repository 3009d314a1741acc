// Join output filters; see vhjnflt.h.
#include "engine/definitions/vhjnflt.h"

#include <cstdlib>
#include <cstring>

#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/fields/vhjoinkeymap.h"

namespace {

// Splits the one output selection of a join into a filter for each join side. For each side the
// condition tree is walked: comparisons that side can decide are gathered on the way up as an
// exact equivalent or, failing that, in a must and a may list that say when a record can already
// be dropped. vh_side_condition turns these lists back into one condition, which the optimizer
// hangs on the side. Once every side's part is exact, the output's selection goes, after its
// reformat items have moved to the output.
constexpr int32_t kActionInclude = 0;
constexpr int32_t kActionIncludeAll = 1;
constexpr int32_t kActionOmit = 2;

// The copy is shallow, so callers replace the children they change and the source tree keeps its
// own.
ConditionNode* copyNode(const ConditionNode* node) {
  ConditionNode* copy = nullptr;
  vh_new_condition_node(&copy);
  std::memcpy(copy, node, sizeof(ConditionNode));
  return copy;
}

NamedCondition* checkedNamed(ConditionNode* condition, const NamedCondition* model) {
  NamedCondition* named = nullptr;
  vh_new_named_condition(&named);
  if (model != nullptr) std::memcpy(named, model, sizeof(NamedCondition));
  // The model's other settings are kept, but the new record gets its own condition and leaves the
  // model's chain.
  named->condition = condition;
  named->checkState = 1;
  named->next = nullptr;
  return named;
}

// A reference to a named condition over the condition, negated when asked.
ConditionNode* referenceTo(NamedCondition* named, int negated) {
  ConditionNode* node = nullptr;
  vh_new_condition_node(&node);
  node->nodeKind = kConditionNamed;
  node->left = named;
  node->reference.resolution = 1;
  node->reference.negated = negated;
  return node;
}

// The field an operand refers to on the filtered side; none when it cannot be mapped.
FieldDefinition* mapOperand(const JoinFilterContext* context, const ValueNode* reference) {
  auto* target = static_cast<FieldDefinition*>(reference->target);
  if (target == nullptr) return nullptr;
  int32_t side = reference->joinSide;
  if (target->kind == 5) {
    // A side given on the reference wins; the bound side is only a fallback and must be read
    // before target moves on to the aliased field.
    if (side == 0) side = target->check.boundSide;
    target = target->aliased;
  }
  if (target == nullptr || target->kind != 2 || side == 0) return nullptr;
  // A field of the filtered side needs no mapping. One from another side counts only if join keys
  // may be used and the mapper finds its counterpart here.
  if (side == context->side) return target;
  if (context->useJoinKeys == 0 || context->mapper == nullptr) return nullptr;
  return vhjoinkeymapper_map(context->mapper, target, side, context->side);
}

ValueSpec* mappedValue(const ValueSpec* model, FieldDefinition* field) {
  ValueSpec* value = nullptr;
  vh_new_value_spec(&value);
  *value = *model;
  ValueNode* node = nullptr;
  vh_new_value_node(&node);
  std::memcpy(node, model->node, sizeof(ValueNode));
  node->target = field;
  // The field now belongs to the filtered side, so the reference's side is cleared. Value and node
  // are new records, which leaves the output's condition unchanged.
  node->joinSide = 0;
  value->node = node;
  return value;
}

// The side form of a comparison, or none.
ConditionNode* sideForm(const JoinFilterContext* context, ConditionNode* node) {
  if (node->nodeKind == kConditionValue) return nullptr;
  if (node->nodeKind != kConditionComparison) vhinterr("vhPartiallyEvaluatableBooleanTree", 1);
  auto* left = static_cast<ValueSpec*>(node->left);
  ValueSpec* right = node->rightValue;
  if (left == nullptr || right == nullptr || left->valueFlags != 0 || right->valueFlags != 0)
    return nullptr;
  // One operand must be of kind 1, so a comparison of two fields is refused even when both belong
  // to this side.
  if (left->valueKind != 1 && right->valueKind != 1) return nullptr;
  ValueSpec* operands[2] = {left, right};
  ValueSpec* mapped[2] = {left, right};
  bool anyMapped = false;
  for (int i = 0; i < 2; ++i) {
    if (operands[i]->valueKind == 1) continue;
    if (operands[i]->valueKind != 0) return nullptr;
    FieldDefinition* field = mapOperand(context, static_cast<ValueNode*>(operands[i]->node));
    if (field == nullptr) return nullptr;
    mapped[i] = mappedValue(operands[i], field);
    anyMapped = true;
  }
  if (!anyMapped) return node;
  ConditionNode* copy = copyNode(node);
  copy->left = mapped[0];
  copy->rightValue = mapped[1];
  return copy;
}

}  // namespace

void vh_join_conditions(ConditionNode* left, ConditionNode* right, ConditionNode** result,
                        int andFlag) {
  if (left == nullptr) {
    *result = right;
    return;
  }
  if (right == nullptr) {
    *result = left;
    return;
  }
  ConditionNode* node = nullptr;
  vh_new_condition_node(&node);
  node->nodeKind = andFlag != 0 ? kConditionAnd : kConditionOr;
  node->left = left;
  node->right = right;
  *result = node;
}

SideConditions vhPartiallyEvaluatableBooleanTree(const JoinFilterContext* context,
                                                 ConditionNode* node, int negated) {
  SideConditions out{};
  switch (node->nodeKind) {
    case kConditionValue:
    case kConditionComparison: {
      ConditionNode* form = sideForm(context, node);
      out.exact = form;
      // The flag picks the list: may at 0, must at 1. The condition is stored as it stands;
      // vh_side_condition applies the negation later.
      if (form != nullptr && negated == 0)
        out.may = form;
      else
        out.must = form;
      return out;
    }
    case kConditionNamed: {
      auto* named = static_cast<NamedCondition*>(node->left);
      if (node->reference.resolution != 1 || named == nullptr || named->condition == nullptr)
        return out;
      // A negated reference flips the flag for its subtree, so a second negation inside it
      // restores the outer setting.
      const int flag = node->reference.negated != 0 ? (negated == 0 ? 1 : 0) : negated;
      SideConditions inner = vhPartiallyEvaluatableBooleanTree(context, named->condition, flag);
      out.must = inner.must;
      out.may = inner.may;
      if (inner.exact != nullptr) {
        // The exact form keeps the reference with its negated flag and only swaps the named
        // condition. The must and may lists need no such wrapping, because the flipped flag has
        // already chosen the list.
        ConditionNode* copy = copyNode(node);
        copy->left = checkedNamed(inner.exact, named);
        out.exact = copy;
      }
      return out;
    }
    case kConditionAnd:
    case kConditionOr: {
      SideConditions a =
          vhPartiallyEvaluatableBooleanTree(context, static_cast<ConditionNode*>(node->left), negated);
      SideConditions b = vhPartiallyEvaluatableBooleanTree(
          context, static_cast<ConditionNode*>(node->right), negated);
      if (a.exact != nullptr && b.exact != nullptr) {
        ConditionNode* copy = copyNode(node);
        copy->left = a.exact;
        copy->right = b.exact;
        out.exact = copy;
        if (negated == 0)
          out.may = copy;
        else
          out.must = copy;
        return out;
      }
      // By De Morgan a negated AND behaves as an OR, and only then can one half decide alone.
      // Omitting on A OR B with just A decidable gives may = A; omitting on A AND B gives nothing,
      // as B could still fail.
      const bool actsAsOr = (node->nodeKind == kConditionOr) == (negated == 0);
      if (actsAsOr) {
        vh_join_conditions(a.must, b.must, &out.must, 1);
        vh_join_conditions(a.may, b.may, &out.may, 0);
      }
      return out;
    }
    default:
      vhinterr("vhPartiallyEvaluatableBooleanTree", 2);
  }
}

ConditionNode* vh_side_condition(const JoinFilterContext* context, ConditionNode* condition,
                                 int32_t action, int* exact) {
  const bool include = action == kActionInclude;
  // The lists describe when a record is dropped, and an include drops what fails its condition, so
  // it starts negated. For include A AND B with only A decidable, must becomes A and the side gets
  // include A.
  SideConditions side = vhPartiallyEvaluatableBooleanTree(context, condition, include ? 1 : 0);
  *exact = 0;
  if (side.exact != nullptr) {
    *exact = 1;
    return side.exact;
  }
  // Swapping the lists for an include undoes that starting flag: must now holds what has to be
  // negated, may what is used as it stands.
  ConditionNode* must = include ? side.may : side.must;
  ConditionNode* may = include ? side.must : side.may;
  if (must == nullptr) return may;
  ConditionNode* result = referenceTo(checkedNamed(must, nullptr), 1);
  // An include keeps a record only if both parts allow it, hence AND; an omit drops it as soon as
  // one part says so, hence OR.
  if (may != nullptr) vh_join_conditions(result, may, &result, include ? 1 : 0);
  return result;
}

namespace {

// Calls visit(side, the side's part of the condition or null, whether that part decides it
// exactly) for each join side in turn, while visit answers true.
template <class Visit>
void forEachSideCondition(TaskDefinition* task, ConditionNode* condition, int32_t action,
                          int useJoinKeys, Visit visit) {
  VHJoinSimpleKeyFieldMapper mapper{};
  if (useJoinKeys != 0) vhjoinkeymapper_init(&mapper, task);
  int32_t number = 0;
  for (JoinSide* side = task->joinSides; side != nullptr; side = side->next) {
    ++number;
    // A side without a number of its own takes its position in the list, counted from 1.
    JoinFilterContext context{task, side->sideNumber != 0 ? side->sideNumber : number,
                              useJoinKeys, useJoinKeys != 0 ? &mapper : nullptr};
    int exact = 0;
    ConditionNode* sideCondition = vh_side_condition(&context, condition, action, &exact);
    if (!visit(side, sideCondition, exact)) return;
  }
}

}  // namespace

int vh_join_filter_allowed(TaskDefinition* task, int* useJoinKeys) {
  *useJoinKeys = 0;
  if (std::getenv("VARNHOLT_NO_JOIN_FILTERING_OPT") != nullptr) return 0;
  if (task->joinSpec != nullptr) return 0;
  OutputEntry* output = task->outputList.head;
  if (output == nullptr) vhinterr("vhJoinOutputFilterOptimizer", 1);
  if (output->next != nullptr) return 0;
  SelectionItem* first = output->selections;
  if (first == nullptr || first->action == kActionIncludeAll) return 0;
  SelectionItem* second = first->nextSelection;
  if (second != nullptr) {
    if (first->action != kActionOmit || second->action != kActionIncludeAll) return 0;
    if (second->nextSelection != nullptr) return 0;
  }
  *useJoinKeys = std::getenv("VARNHOLT_NO_JOINKEY_FILTERING_OPT") == nullptr ? 1 : 0;
  return 1;
}

void vhJoinOutputFilterOptimizer(TaskDefinition* task, int32_t* sidesFiltered) {
  int useJoinKeys = 0;
  if (vh_join_filter_allowed(task, &useJoinKeys) == 0) return;
  OutputEntry* output = task->outputList.head;
  SelectionItem* selection = output->selections;
  if (selection->resolution != 1 || selection->condition == nullptr)
    vhinterr("vhJoinOutputFilterOptimizer", 2);
  auto* condition = static_cast<NamedCondition*>(selection->condition)->condition;
  if (condition == nullptr) vhinterr("vhJoinOutputFilterOptimizer", 3);
  bool any = false;
  bool allExact = true;
  forEachSideCondition(task, condition, selection->action, useJoinKeys,
                       [&](JoinSide* side, ConditionNode* sideCondition, int exact) {
    // A side that decides nothing also arrives with exact 0, so a single such side keeps the
    // output's selection in place.
    if (exact == 0) allExact = false;
    if (sideCondition == nullptr) return true;
    if (side->selections != nullptr) vhinterr("vhJoinOutputFilterOptimizer", 4);
    OutputSelection* sideSelection = nullptr;
    vh_new_output_selection(&sideSelection);
    sideSelection->action = selection->action;
    sideSelection->resolution = 1;
    sideSelection->condition = checkedNamed(sideCondition, nullptr);
    side->selections = side->selectionsTail = sideSelection;
    any = true;
    return true;
  });
  if (any) *sidesFiltered = 1;
  if (!any || !allExact) return;
  vh_join_drop_output_selection(task);
}

void vh_join_drop_output_selection(TaskDefinition* task) {
  OutputEntry* output = task->outputList.head;
  SelectionItem* selection = output->selections;
  if (selection->action == kActionInclude) {
    output->reformat = selection->reformatItems;
    output->reformatItemCount = selection->reformatItemCount;
  } else if (selection->reformatItems != nullptr) {
    vhinterr("vhJoinOutputFilterOptimizer", 5);
  }
  // Clearing both ends of the list also removes an include-all that followed an omit.
  output->selections = output->lastSelection = nullptr;
}

int vh_join_selection_side_exact(TaskDefinition* task) {
  int useJoinKeys = 0;
  if (vh_join_filter_allowed(task, &useJoinKeys) == 0) return 0;
  const SelectionItem* selection = task->outputList.head->selections;
  // An unresolved selection just answers 0 here, where the optimizer raises an internal error.
  if (selection->resolution != 1 || selection->condition == nullptr) return 0;
  auto* condition = static_cast<NamedCondition*>(selection->condition)->condition;
  if (condition == nullptr) return 0;
  bool decided = false;
  forEachSideCondition(task, condition, selection->action, useJoinKeys,
                       [&](JoinSide*, ConditionNode* sideCondition, int exact) {
    decided = sideCondition != nullptr && exact != 0;
    // The walk ends at the first exact side; conditions built on the way are attached to no side.
    return !decided;
  });
  return decided ? 1 : 0;
}
