// The hierarchy checks of aggregation dimensions; see vhhryopt.h.
#include "engine/tasks/vhhryopt.h"

#include <cstring>
#include <initializer_list>

#include "engine/api/vherrframe.h"
#include "engine/conversions/vhdtclas.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/vhckmsg.h"
#include "engine/language/vhrsymbl.h"
#include "engine/language/vhsaval.h"
#include "engine/language/vhsymref.h"
#include "engine/api/vhmem.h"
#include "engine/tasks/vhhrynode.h"

namespace {

// Checks hierarchy definitions against the value class of the dimension that names them and
// prepares their parents for the tree builder. vh_hierarchy_resolve is the way in: it swaps a
// reference's name for the definition, has vh_hierarchy_process check that definition, then checks
// the pruning and orphan items. Processing is recursive, since a child may name a further
// hierarchy, and a HierarchyInProgress stack passed down the calls detects circles. Results are
// stored in the definitions, references and items themselves, so later calls reuse them. Most
// failures only mark the result invalid and let checking go on, so one run reports as many
// findings as it can.
constexpr int kMsgOptionIgnored = 226;        // PDPIG
constexpr int kMsgCircular = 2195;            // HRDFCIRC
constexpr int kMsgDateInvalid = 2196;         // HDATEINV
constexpr int kMsgMixedPruning = 2198;        // MIXHPRUN
constexpr int kMsgInvalidValue = 2209;        // HRVALINV
constexpr int kMsgRangeNotAllowed = 2211;     // RANGEFNA
constexpr int kMsgDuplicateOrphan = 2284;     // DUPORDEF

// Engine types of the constants of a hierarchy.
constexpr int32_t kHierarchyTypeCharacter = 0;
constexpr int32_t kHierarchyTypeInteger = 13;
constexpr int32_t kHierarchyTypeNumberText = 16;
constexpr int32_t kHierarchyTypePacked = 6;
constexpr int32_t kHierarchyTypeBits = 19;

// Constant kinds of a ConditionOperand.
constexpr int32_t kResolvedReference = 1;  // a value node's target is the definition
// These number constantKind; the 1 of kResolvedReference above is compared with a value node's
// referenceKind instead.
constexpr int32_t kConstantString = 1;
constexpr int32_t kConstantBits = 2;
constexpr int32_t kConstantInteger = 3;
constexpr int32_t kConstantLargeInteger = 4;
constexpr int32_t kConstantNumberText = 5;

}  // namespace

HierarchyValue vh_hierarchy_value(const ValueSpec* spec) {
  HierarchyValue value{};
  if (spec == nullptr || spec->node == nullptr) {
    value.dataType = -1;  // a value in error: of no class
    return value;
  }
  // A name leaves dataType at 0, the same number as the character type. The data type alone
  // therefore does not tell a name from a character constant, and parents and single children look
  // at referenceFlag first.
  if (spec->valueKind == 0) {
    const auto* node = static_cast<const ValueNode*>(spec->node);
    value.referenceFlag = 1;
    value.reference = node->target;
    value.location = node->nameLocation;
    return value;
  }
  const auto* constant = static_cast<const ConditionOperand*>(spec->node);
  value.location = constant->location;
  switch (constant->constantKind) {
    case kConstantString:
    case kConstantBits:
      value.dataType =
          constant->constantKind == kConstantString ? kHierarchyTypeCharacter : kHierarchyTypeBits;
      // The bytes stay where the parsed constant keeps them: only the pointer and the length are
      // taken, so the parse storage must outlive the value.
      value.bytes = reinterpret_cast<const void*>(constant->valueWords[0]);
      value.length = static_cast<int32_t>(constant->valueWords[1]);
      break;
    case kConstantInteger:
      value.dataType = kHierarchyTypeInteger;
      // Only the low 32 bits count and they are read as signed: low bits FFFFFFFF give -1.
      value.number = static_cast<int32_t>(static_cast<uint32_t>(constant->valueWords[0]));
      break;
    case kConstantLargeInteger:
    case kConstantNumberText: {
      // Read as the lexer's number token would be.
      ParserValue token{};
      // The two kinds use the words in opposite order: a large integer has its pointer in word 0
      // and an integer in word 1, a decimal its text length in word 0 and its text pointer in word
      // 1. Mixing them up would turn a length into an address.
      if (constant->constantKind == kConstantLargeInteger) {
        token.kind = kValueLargeInteger;
        token.first.pointer = reinterpret_cast<void*>(constant->valueWords[0]);
        token.second.integer = static_cast<int32_t>(constant->valueWords[1]);
      } else {
        token.kind = kValueDecimal;
        token.first.integer = static_cast<int32_t>(constant->valueWords[0]);
        token.second.text = reinterpret_cast<const char*>(constant->valueWords[1]);
      }
      double number = 0;
      // The location was filled in before the switch, so a number that cannot be converted still
      // has a place for its message.
      if (!vhsa_number_as_double(&token, &number)) {
        value.dataType = -1;
        return value;
      }
      // The number as written beside its value: a large integer's 16-byte packed decimal, a
      // decimal's text (compared exactly where a double does not hold every digit).
      if (constant->constantKind == kConstantLargeInteger) {
        value.dataType = kHierarchyTypePacked;
        value.bytes = token.first.pointer;
        value.length = 16;
      } else {
        value.dataType = kHierarchyTypeNumberText;
        value.bytes = token.second.text;
        value.length = token.first.integer;
      }
      value.number = number;
      break;
    }
    default:
      value.dataType = -1;  // no constant a hierarchy takes
      break;
  }
  return value;
}

