// Hierarchy trees of aggregation dimensions; see vhhrytree.h.
//
// Elements are made once per place in the tree and shared by the leaf paths below them; the
// tree and its elements come from the invocation's general area and live as long as the run.
#include "engine/tasks/vhhrytree.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/conversions/vhdtclas.h"
#include "engine/api/vhperr.h"
#include "engine/tasks/vhhrynode.h"
#include "engine/tasks/vhhryopt.h"
#include "common/MessageFormatting/MessageRecord.h"

namespace {

constexpr int kMsgParentIsChild = 2210;    // PARCLDMT
constexpr int kMsgNoRootedTree = 2206;     // NOTRTREE
constexpr int kMsgBadRange = 2216;         // BADRANGE
constexpr int kMsgDuplicateValues = 2219;  // HRVALDUP
constexpr int kMsgNotConnected = 2228;     // NOTCTREE
constexpr int kMsgDepthVaries = 2396;      // HRTDEPTH

[[noreturn]] void stop(int number, const HierarchyDefinition* hierarchy) {
  vhperr_raise(number, 1024, 1, kInsertText, hierarchy->name.data, hierarchy->name.length);
}

template <typename T>
T* made() {
  auto* record = static_cast<T*>(vhgtmef(static_cast<int64_t>(sizeof(T))));
  *record = T{};
  return record;
}

// The tree under construction: the definition's parents with their connection marks.
struct Builder {
  const HierarchyDefinition* hierarchy;
  int32_t valueClass;
  std::vector<HierarchyPathElement*> leaves;
  std::vector<HierarchyPathElement*> elements;
  const HierarchyNodeOperations* text = nullptr;  // collated text: weighs the values it compares
  std::vector<unsigned char> forms[2];             // the two values' weights
};

// Two values as the tree compares them while it is built: text of a collated dimension by its
// weights (a value longer than the field by its bytes), any other by vh_hierarchy_compare.
int compareIn(Builder& b, const HierarchyValue& x, const HierarchyValue& y) {
  if (b.text == nullptr || x.referenceFlag != 0 || y.referenceFlag != 0)
    return vh_hierarchy_compare(x, y, b.valueClass);
  HierarchyValue weighed[2] = {x, y};
  for (int i = 0; i < 2; ++i) {
    b.forms[i].resize(static_cast<size_t>(b.text->formLength));
    if (weighed[i].form == nullptr &&
        vh_hierarchy_node_form(b.text, weighed[i], 0, b.forms[i].data())) {
      weighed[i].form = b.forms[i].data();
      weighed[i].formLength = b.text->formLength;
    }
  }
  return vh_hierarchy_compare(weighed[0], weighed[1], b.valueClass);
}

HierarchyPathElement* newElement(Builder& b, HierarchyPathElement* up, const HierarchyValue& low,
                                 const HierarchyValue* high) {
  auto* element = made<HierarchyPathElement>();
  element->up = up;
  element->value = low;
  if (high != nullptr) {
    element->isRange = 1;
    element->highValue = *high;
  }
  b.elements.push_back(element);
  return element;
}

bool childMatches(Builder& b, const HierarchyChild* child, const HierarchyValue& value) {
  const int32_t valueClass = b.valueClass;
  const HierarchyValue low = vh_hierarchy_value(child->value);
  if (child->childKind == kHierarchyChildValue) {
    return low.referenceFlag == 0 && compareIn(b, low, value) == 0;
  }
  // A date/time range holds literals, a parent is a text: it is never inside the range.
  if (valueClass == kTypeClassDatetime) return false;
  const HierarchyValue high = vh_hierarchy_value(child->highValue);
  return vh_hierarchy_compare(low, value, valueClass) <= 0 &&
         vh_hierarchy_compare(value, high, valueClass) <= 0;
}

bool isAncestor(const HierarchyPathElement* a, const HierarchyPathElement* b) {
  for (const HierarchyPathElement* e = b->up; e != nullptr; e = e->up) {
    if (e == a) return true;
  }
  return false;
}

bool overlap(const HierarchyPathElement* a, const HierarchyPathElement* b, int32_t valueClass,
             const HierarchyNodeOperations* operations) {
  // Date/time ranges hold literals, their single values texts: only elements of one kind meet.
  if (valueClass == kTypeClassDatetime && a->isRange != b->isRange) return false;
  const HierarchyValue& aHigh = a->isRange != 0 ? a->highValue : a->value;
  const HierarchyValue& bHigh = b->isRange != 0 ? b->highValue : b->value;
  return vh_hierarchy_compare(a->value, bHigh, valueClass, operations) <= 0 &&
         vh_hierarchy_compare(b->value, aHigh, valueClass, operations) <= 0;
}

// The root of a hierarchy: the parent value that is no parent's child, one value only.
HierarchyNode* rootOf(Builder& b, const HierarchyDefinition* hierarchy) {
  HierarchyNode* root = nullptr;
  for (HierarchyNode* parent = hierarchy->nodes; parent != nullptr; parent = parent->next) {
    bool isChild = false;
    for (HierarchyNode* other = hierarchy->nodes; other != nullptr && !isChild;
         other = other->next) {
      for (HierarchyChild* child = other->children; child != nullptr; child = child->nextChild) {
        if (childMatches(b, child, parent->value)) isChild = true;
      }
    }
    if (isChild) continue;
    if (root != nullptr && compareIn(b, root->value, parent->value) != 0)
      stop(kMsgNoRootedTree, hierarchy);
    if (root == nullptr) root = parent;
  }
  if (root == nullptr) stop(kMsgNoRootedTree, hierarchy);
  return root;
}

// The parents (of the hierarchy being walked) that match the current element continue the tree
// below it; an element below which none matched ends a leaf path.
void descendIn(Builder& b, HierarchyDefinition* hierarchy, HierarchyPathElement* current) {
  // A date/time range is always a leaf.
  if (b.valueClass == kTypeClassDatetime && current->isRange != 0) {
    b.leaves.push_back(current);
    return;
  }
  bool matched = false;
  for (HierarchyNode* parent = hierarchy->nodes; parent != nullptr; parent = parent->next) {
    if (parent->notConnected == 0) continue;
    // Collated text has no ranges.
    if (b.text != nullptr ? compareIn(b, current->value, parent->value) != 0
                          : !vh_hierarchy_matches(current, parent->value, b.valueClass))
      continue;
    matched = true;
    if (current->isRange != 0) {
      HierarchyPathElement* element = newElement(b, current, parent->value, nullptr);
      descendIn(b, hierarchy, element);
      continue;
    }
    parent->notConnected = 0;
    for (HierarchyChild* child = parent->children; child != nullptr; child = child->nextChild) {
      HierarchyValue low = vh_hierarchy_value(child->value);
      if (child->childKind == kHierarchyChildValue && low.referenceFlag == 1) {
        auto* other = static_cast<HierarchyDefinition*>(low.reference);
        if (other == nullptr || other->processState != 1) vhinterr("vhHierarchyTree", 1);
        for (HierarchyNode* n = other->nodes; n != nullptr; n = n->next) n->notConnected = 1;
        HierarchyNode* root = rootOf(b, other);
        descendIn(b, other, newElement(b, current, root->value, nullptr));
        continue;
      }
      HierarchyPathElement* element = nullptr;
      if (child->childKind == kHierarchyChildRange) {
        HierarchyValue high = vh_hierarchy_value(child->highValue);
        element = newElement(b, current, low, &high);
      } else {
        element = newElement(b, current, low, nullptr);
      }
      descendIn(b, hierarchy, element);
    }
  }
  if (!matched) b.leaves.push_back(current);
}

// Gives the value its comparison form (rangeEnd: which value of the hierarchy it is,
// kHierarchy...); false when it has none.
bool formed(const HierarchyNodeOperations* operations, HierarchyValue* value, int rangeEnd) {
  auto* form = static_cast<unsigned char*>(vhgtmef(operations->formLength));
  if (!vh_hierarchy_node_form(operations, *value, rangeEnd, form)) return false;
  value->form = form;
  value->formLength = operations->formLength;
  return true;
}

// The field forms of the elements that are not ranges (2393 once when one above the leaves
// overflows the field) and the numbers of a date/time dimension's elements above the leaves.
void imaged(Builder& b, HierarchyNodeOperations* operations, int32_t depth) {
  constexpr int kMsgHierarchyOverflow = 2393;  // HROVFLOW
  constexpr int32_t kMostNumbers = 65535;
  bool overflowed = false;
  for (HierarchyPathElement* e : b.elements) {
    if (e->isRange != 0) continue;
    auto* image = static_cast<unsigned char*>(vhgtmef(operations->fieldLength));
    const int code = vh_hierarchy_node_image(operations, e->value, image);
    e->image = image;
    if (e->level <= 0 || e->level >= depth) continue;
    if (code != kConversionSuccess) {
      if (code != kConversionIntegerOverflow && code != kConversionDecimalOverflow &&
          code != kConversionFloatOverflow && code != kConversionEditedOverflow &&
          code != kConversionNegativeUnsigned)
        vhinterr("vhHierarchyTree", 3);
      overflowed = true;
    }
    if (operations->kind == kHierarchyFormDatetime) {
      if (operations->nextNumber >= kMostNumbers) vhinterr("vhHierarchyTree", 4);
      e->number = operations->nextNumber++;
    }
  }
  if (overflowed) {
    vhperr(kMsgHierarchyOverflow, 2, nullptr, 2, kInsertText, b.hierarchy->name.data,
           b.hierarchy->name.length, kInsertText, operations->fieldName.data,
           operations->fieldName.length);
  }
}

}  // namespace

