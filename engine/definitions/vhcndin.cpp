// Condition evaluation trees; see vhcndin.h.
#include "engine/definitions/vhcndin.h"

#include <cstring>

#include "common/Generic/Utilities/IndexableIDAllocator.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/FieldProcessingInfo.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/ProcessingContext.h"
#include "engine/definitions/vhcmpnod.h"
#include "engine/definitions/vhcrval.h"
#include "engine/execution/vhclonemap.h"
#include "engine/fields/vhrecorddescriptorcreator.h"

namespace {

// The operator code a value standing alone as a condition is compared with: it holds when the
// value differs from zero.
constexpr uint32_t kOpNotEqualSecondForm = 4;
constexpr uint32_t kTypeBits = 19;

// Looks in the clone map before copying, so a child reached from two parents in one clone set gets
// one copy that both parents' copies point to. A null child stays null, which lets callers pass an
// operand without testing it.
ConditionEvalNode* cloneChild(ConditionEvalNode* child) {
  if (child == nullptr) return nullptr;
  if (auto* done = static_cast<ConditionEvalNode*>(vhclonedmemorymap_get_clone(child))) return done;
  return child->clone(child);
}

// The clone test keeps the original tree intact: a worker's copy may still point to a node that is
// not of the current clone set, and such a node is skipped along with everything below it.
void deleteChild(ConditionEvalNode* child) {
  if (child != nullptr && vhclonedmemorymap_is_clone(child)) child->destroy(child);
}

// The source-number test of a comparison whose left operand names sources: the range from the
// named source's number to the last following source made from the same written source.
ConditionEvalNode* sourceNumberTest(ConditionNode* node) {
  auto* left = static_cast<ValueSpec*>(node->left);
  ValueSpec* right = node->rightValue;
  // vhcndin sends every comparison whose left value flags are non-zero here, so a flag other than
  // 1, or a right side that does not carry flag 2, ends in this internal error. The kind is tested
  // first, before the left value is read.
  if (node->nodeKind != kConditionComparison || left->valueFlags != 1 || right == nullptr ||
      right->valueFlags != 2)
    vhinterr("VHCNDIN", 2);
  auto* entry = static_cast<InputEntry*>(right->node);
  if (entry == nullptr) vhinterr("VHCNDIN", 3);
  // The range starts at the named entry itself and grows while the following entries share its
  // written number. With entries numbered 3, 4, 5 of written source 2 and then 6 of written source
  // 3, naming entry 3 gives 3 to 5. An entry with no such follower gives a range of one number.
  // The loop relies on entries of one written source standing next to each other in the list.
  int32_t last = entry->number;
  for (const InputEntry* e = entry->next; e != nullptr && e->writtenNumber == entry->writtenNumber;
       e = e->next)
    last = e->number;
  // ALIAS EQ holds for the named source's records (the routine's truth), ALIAS NE for the others.
  ComparisonNode* test = vh_new_comparison_node();
  // Both ends of the range are held in 16 bits, so source numbers have to stay within 65535.
  vhsourcenumber_condition_for_record(
      test, SourceNumberRange{static_cast<uint16_t>(entry->number), static_cast<uint16_t>(last)},
      static_cast<uint32_t>(node->comparator));
  return vh_new_condition_eval_node(kEvalLeaf, test, nullptr);
}

// Slots are packed 64 to a word: slot 70 is bit 6 of word 1. The caller checks the slot against
// the cache's size, as there is no range check here.
bool bit(const uint64_t* words, uint32_t slot) {
  return ((words[slot / 64] >> (slot % 64)) & 1u) != 0;
}
// The shifted one is 64 bits wide because the shift count goes up to 63, more than a plain int can
// take. Clearing matters as much as setting, since a result bit may still hold the value of an
// earlier record.
void setBit(uint64_t* words, uint32_t slot, bool on) {
  if (on)
    words[slot / 64] |= uint64_t{1} << (slot % 64);
  else
    words[slot / 64] &= ~(uint64_t{1} << (slot % 64));
}

}  // namespace

ConditionNegation* condition_new_operand_holder() {
  auto* holder = static_cast<ConditionNegation*>(vhgtmef(sizeof(ConditionNegation)));
  std::memset(holder, 0, sizeof(ConditionNegation));
  holder->clone = &conditionholder_clone;
  holder->destroy = &conditionholder_release;
  return holder;
}