namespace {

HierarchyValue valueOf(const ValueSpec* spec) { return vh_hierarchy_value(spec); }

// The class a value of the hierarchy must have: date/time hierarchies hold their parents and
// single children as character values.
int32_t requiredClass(int32_t valueClass) {
  return valueClass == kTypeClassDatetime ? kTypeClassCharacter : valueClass;
}

// The sign is tested first, so a value in error (-1) fails for every class and never reaches
// vhdtclas.
bool ofClass(const HierarchyValue& value, int32_t valueClass) {
  return value.dataType >= 0 && vhdtclas(value.dataType) == valueClass;
}

bool inProgress(const HierarchyInProgress* set, const HierarchyDefinition* definition) {
  // Only the first count entries are meaningful: vh_hierarchy_process takes an entry off by
  // lowering count and leaves the old pointer behind.
  for (int32_t i = 0; i < set->count; ++i) {
    if (set->definitions[i] == definition) return true;
  }
  return false;
}

// A child that names another hierarchy: resolved and processed for the same class. Its value
// node keeps the definition (reference kind 1) once resolved, which the trees graft.
bool graftedValid(const ValueSpec* spec, HierarchyValue* value, int32_t valueClass,
                  HierarchyInProgress* set) {
  auto* node = static_cast<ValueNode*>(spec->node);
  HierarchyDefinition* other = nullptr;
  // Before resolution target is a NameReference, afterwards it is the HierarchyDefinition. Target
  // and referenceKind must change together, or a second pass, say for another value class, would
  // look up a definition as if it were a name.
  if (node->referenceKind == kResolvedReference) {
    other = static_cast<HierarchyDefinition*>(node->target);
  } else {
    void* found = nullptr;
    auto* name = static_cast<NameReference*>(value->reference);
    // On failure the node is left as it was, so a later pass tries the name again.
    if (name == nullptr || vhrsymbl(name, kSymbolHierarchy, &found) != 1) return false;
    other = static_cast<HierarchyDefinition*>(found);
    node->target = other;
    node->referenceKind = kResolvedReference;
  }
  value->reference = other;
  // A finished, valid result for the same class is reused. One that failed or was made for another
  // class is processed again, and one still in progress goes on to vh_hierarchy_process, which
  // reports the circle.
  if (other->processState == 1 && other->valueClass == valueClass && !inProgress(set, other))
    return true;
  return vh_hierarchy_process(other, valueClass, set) == 1;
}

bool childValid(HierarchyChild* child, int32_t valueClass, HierarchyInProgress* set) {
  // A range is checked at both ends and returns here. Only a single value can go on to name
  // another hierarchy.
  if (child->childKind == kHierarchyChildRange) {
    if (valueClass != kTypeClassNumeric && valueClass != kTypeClassDatetime) {
      HierarchyValue low = valueOf(child->value);
      vhck_report(kMsgRangeNotAllowed, 32, &low.location);
      return false;
    }
    // Date/time ranges are written as date/time texts.
    const int32_t endClass =
        valueClass == kTypeClassDatetime ? kTypeClassCharacter : kTypeClassNumeric;
    bool valid = true;
    // Both ends are checked even when the low one fails, so a range with two bad ends gets two
    // messages, each at its own place.
    for (const ValueSpec* end : {child->value, child->highValue}) {
      HierarchyValue value = valueOf(end);
      if (!ofClass(value, endClass)) {
        vhck_report(kMsgInvalidValue, 32, &value.location);
        valid = false;
      } else if (valueClass == kTypeClassDatetime) {
        // A non-null result is the text put into the message. The class test has to come first,
        // because only a character value has date/time text to examine.
        if (const char* component = vh_hierarchy_literal_fault(value)) {
          vhck_report_text(kMsgDateInvalid, 32, &value.location, component,
                           static_cast<int32_t>(std::strlen(component)));
          valid = false;
        }
      }
    }
    return valid;
  }
  HierarchyValue value = valueOf(child->value);
  // This comes before the class test because a name has no class of its own; the hierarchy it
  // names is checked instead.
  if (value.referenceFlag == 1) return graftedValid(child->value, &value, valueClass, set);
  if (!ofClass(value, requiredClass(valueClass))) {
    vhck_report(kMsgInvalidValue, 32, &value.location);
    return false;
  }
  return true;
}

}  // namespace