int vh_hierarchy_compare(const HierarchyValue& a, const HierarchyValue& b, int32_t valueClass,
                         const HierarchyNodeOperations* operations) {
  if (a.form != nullptr && b.form != nullptr) {
    if (operations != nullptr && operations->callerRoutine != nullptr)
      return vh_hierarchy_form_order(operations, a.form, b.form);
    const int c = std::memcmp(a.form, b.form, static_cast<size_t>(a.formLength));
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  if (valueClass == kTypeClassNumeric) return a.number < b.number ? -1 : a.number > b.number;
  const auto* x = static_cast<const unsigned char*>(a.bytes);
  const auto* y = static_cast<const unsigned char*>(b.bytes);
  // Delimited text collated by a caller's routine: by the routine, each value filled.
  if (operations != nullptr && operations->padding != nullptr)
    return vh_hierarchy_padded_order(operations, x, a.length, y, b.length);
  const unsigned char pad = valueClass == kTypeClassBit ? 0 : ' ';
  const int32_t length = std::max(a.length, b.length);
  for (int32_t i = 0; i < length; ++i) {
    const unsigned char c = i < a.length ? x[i] : pad;
    const unsigned char d = i < b.length ? y[i] : pad;
    if (c != d) return c < d ? -1 : 1;
  }
  return 0;
}

int vh_hierarchy_matches(const HierarchyPathElement* element, const HierarchyValue& value,
                         int32_t valueClass, const HierarchyNodeOperations* operations) {
  // A value with a form meets only elements with forms (a date/time text that is no date
  // matches nothing).
  if (value.form != nullptr &&
      (element->value.form == nullptr ||
       (element->isRange != 0 && element->highValue.form == nullptr)))
    return 0;
  if (element->isRange == 0)
    return vh_hierarchy_compare(element->value, value, valueClass, operations) == 0;
  return vh_hierarchy_compare(element->value, value, valueClass, operations) <= 0 &&
         vh_hierarchy_compare(value, element->highValue, valueClass, operations) <= 0;
}

uint64_t vh_hierarchy_kept_levels(const PruneItem* items, int32_t depth) {
  uint64_t kept = 0;
  for (int32_t level = 1; level <= depth && level <= 64; ++level) {
    bool keep = true;
    if (items != nullptr) {
      keep = items->include == 0;  // no item matches: dropped for an include list
      for (const PruneItem* item = items; item != nullptr; item = item->nextPruneItem) {
        bool match = false;
        if (item->levelKind == kPruneLevel) {
          match = level == item->level;
        } else if (item->levelKind == kPruneFromLeaf) {
          match = (depth - level) + item->level == 0;
        } else {
          match = level == item->level + 1;
        }
        if (match) {
          keep = item->include != 0;
          break;
        }
      }
    }
    if (keep) kept |= uint64_t{1} << (level - 1);
  }
  return kept;
}

HierarchyTree* vh_hierarchy_tree_build(HierarchyReference* reference, int32_t valueClass,
                                       int32_t position, HierarchyNodeOperations* operations) {
  auto* hierarchy = static_cast<HierarchyDefinition*>(reference->hierarchyName);
  if (reference->resolutionState != 1 || hierarchy == nullptr || hierarchy->processState != 1)
    vhinterr("vhHierarchyTree", 2);
  // Every date/time dimension a task can name has its operations: it is a field of the records
  // (a derived one is refused by the option checks), its type phrase needs a mask (a database
  // column read in its default text form gets the form's mask), it names no encoding of its own,
  // and it lies at a fixed place of a length above 0 or is found by its delimiters. Dates of an
  // XML document are text.
  if (valueClass == kTypeClassDatetime && operations == nullptr) vhinterr("vhHierarchyTree", 5);
  Builder b{hierarchy, valueClass, {}, {}};
  if (operations != nullptr && operations->kind == kHierarchyFormCollated) b.text = operations;

  // Ranges run upwards; no parent is its own child.
  HierarchyNode* root = nullptr;
  for (HierarchyNode* parent = hierarchy->nodes; parent != nullptr; parent = parent->next) {
    parent->notConnected = 1;
    for (HierarchyChild* child = parent->children; child != nullptr; child = child->nextChild) {
      if (child->childKind != kHierarchyChildRange) continue;
      HierarchyValue low = vh_hierarchy_value(child->value);
      HierarchyValue high = vh_hierarchy_value(child->highValue);
      if (operations != nullptr &&
          (!formed(operations, &low, kHierarchyLowEnd) ||
           !formed(operations, &high, kHierarchyHighEnd)))
        stop(kMsgBadRange, hierarchy);
      // Decimal ends as written: ends rounded into a range that holds no value of the field
      // cross without the range running backwards (it matches nothing).
      const int reversed =
          operations != nullptr ? vh_hierarchy_range_reversed(operations, low, high) : -1;
      if (reversed == 1 ||
          (reversed == -1 && vh_hierarchy_compare(low, high, valueClass, operations) > 0))
        stop(kMsgBadRange, hierarchy);
    }
    for (HierarchyChild* child = parent->children; child != nullptr; child = child->nextChild) {
      if (childMatches(b, child, parent->value)) stop(kMsgParentIsChild, hierarchy);
    }
  }
  root = rootOf(b, hierarchy);
  HierarchyPathElement* top = newElement(b, nullptr, root->value, nullptr);
  descendIn(b, hierarchy, top);

  if (operations != nullptr) {
    for (HierarchyPathElement* e : b.elements) {
      // Delimited text collated by a caller's routine is compared as its records write it.
      vh_hierarchy_encode_value(operations, &e->value);
      if (e->isRange != 0) vh_hierarchy_encode_value(operations, &e->highValue);
      formed(operations, &e->value, e->isRange != 0 ? kHierarchyLowEnd : kHierarchyValue);
      if (e->isRange != 0) formed(operations, &e->highValue, kHierarchyHighEnd);
    }
  }

  // Every value once: no two elements outside one line of descent overlap.
  for (size_t i = 0; i < b.elements.size(); ++i) {
    for (size_t j = i + 1; j < b.elements.size(); ++j) {
      HierarchyPathElement* x = b.elements[i];
      HierarchyPathElement* y = b.elements[j];
      if (isAncestor(x, y) || isAncestor(y, x)) continue;
      if (overlap(x, y, valueClass, operations)) stop(kMsgDuplicateValues, hierarchy);
    }
  }
  for (HierarchyNode* parent = hierarchy->nodes; parent != nullptr; parent = parent->next) {
    if (parent->notConnected != 0) stop(kMsgNotConnected, hierarchy);
  }

  // Levels: the leaf at the depth, one less at each step up; every leaf at the same depth.
  int32_t depth = 0;
  for (size_t i = 0; i < b.leaves.size(); ++i) {
    int32_t length = 0;
    for (HierarchyPathElement* e = b.leaves[i]; e != nullptr; e = e->up) ++length;
    if (i == 0) depth = length;
    if (length != depth) stop(kMsgDepthVaries, hierarchy);
  }
  for (HierarchyPathElement* leaf : b.leaves) {
    int32_t level = depth;
    for (HierarchyPathElement* e = leaf; e != nullptr; e = e->up) e->level = level--;
  }

  if (operations != nullptr) imaged(b, operations, depth);

  auto* tree = made<HierarchyTree>();
  tree->depth = depth;
  tree->valueClass = valueClass;
  tree->pathCount = static_cast<int32_t>(b.leaves.size());
  tree->paths = static_cast<HierarchyPathElement**>(
      vhgtmef(static_cast<int64_t>(sizeof(HierarchyPathElement*) * b.leaves.size())));
  tree->starts = static_cast<HierarchyPathElement**>(
      vhgtmef(static_cast<int64_t>(sizeof(HierarchyPathElement*) * b.leaves.size())));
  // Pruning: each path links its kept elements upwards and starts at its first kept one.
  const uint64_t kept = vh_hierarchy_kept_levels(reference->pruneItems, depth);
  auto isKept = [&](const HierarchyPathElement* e) {
    return e->level >= 1 && e->level <= 64 && (kept & (uint64_t{1} << (e->level - 1))) != 0;
  };
  for (size_t i = 0; i < b.leaves.size(); ++i) {
    tree->paths[i] = b.leaves[i];
    HierarchyPathElement* first = nullptr;
    HierarchyPathElement* last = nullptr;
    for (HierarchyPathElement* e = b.leaves[i]; e != nullptr; e = e->up) {
      if (!isKept(e)) continue;
      if (last == nullptr) first = e; else last->nextKept = e;
      last = e;
    }
    if (last != nullptr) last->nextKept = nullptr;
    tree->starts[i] = first;
  }
  if (reference->orphanHandling != nullptr && reference->orphanHandling->include != 0) {
    tree->orphan = made<HierarchyPathElement>();
    tree->orphan->level = 0;
    tree->orphan->number = position;
  }
  return tree;
}