ConditionNegation* conditionholder_clone(ConditionNegation* holder) {
  if (auto* done = static_cast<ConditionNegation*>(vhclonedmemorymap_get_clone(holder)))
    return done;
  auto* copy = static_cast<ConditionNegation*>(vhclonememoryfragment(holder));
  // The original's held condition is cloned and put into the copy, so that the worker's holder
  // leads to the worker's own subtree.
  copy->negated = cloneChild(holder->negated);
  return copy;
}

void conditionholder_release(ConditionNegation* copy) {
  if (!vhclonedmemorymap_is_clone(copy)) return;
  // The held condition goes first, because its pointer is read from the copy that the next line
  // frees.
  deleteChild(copy->negated);
  vhclonememoryfragment_free(copy);
}

// The kind decides how the untyped first pointer is read later, so the two must match: a
// ComparisonNode for a leaf, a ConditionNegation for NOT, an evaluation node for AND and OR. Leaf
// and NOT nodes pass null as second. The zeroed companion means the node has no cache slot until
// it is numbered.
ConditionEvalNode* vh_new_condition_eval_node(uint32_t kind, void* first,
                                              ConditionEvalNode* second) {
  auto* node = static_cast<ConditionEvalNode*>(vhgtmef(sizeof(ConditionEvalNode)));
  std::memset(node, 0, sizeof(ConditionEvalNode));
  node->kind = kind;
  node->first = first;
  node->second = second;
  node->clone = &vh_clone_condition_eval_node;
  node->destroy = &vh_delete_condition_eval_node;
  return node;
}

ConditionEvalNode* vh_clone_condition_eval_node(ConditionEvalNode* node) {
  if (node == nullptr) return nullptr;
  if (auto* done = static_cast<ConditionEvalNode*>(vhclonedmemorymap_get_clone(node))) return done;
  auto* copy = static_cast<ConditionEvalNode*>(vhclonememoryfragment(node));
  switch (node->kind) {
    case kEvalLeaf: {
      auto* comparison = static_cast<ComparisonNode*>(node->first);
      auto* done = static_cast<ComparisonNode*>(vhclonedmemorymap_get_clone(comparison));
      // The map is asked first so that a comparison already copied in this clone set is reused,
      // and the copied leaf does not keep pointing to the original.
      copy->first = done != nullptr ? done : comparison->clone(comparison);
      break;
    }
    case kEvalNot: {
      auto* negation = static_cast<ConditionNegation*>(node->first);
      copy->first = negation->clone(negation);
      break;
    }
    default:
      copy->first = cloneChild(static_cast<ConditionEvalNode*>(node->first));
      copy->second = cloneChild(node->second);
      break;
  }
  return copy;
}

// Works from the operands up to the node, since the operand pointers are read from the memory
// freed last. Each operand is tested on its own, because a copied node does not prove that what it
// points to is a copy too.
void vh_delete_condition_eval_node(ConditionEvalNode* node) {
  if (node == nullptr || !vhclonedmemorymap_is_clone(node)) return;
  switch (node->kind) {
    case kEvalLeaf: {
      auto* comparison = static_cast<ComparisonNode*>(node->first);
      if (vhclonedmemorymap_is_clone(comparison)) comparison->destroy(comparison);
      break;
    }
    case kEvalNot: {
      auto* negation = static_cast<ConditionNegation*>(node->first);
      if (vhclonedmemorymap_is_clone(negation)) negation->destroy(negation);
      break;
    }
    default:
      deleteChild(static_cast<ConditionEvalNode*>(node->first));
      deleteChild(node->second);
      break;
  }
  vhclonememoryfragment_free(node);
}

void vhcndin_number_node(ProcessingContext* context, ConditionEvalNode* node) {
  if (context == nullptr || context->identifiers == nullptr || node == nullptr) return;
  // A node keeps the first number it gets, so numbering it twice is harmless and uses up no
  // further identifier. Zero is reserved for a node without a slot.
  if (node->companion == 0) node->companion = context->identifiers->allocateID();
}

namespace {

ConditionEvalNode* numbered(ProcessingContext* context, ConditionEvalNode* node) {
  vhcndin_number_node(context, node);
  return node;
}

}  // namespace