int vh_hierarchy_process(HierarchyDefinition* definition, int32_t valueClass,
                         HierarchyInProgress* set) {
  // If A has a child naming B and B has one naming A, the set holds A and B when A comes up again.
  // The message is placed at A's name, and the 0 returned makes B invalid and then A as the calls
  // unwind.
  if (inProgress(set, definition)) {
    vhck_report_text(kMsgCircular, 32, &definition->nameLocation, definition->name.data,
                     definition->name.length);
    return 0;
  }
  // The array has 64 entries, so with count at 64 the store below would write past its end.
  if (set->count == static_cast<int32_t>(sizeof(set->definitions) / sizeof(set->definitions[0]))) {
    // Deeper than any chain of hierarchies a task can name without repeating one.
    vhck_report_text(kMsgCircular, 32, &definition->nameLocation, definition->name.data,
                     definition->name.length);
    return 0;
  }
  // The entry is removed again once the children are done, so the set holds just the current
  // chain. Two children of A that both name D are therefore no circle.
  set->definitions[set->count++] = definition;
  bool valid = true;
  HierarchyNode* first = nullptr;
  // Link points at the place where the next node goes, which keeps the nodes in the order of the
  // parents.
  HierarchyNode** link = &first;
  for (HierarchyParent* parent = definition->parents; parent != nullptr;
       parent = parent->nextParent) {
    auto* node = static_cast<HierarchyNode*>(vhgtmps(sizeof(HierarchyNode)));
    *node = HierarchyNode{};
    node->value = valueOf(parent->value);
    node->children = parent->children;
    // A parent must be a constant; a name is refused even where its data type would pass the class
    // test.
    if (node->value.referenceFlag == 1 || !ofClass(node->value, requiredClass(valueClass))) {
      vhck_report(kMsgInvalidValue, 32, &node->value.location);
      valid = false;
    }
    for (HierarchyChild* child = parent->children; child != nullptr; child = child->nextChild) {
      if (!childValid(child, valueClass, set)) valid = false;
    }
    *link = node;
    link = &node->next;
  }
  --set->count;
  // One bad parent or child discards the whole list, so nodes are found only on a definition in
  // state 1.
  definition->nodes = valid ? first : nullptr;
  definition->processState = valid ? 1 : 2;
  // A definition keeps one class and one node list, so processing it for another class replaces
  // the earlier nodes.
  definition->valueClass = valueClass;
  return valid ? 1 : 0;
}

