// Decision trees of conditional values; see vhcondsel.h.
#include "engine/conversions/vhcondsel.h"

#include "common/Generic/Utilities/InternalError.h"
#include "engine/definitions/ProcessingDescriptor.h"
#include "engine/definitions/vhcndin.h"
#include "engine/conversions/vhrvfld.h"
#include "engine/fields/RecordInstance.h"

// Resolves a conditional value to the leaf that applies to the bound record, leaving the leaf
// itself unevaluated. A tree whose root is not conditional gives zero decisions and the root as
// its leaf.
int vhcond_select_leaf(RecordInstance* binding, ValueEvaluationState*, ProcessingDescriptor* tree,
                       ProcessingDescriptor** leaf) {
  ComparedRecord record{reinterpret_cast<const unsigned char*>(binding->data), binding->length,
                        binding->inputIndex};
  int decisions = 0;
  ProcessingDescriptor* node = tree;
  while (node != nullptr && node->kind == kDescConditional) {
    const auto* condition = static_cast<const ConditionEvalNode*>(node->slot[0].pointer);
    const bool holds = vhcondition_evaluate(condition, &record, nullptr) != 0;
    node = node->slot[holds ? 1 : 2].descriptor;
    ++decisions;
  }
  // A null tree ends the loop just as a missing branch does, so this one check covers both.
  if (node == nullptr) reportInternalError(__FILE__, __LINE__);
  *leaf = node;
  return decisions;
}