// Builds the tree by recursion and numbers a node once its operands are built. Each call makes new
// nodes, so a named condition used in two places gets two trees with separate cache slots.
ConditionEvalNode* vhcndin(ProcessingContext* context, ConditionNode* node) {
  switch (node->nodeKind) {
    case kConditionValue: {
      auto* value = static_cast<ValueSpec*>(node->left);
      FieldProcessingInfo* info = create_value_for_operand(context, value, nullptr);
      ComparisonNode* comparison = vh_new_comparison_node();
      // Without field information the value takes the numeric branch. A bit field is compared with
      // the text "0", which the comparison setup reads as a one-bit string.
      if (info != nullptr && info->dataType == kTypeBits) {
        vh_compare_node_to_character(comparison, context, kOpNotEqualSecondForm, value, "0", 1);
      } else {
        // Against the number 0: a value alone holds when it is not zero (and not null).
        ConditionOperand* zero = static_cast<ConditionOperand*>(vhgtmps(sizeof(ConditionOperand)));
        zero->constantKind = 3;
        zero->repeatCount = 1;
        auto* right = static_cast<ValueSpec*>(vhgtmps(sizeof(ValueSpec)));
        right->valueKind = 1;
        right->node = zero;
        vhInitializeComparisonNode(comparison, context, context, kOpNotEqualSecondForm, value, 0,
                                   right, 0);
      }
      return numbered(context, vh_new_condition_eval_node(kEvalLeaf, comparison, nullptr));
    }
    case kConditionAnd:
    case kConditionOr:
      // C++ does not fix which of the two operand trees is built first, so no code may rely on the
      // order of their slot numbers. Both are numbered before this node.
      return numbered(context, vh_new_condition_eval_node(
                                   node->nodeKind == kConditionAnd ? kEvalAnd : kEvalOr,
                                   vhcndin(context, static_cast<ConditionNode*>(node->left)),
                                   vhcndin(context, static_cast<ConditionNode*>(node->right))));
    case kConditionComparison: {
      auto* left = static_cast<ValueSpec*>(node->left);
      // Tested before a comparison node is made, because a left operand that names sources has no
      // field value to compare and gets its node from sourceNumberTest.
      if (left->valueFlags != 0) return numbered(context, sourceNumberTest(node));
      ComparisonNode* comparison = vh_new_comparison_node();
      vhInitializeComparisonNode(comparison, context, context,
                                 static_cast<uint32_t>(node->comparator), left,
                                 static_cast<int32_t>(node->comparisonWords[0]), node->rightValue,
                                 static_cast<int32_t>(node->comparisonWords[1]));
      return numbered(context, vh_new_condition_eval_node(kEvalLeaf, comparison, nullptr));
    }
    case kConditionNamed: {
      auto* named = static_cast<NamedCondition*>(node->left);
      if (node->reference.resolution != 1 || named == nullptr) vhinterr("VHCNDIN", 4);
      ConditionEvalNode* inner = vhcndin(context, named->condition);
      // Without negation the reference leaves no node of its own: the named condition's root,
      // already numbered by the recursive call, takes its place.
      if (node->reference.negated == 0) return inner;
      ConditionNegation* holder = condition_new_operand_holder();
      holder->negated = inner;
      holder->flag = 1;
      return numbered(context, vh_new_condition_eval_node(kEvalNot, holder, nullptr));
    }
    default:
      vhinterr("VHCNDIN", 1);
  }
}

// Depth stands in for cost. In (A AND B) OR C the left side has depth 1 and C depth 0, so C moves
// to the front and the node returns 2. Operands of equal depth keep their order. A NOT node has
// its held condition reordered but counts as 0, however deep that condition is.
int32_t vh_reorder_condition(ConditionEvalNode* node) {
  if (node == nullptr || (node->kind != kEvalAnd && node->kind != kEvalOr)) {
    if (node != nullptr && node->kind == kEvalNot)
      vh_reorder_condition(static_cast<ConditionNegation*>(node->first)->negated);
    return 0;
  }
  auto* left = static_cast<ConditionEvalNode*>(node->first);
  const int32_t leftDepth = vh_reorder_condition(left);
  const int32_t rightDepth = vh_reorder_condition(node->second);
  if (rightDepth < leftDepth) {
    node->first = node->second;
    node->second = left;
  }
  return (leftDepth > rightDepth ? leftDepth : rightDepth) + 1;
}