int vh_hierarchy_resolve(HierarchyReference* reference, OrphanItem* orphanItems,
                         int32_t valueClass) {
  // State 0 is unresolved, 1 resolved and 2 failed. The hierarchyName field changes from a
  // NameReference to the definition in state 1, so it may be looked up only in state 0; a failed
  // reference returns 0 without another lookup.
  if (reference->resolutionState == 0) {
    void* found = nullptr;
    auto* name = static_cast<NameReference*>(reference->hierarchyName);
    if (name == nullptr || vhrsymbl(name, kSymbolHierarchy, &found) != 1) {
      reference->resolutionState = 2;
      return 0;
    }
    reference->hierarchyName = found;
    reference->resolutionState = 1;
  }
  if (reference->resolutionState != 1) return 0;
  auto* definition = static_cast<HierarchyDefinition*>(reference->hierarchyName);
  // An invalid definition does not end the call: pruning and orphan items are still checked, and
  // valid can only go from 1 to 0.
  int valid = 1;
  // The stored result counts only for the same class. One that failed for this class gives 0 below
  // without repeating its messages.
  if (definition->processState == 0 || definition->valueClass != valueClass) {
    HierarchyInProgress set{};
    valid = vh_hierarchy_process(definition, valueClass, &set);
  } else if (definition->processState != 1) {
    valid = 0;
  }

  // Pruning: include and omit items are not mixed; a repeated item is dropped.
  PruneItem** link = &reference->pruneItems;
  for (PruneItem* item = reference->pruneItems; item != nullptr; item = *link) {
    // The first item sets the mode for the list. It is never dropped, having no earlier item to
    // repeat, so it can always be compared with.
    if ((item->include != 0) != (reference->pruneItems->include != 0)) {
      vhck_report(kMsgMixedPruning, 32, &item->itemLocation);
      valid = 0;
      break;
    }
    bool repeated = false;
    for (PruneItem* earlier = reference->pruneItems; earlier != item;
         earlier = earlier->nextPruneItem) {
      // Kind and level must both agree. Levels 1, 2, 1 of one kind lose the third item; dropped
      // items are already unlinked and are not compared again.
      if (earlier->levelKind == item->levelKind && earlier->level == item->level) repeated = true;
    }
    if (repeated) {
      vhck_report(kMsgOptionIgnored, 2, &item->itemLocation);
      *link = item->nextPruneItem;
      continue;
    }
    link = &item->nextPruneItem;
  }

  // Orphan items: each resolved once; the first naming this hierarchy gives its handling.
  bool given = false;
  // The same list can be passed for several references, so an item's state is stored in it. An
  // item whose name was not found makes each call that walks the list return 0.
  for (OrphanItem* item = orphanItems; item != nullptr; item = item->nextOrphanItem) {
    if (item->resolutionState == 0) {
      void* found = nullptr;
      auto* name = static_cast<NameReference*>(item->hierarchyName);
      if (name != nullptr && vhrsymbl(name, kSymbolHierarchy, &found) == 1) {
        item->hierarchyName = found;
        item->resolutionState = 1;
      } else {
        item->resolutionState = 2;
      }
    }
    if (item->resolutionState != 1) {
      valid = 0;
      continue;
    }
    // Resolved items hold the definition's address, so comparing pointers is enough.
    if (item->hierarchyName != definition) continue;
    if (given) {
      vhck_report(kMsgDuplicateOrphan, 32, &item->itemLocation);
      valid = 0;
      continue;
    }
    given = true;
    // Handling already attached to the reference is overwritten in place rather than allocated
    // again.
    if (reference->orphanHandling == nullptr) {
      reference->orphanHandling = static_cast<OrphanHandling*>(vhgtmps(sizeof(OrphanHandling)));
    }
    reference->orphanHandling->include = item->include;
    reference->orphanHandling->warn = item->warn;
  }
  return valid;
}
