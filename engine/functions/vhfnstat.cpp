// The state walk of a value tree; see vhfnstat.h.
//
// Trees share nodes (a derived field read by several items): each node is walked once. The walk
// runs once per target when a run is set up, never per record.
#include "engine/functions/vhfnstat.h"

#include <cstring>
#include <vector>

#include "engine/definitions/ProcessingDescriptor.h"
#include "engine/definitions/vhcmpnod.h"
#include "engine/definitions/vhcndin.h"
#include "engine/definitions/vhoutdsc.h"
#include "engine/functions/VHFunctionNode.h"

namespace {

// Functions whose value for a record depends on the records before it, or that act outside it.
constexpr const char* kStatefulFunctions[] = {
    "Rand",    "SetUserDefinedValue", "GetUserDefinedValue", "AbortIfVarSet",
    "ToFile",  "GetExternalFunctionValue",
};

bool statefulName(const char* name) {
  for (const char* s : kStatefulFunctions) {
    if (std::strcmp(s, name) == 0) return true;
  }
  return false;
}

struct StateWalk {
  std::vector<const void*> seen;

  bool firstVisit(const void* node) {
    for (const void* s : seen) {
      if (s == node) return false;
    }
    seen.push_back(node);
    return true;
  }

  bool condition(const ConditionEvalNode* node) {
    if (node == nullptr || !firstVisit(node)) return false;
    if (node->kind == kEvalNot) {
      const auto* negation = static_cast<const ConditionNegation*>(node->first);
      return negation != nullptr && condition(negation->negated);
    }
    if (node->kind != kEvalLeaf) {
      return condition(static_cast<const ConditionEvalNode*>(node->first)) ||
             condition(node->second);
    }
    const auto* comparison = static_cast<const ComparisonNode*>(node->first);
    if (comparison == nullptr) return false;
    const uint32_t kinds[2] = {comparison->leftKind, comparison->rightKind};
    const void* values[2] = {comparison->leftValue, comparison->rightValue};
    for (int i = 0; i < 2; ++i) {
      if (kinds[i] == kSideExtracted &&
          value(static_cast<const ProcessingDescriptor*>(values[i]))) {
        return true;
      }
    }
    return false;
  }

  bool function(const VHFunctionNode* node) {
    if (node == nullptr) return true;
    // The engine's own nodes (enclose, reduce, ...) hold values the walk cannot reach.
    if (node->internalKind != 0 || statefulName(node->getName())) return true;
    for (std::int32_t i = 0; i < node->argumentValues.count(); ++i) {
      if (value(node->argumentValues[i])) return true;
    }
    return false;
  }

  bool value(const ProcessingDescriptor* d) {
    if (d == nullptr || !firstVisit(d)) return false;
    switch (d->kind) {
      case kDescCodeBaseValue:
      case kDescBySource:
      case kDescReportLine:
        return true;
      case kDescFunctionValue:
        return function(static_cast<const VHFunctionNode*>(d->slot[0].pointer));
      case kDescConditional:
        if (condition(static_cast<const ConditionEvalNode*>(d->slot[0].pointer))) return true;
        if (vh_is_output_descriptor(d)) {
          // A derived field's decision: its value, then the next decision of the chain.
          return value(d->slot[kOutputDescriptorValueSlot].descriptor) ||
                 value(d->slot[2].descriptor);
        }
        break;
      default:
        if (d->kind < 0 || d->kind > kDescCountPlaced) return true;
        break;
    }
    ProcessingDescriptor* children[2] = {};
    const int count = vh_descriptor_children(d, children);
    for (int i = 0; i < count; ++i) {
      if (value(children[i])) return true;
    }
    return false;
  }
};

}  // namespace

int vh_value_tree_keeps_state(const ProcessingDescriptor* value) {
  StateWalk walk;
  return walk.value(value) ? 1 : 0;
}