// The selection's address alone is the key: on a hit the condition argument is ignored, so one
// selection must always come with the same condition. A null condition is cached with a null tree,
// which evaluation treats as holding.
CachedCondition* vhcnini(ProcessingContext* context, const void* selection,
                         ConditionNode* condition) {
  for (CachedCondition* c = context->conditions; c != nullptr; c = c->next)
    if (c->selection == selection) return c;
  auto* cached = static_cast<CachedCondition*>(vhgtmef(sizeof(CachedCondition)));
  cached->selection = selection;
  cached->tree = condition != nullptr ? vhcndin(context, condition) : nullptr;
  // Reordering after numbering is harmless, because a slot number belongs to the node and moves
  // with it.
  vh_reorder_condition(cached->tree);
  cached->next = context->conditions;
  context->conditions = cached;
  return cached;
}

bool vhcondition_tests_source(const ConditionEvalNode* node) {
  if (node == nullptr) return false;
  switch (node->kind) {
    case kEvalLeaf:
      return static_cast<const ComparisonNode*>(node->first)->leftKind == kSideSourceNumber;
    case kEvalNot:
      return vhcondition_tests_source(static_cast<const ConditionNegation*>(node->first)->negated);
    default:
      return vhcondition_tests_source(static_cast<const ConditionEvalNode*>(node->first)) ||
             vhcondition_tests_source(node->second);
  }
}

// Goes through both operands of every AND and OR without stopping early. The visitor is not told
// whether a test lies under a NOT.
void vhcondition_visit_source_tests(ConditionEvalNode* node,
                                    void (*visit)(ComparisonNode* test, void* argument),
                                    void* argument) {
  if (node == nullptr) return;
  switch (node->kind) {
    case kEvalLeaf: {
      auto* test = static_cast<ComparisonNode*>(node->first);
      if (test->leftKind == kSideSourceNumber) visit(test, argument);
      return;
    }
    case kEvalNot:
      vhcondition_visit_source_tests(static_cast<ConditionNegation*>(node->first)->negated, visit,
                                     argument);
      return;
    default:
      vhcondition_visit_source_tests(static_cast<ConditionEvalNode*>(node->first), visit,
                                     argument);
      vhcondition_visit_source_tests(node->second, visit, argument);
  }
}

// Callers should test the result for zero or non-zero only: a leaf passes on what VHCMPOP returns,
// which for some operators is the routine's own truth value, while an answer from the cache is 0
// or 1.
int vhcondition_evaluate(const ConditionEvalNode* node, const ComparedRecord* record,
                         ConditionResultCache* cache) {
  if (node == nullptr) return 1;
  // A node without a number, or with one at or beyond the slot count, is evaluated afresh each
  // time. With 8 slots, numbers 1 to 7 are cached.
  const bool cached = cache != nullptr && node->companion != 0 && node->companion < cache->slots;
  if (cached) {
    if (bit(cache->known, node->companion)) return bit(cache->results, node->companion) ? 1 : 0;
    // The known bit is set ahead of the result, which is stored only at the end. The known bits
    // have to be cleared before the next record, or its nodes would answer with the old results;
    // the result bits need no clearing, as they are written either way.
    setBit(cache->known, node->companion, true);
  }
  int result;
  switch (node->kind) {
    case kEvalLeaf:
      result = VHCMPOP(record, static_cast<const ComparisonNode*>(node->first));
      break;
    case kEvalNot:
      // Negation is two-valued. A greater-than comparison with a null side is false, so its NOT
      // holds for that record.
      result = vhcondition_evaluate(static_cast<const ConditionNegation*>(node->first)->negated,
                                    record, cache) != 0
                   ? 0
                   : 1;
      break;
    case kEvalAnd:
      // When the first operand fails, the second is not evaluated and its slots stay unknown, so
      // another evaluation for the same record can still fill them.
      result = vhcondition_evaluate(static_cast<const ConditionEvalNode*>(node->first), record,
                                    cache) != 0 &&
                       vhcondition_evaluate(node->second, record, cache) != 0
                   ? 1
                   : 0;
      break;
    case kEvalOr:
      result = vhcondition_evaluate(static_cast<const ConditionEvalNode*>(node->first), record,
                                    cache) != 0 ||
                       vhcondition_evaluate(node->second, record, cache) != 0
                   ? 1
                   : 0;
      break;
    default:
      vhinterr("vhcondition_evaluate", 1);
  }
  if (cached) setBit(cache->results, node->companion, result != 0);
  return result;
}
