// The output selection chain; see vhselopt.h.
//
// Built once per run before any record moves (two entries per output at most).
#include "engine/tasks/vhselopt.h"

#include <cstring>
#include <vector>

#include "common/Generic/Utilities/InternalError.h"
#include "engine/api/vherrframe.h"
#include "engine/definitions/ProcessingDescriptor.h"
#include "engine/definitions/RecLevelProcInfo.h"
#include "engine/definitions/vhcmpnod.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/vhcndin.h"
#include "engine/conversions/vhrvfld.h"
#include "engine/fields/RecordInstance.h"
#include "engine/records/vhoutfmt.h"
#include "engine/definitions/vhrecsel.h"
#include "engine/records/vhrfsvc.h"
#include "engine/tasks/vhrpini.h"

namespace {

// Links the outputs' selections into a chain and sends batches of records along it.
// vh_install_output_selection_chain gives each selecting output a conditional descriptor, and
// vhselopt checks and links these, or the installer withdraws them again. Later
// vh_route_output_batch follows slot 2 from control->selection and writes one output number per
// record into the SelectionChainRoutes that the members share. The number comes from the upper 16
// bits of the comparisons' flags, which vhselopt sets, so installation must come before routing;
// without a chain routing returns at once.
struct ChainEntry {
  ComparisonNode* comparison;
  int32_t output;    // 1-based
  int32_t place;     // -2 .. 2
  int32_t relation;  // to the entry before it after sorting
};

// The output's code decides which format type the untyped pointer is cast to, so code and format
// must agree.
ProcessingDescriptor* selectionOf(RecLevelProcInfo* output) {
  switch (output->code) {
    case kLevelOutputFixed:
      return static_cast<FixedOutputFormat*>(output->format)->selection;
    case kLevelOutputStream:
      return static_cast<StreamOutputFormat*>(output->format)->selection;
    case kLevelOutputVariable:
      return static_cast<VariableOutputFormat*>(output->format)->selection;
    default:
      vhinterr("VHSELOPT", 1);
  }
}

// The one or two comparisons of a selection's condition; 0 when it has another shape.
int comparisonsOf(const ProcessingDescriptor* selection, ComparisonNode** out) {
  if (selection == nullptr || selection->kind != kDescConditional) return 0;
  const auto* condition = static_cast<const ConditionEvalNode*>(selection->slot[0].pointer);
  if (condition == nullptr) return 0;
  // The comparison pointer is handed on unchecked and may be null; fieldWithConstant turns a null
  // one down.
  if (condition->kind == kEvalLeaf) {
    out[0] = static_cast<ComparisonNode*>(condition->first);
    return 1;
  }
  if (condition->kind != kEvalAnd) return 0;
  const auto* left = static_cast<const ConditionEvalNode*>(condition->first);
  const ConditionEvalNode* right = condition->second;
  // Only an AND directly over two leaves counts; a deeper tree gives 0 and so keeps all outputs
  // out of a chain.
  if (left == nullptr || right == nullptr || left->kind != kEvalLeaf || right->kind != kEvalLeaf) {
    return 0;
  }
  out[0] = static_cast<ComparisonNode*>(left->first);
  out[1] = static_cast<ComparisonNode*>(right->first);
  return 2;
}

// The field a comparison reads: a record field at a fixed place.
bool sameField(const ComparisonNode* a, const ComparisonNode* b) {
  // Two descriptors count as one field when they are the same object, or when both are record
  // fields that agree in the words of slots 0 to 2.
  const auto* fa = static_cast<const ProcessingDescriptor*>(a->leftValue);
  const auto* fb = static_cast<const ProcessingDescriptor*>(b->leftValue);
  if (fa == fb) return true;
  return fa != nullptr && fb != nullptr && fa->kind == kDescRecordField &&
         fb->kind == kDescRecordField && fa->slot[0].word == fb->slot[0].word &&
         fa->slot[1].word == fb->slot[1].word && fa->slot[2].word == fb->slot[2].word;
}

bool fieldWithConstant(const ComparisonNode* c) {
  // These conditions also cover what compareConstants needs later: a routine to call and a mode
  // that tells its signature.
  return c != nullptr && c->leftKind == kSideExtracted && c->rightKind == kSideConstant &&
         c->leftValue != nullptr && c->mode >= 1 && c->mode <= 3 && c->routine != nullptr;
}

int compareConstants(const ComparisonNode* routineOwner, const ComparisonNode* a,
                     const ComparisonNode* b) {
  const auto* x = static_cast<const unsigned char*>(a->rightValue);
  const auto* y = static_cast<const unsigned char*>(b->rightValue);
  int c = 0;
  // Mode 1 routines take the lengths by value; the other modes take pointers to the lengths and to
  // the parameter.
  if (routineOwner->mode == 1) {
    c = reinterpret_cast<ComparisonRoutine1>(routineOwner->routine)(x, a->rightLength, y,
                                                                    b->rightLength);
  } else {
    void* parameter = routineOwner->parameter;
    c = reinterpret_cast<ComparisonRoutine2>(routineOwner->routine)(x, y, &a->rightLength,
                                                                    &b->rightLength, &parameter);
  }
  // Reduced to -1, 0 or 1 because rangesAreDisjoint tests a relation for exactly -1, while a
  // routine may return any negative number.
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Whether the sorted entries split the number line into ranges of one output each.
bool rangesAreDisjoint(const ChainEntry* e, int32_t n) {
  // Example: output 1 below 10, output 2 from 10 and below 20, output 3 above 20. Sorted, the
  // places are -2 and 1 at 10, then -2 and 2 at 20. Output 1 is the opener, output 2's pair closes
  // at 20, output 3 stays open above, and the result is true. The value 20 itself belongs to no
  // output, as gaps are allowed.
  int32_t opener = 0;
  int32_t i = 0;
  if (n > 0 && e[0].place < 0) {
    opener = e[0].output;
    i = 1;
  }
  auto follows = [&](int32_t k) {
    // An entry may follow when its constant is higher, or at the same constant when one of the two
    // bounds leaves the constant out: a place 2 here or a place -2 before it.
    return e[k].relation == -1 || e[k].place == 2 || e[k - 1].place == -2;
  };
  while (i < n) {
    if (i > 0 && !follows(i)) return false;
    if (e[i].place < 0) return false;  // an upper bound that closes nothing
    // A lower bound with entries after it must be closed by the very next one, an upper bound of
    // the same output; both are then consumed together.
    if (e[i].place > 0 && i + 1 < n) {
      if (e[i + 1].output != e[i].output) return false;  // open above, yet another output follows
      if (e[i + 1].place >= 0 || !follows(i + 1)) return false;
      i += 2;
      continue;
    }
    ++i;
  }
  // The opener's output must not also hold the last entry: "below 10 and above 20" on one output
  // is not a single range.
  return opener == 0 || e[n - 1].output != opener;
}

}  // namespace

int vh_selection_operator_place(uint32_t op, int32_t* place) {
  // At one constant, say 10, the places rise from below 10 (-2) over up to 10 (-1), exactly 10 (0)
  // and from 10 (1) to above 10 (2). rangesAreDisjoint relies on -2 and 2 leaving the constant out
  // and -1 and 1 taking it in.
  switch (op) {
    case 6: *place = -2; return 1;
    case 8: *place = -1; return 1;
    case 1: *place = 0; return 1;
    case 7: *place = 1; return 1;
    case 5: *place = 2; return 1;
    default: return 0;
  }
}

int vh_selection_count(RecLevelProcInfo** outputs, int32_t count) {
  const ComparisonNode* field = nullptr;
  int qualifying = 0;
  for (int32_t i = 0; i < count; ++i) {
    const ProcessingDescriptor* selection = selectionOf(outputs[i]);
    // An output without a selection is passed over and not counted; it does not prevent a chain
    // among the others.
    if (selection == nullptr) continue;
    ComparisonNode* parts[2] = {};
    const int n = comparisonsOf(selection, parts);
    if (n == 0) return 0;
    for (int k = 0; k < n; ++k) {
      int32_t place = 0;
      if (!fieldWithConstant(parts[k]) || vh_selection_operator_place(parts[k]->op, &place) == 0) {
        return 0;
      }
      if (n == 2 && parts[k]->op == 1) return 0;  // a single point stands alone
      // The first comparison found sets the field that every later one must read.
      if (field == nullptr) field = parts[k];
      if (!sameField(field, parts[k])) return 0;
    }
    ++qualifying;
  }
  return qualifying;
}

void vhselopt(RecLevelProcInfo** outputs, int32_t count, int32_t anyOutputHook,
              RecordProcessingControl* control) {
  // Cleared first, so each early return below leaves the control without a chain. Selections and
  // comparisons are changed only after the ranges have passed, so a refusal leaves them as they
  // were.
  control->selection = nullptr;
  if (anyOutputHook != 0 || vh_selection_count(outputs, count) < 2) return;
  const ProcessingDescriptor* defaultValue = vh_get_default_selection();
  std::vector<ChainEntry> entries;
  entries.reserve(static_cast<size_t>(count) * 2);
  const ComparisonNode* routineOwner = nullptr;
  for (int32_t i = 0; i < count; ++i) {
    ProcessingDescriptor* selection = selectionOf(outputs[i]);
    if (selection == nullptr) continue;
    // Slot 2 must still hold the default selection, because linking overwrites it with the next
    // member.
    if (selection->slot[1].descriptor == nullptr || selection->slot[2].descriptor != defaultValue) {
      return;
    }
    ComparisonNode* parts[2] = {};
    const int n = comparisonsOf(selection, parts);
    for (int k = 0; k < n; ++k) {
      if (routineOwner == nullptr) routineOwner = parts[k];
      // The constants are sorted with the first comparison's routine, which is meaningful only if
      // all comparisons share its mode, routine and parameter.
      if (parts[k]->mode != routineOwner->mode || parts[k]->routine != routineOwner->routine ||
          parts[k]->parameter != routineOwner->parameter) {
        return;
      }
      ChainEntry entry{parts[k], i + 1, 0, 0};
      vh_selection_operator_place(parts[k]->op, &entry.place);
      entries.push_back(entry);
    }
  }
  // Insertion by constant; equal constants by place.
  const auto n = static_cast<int32_t>(entries.size());
  for (int32_t i = 1; i < n; ++i) {
    ChainEntry moving = entries[static_cast<size_t>(i)];
    int32_t j = i;
    while (j > 0) {
      const ChainEntry& before = entries[static_cast<size_t>(j - 1)];
      const int c = compareConstants(routineOwner, before.comparison, moving.comparison);
      // At equal constants the lower place goes first: "from 10" (1) followed by "below 10" (-2)
      // changes places.
      if (c < 0 || (c == 0 && before.place <= moving.place)) break;
      entries[static_cast<size_t>(j)] = before;
      --j;
    }
    entries[static_cast<size_t>(j)] = moving;
  }
  for (int32_t i = 1; i < n; ++i) {
    ChainEntry& e = entries[static_cast<size_t>(i)];
    const ChainEntry& before = entries[static_cast<size_t>(i - 1)];
    const int c = compareConstants(routineOwner, before.comparison, e.comparison);
    // After the sort a relation is -1 for a higher constant, -2 for the same constant at a higher
    // place, and 0 for the same constant and place, which rangesAreDisjoint refuses unless the
    // places are -2 or 2 and the rest fits.
    e.relation = c != 0 ? c : (before.place < e.place ? -2 : (before.place > e.place ? 2 : 0));
  }
  if (!rangesAreDisjoint(entries.data(), n)) return;
  // The chain in output order: each comparison names its output, each selection's other value
  // is the next selection.
  ProcessingDescriptor* first = nullptr;
  ProcessingDescriptor* previous = nullptr;
  for (int32_t i = 0; i < count; ++i) {
    ProcessingDescriptor* selection = selectionOf(outputs[i]);
    if (selection == nullptr) continue;
    ComparisonNode* parts[2] = {};
    const int k = comparisonsOf(selection, parts);
    for (int p = 0; p < k; ++p) {
      // The lower 16 bits keep their flags; output 3 puts 0x0003 in the upper half.
      parts[p]->flags = (parts[p]->flags & 0xffffu) | (static_cast<uint32_t>(i + 1) << 16);
    }
    // The last member keeps the default selection in slot 2, which marks the end of the chain.
    // Output order is good enough here, since with disjoint ranges at most one member can hold.
    if (previous != nullptr) previous->slot[2].descriptor = selection;
    if (first == nullptr) first = selection;
    previous = selection;
  }
  control->selection = first;
}

namespace {

constexpr int32_t kSelectIncludeMatching = 0;

// Gives the address, not the value, so that the installer can set the selection and take it back.
ProcessingDescriptor** selectionSlotOf(RecLevelProcInfo* output) {
  switch (output->code) {
    case kLevelOutputFixed:
      return &static_cast<FixedOutputFormat*>(output->format)->selection;
    case kLevelOutputStream:
      return &static_cast<StreamOutputFormat*>(output->format)->selection;
    case kLevelOutputVariable:
      return &static_cast<VariableOutputFormat*>(output->format)->selection;
    default:
      return nullptr;
  }
}

// The output number a chain member's comparisons carry.
int32_t memberNumber(const ProcessingDescriptor* selection) {
  ComparisonNode* parts[2] = {};
  // Valid only once vhselopt has linked the chain; both comparisons of a member carry the same
  // number.
  return comparisonsOf(selection, parts) > 0 ? static_cast<int32_t>(parts[0]->flags >> 16) : 0;
}

// The selection of the output a chain member stands for.
RecordSelection* memberSelection(const RecordProcessingControl* control,
                                 const ProcessingDescriptor* selection) {
  const int32_t n = memberNumber(selection);
  // Guards the array access below, as the number is read back from flag bits.
  if (n < 1 || n > control->outputCount) reportInternalError(__FILE__, __LINE__);
  return static_cast<RecordSelection*>(control->outputLevelInfo[n - 1]->recordSelection);
}

}  // namespace

void vh_install_output_selection_chain(RecordProcessingControl* control) {
  control->selection = nullptr;
  const int32_t count = control->outputCount;
  if (count < 2 || control->outputLevelInfo == nullptr) return;
  int32_t members = 0;
  // All outputs are checked before any descriptor is made, so a refusal here has nothing to undo.
  for (int32_t i = 0; i < count; ++i) {
    RecLevelProcInfo* output = control->outputLevelInfo[i];
    const auto* s = static_cast<const RecordSelection*>(output->recordSelection);
    if (s == nullptr || s->groupCount == 0) continue;
    if (s->groupCount != 1 || s->groups[0].action != kSelectIncludeMatching ||
        s->groups[0].tree == nullptr || s->groupIndexes != 0 || selectionSlotOf(output) == nullptr)
      return;
    ++members;
  }
  if (members < 2) return;
  // Indexed by output, null for those that are no members, so that only selections made here are
  // removed or numbered later.
  std::vector<ProcessingDescriptor*> made(static_cast<size_t>(count), nullptr);
  for (int32_t i = 0; i < count; ++i) {
    RecLevelProcInfo* output = control->outputLevelInfo[i];
    const auto* s = static_cast<const RecordSelection*>(output->recordSelection);
    if (s == nullptr || s->groupCount == 0) continue;
    ProcessingDescriptor* selection = vh_new_processing_descriptor(kDescConditional);
    // The condition tree is shared with the record selection, not copied: the output numbers
    // vhselopt writes land in the record selection's own comparisons.
    selection->slot[0].pointer = s->groups[0].tree;
    // vhselopt refuses a selection whose slot 1 is empty.
    selection->slot[1].descriptor = vh_new_processing_descriptor(kDescConstant);
    selection->slot[2].descriptor = vh_get_default_selection();
    *selectionSlotOf(output) = selection;
    made[static_cast<size_t>(i)] = selection;
  }
  const int32_t anyHook = control->reservation != nullptr ? control->reservation->anyOutputHook : 0;
  vhselopt(control->outputLevelInfo, count, anyHook, control);
  if (control->selection == nullptr) {
    // No chain: the outputs test their own groups, as without these selections.
    for (int32_t i = 0; i < count; ++i) {
      if (made[static_cast<size_t>(i)] != nullptr) *selectionSlotOf(control->outputLevelInfo[i]) = nullptr;
    }
    return;
  }
  // One block serves all members. Zeroed, it has capacity 0, which makes the first batch with
  // records allocate the route array.
  auto* routes = static_cast<SelectionChainRoutes*>(vhgtmef(sizeof(SelectionChainRoutes)));
  std::memset(routes, 0, sizeof *routes);
  for (int32_t i = 0; i < count; ++i) {
    if (made[static_cast<size_t>(i)] == nullptr) continue;
    auto* s = static_cast<RecordSelection*>(control->outputLevelInfo[i]->recordSelection);
    s->chainOutput = memberNumber(made[static_cast<size_t>(i)]);
    s->chainRoutes = routes;
  }
}

void vh_route_output_batch(const RecordProcessingControl* control, char* const* records,
                           int32_t count, const uint16_t* sources) {
  if (control == nullptr || control->selection == nullptr) return;
  SelectionChainRoutes* routes = nullptr;
  const RecordSelection* member = nullptr;
  // Stops at the first member with routes, which leaves member pointing at the selection whose
  // source gives the record geometry below.
  for (int32_t i = 0; i < control->outputCount && routes == nullptr; ++i) {
    member = static_cast<const RecordSelection*>(control->outputLevelInfo[i]->recordSelection);
    if (member != nullptr) routes = member->chainRoutes;
  }
  if (routes == nullptr) return;
  // Capacity doubles from 1024: a first batch of 3000 records gets room for 4096. The old array is
  // freed without copying, since each batch writes its routes anew.
  if (count > routes->capacity) {
    // Batches keep one size through a run: this happens once or twice.
    int32_t capacity = routes->capacity > 0 ? routes->capacity : 1024;
    while (capacity < count) capacity *= 2;
    if (routes->routes != nullptr) vhfrmef(reinterpret_cast<void**>(&routes->routes));
    routes->routes = static_cast<int32_t*>(vhgtmef(static_cast<int64_t>(sizeof(int32_t)) * capacity));
    routes->capacity = capacity;
  }
  SourceGeometry g{};
  vh_source_geometry(member->source, &g);
  const ProcessingDescriptor* none = vh_get_default_selection();
  const auto* first = static_cast<const ProcessingDescriptor*>(control->selection);
  // A member whose conditions share values with its reformat decides through its own memo, a
  // row per record, which its writer reads afterwards.
  for (const ProcessingDescriptor* s = first; s != nullptr && s != none;
       s = s->slot[2].descriptor) {
    // Every member's rows are opened for the whole batch before the first record is bound to any
    // of them.
    vh_output_selection_open_rows(memberSelection(control, s), count);
  }
  for (int32_t i = 0; i < count; ++i) {
    int32_t length = 0;
    const char* data = vh_record_data(g, records[i], &length);
    const FieldSeparatorDescription* separator = vh_record_separator(g, data);
    int32_t output = 0;
    for (const ProcessingDescriptor* s = first; s != nullptr && s != none;
         s = s->slot[2].descriptor) {
      const auto* tree = static_cast<const ConditionEvalNode*>(s->slot[0].pointer);
      RecordSelection* own = memberSelection(control, s);
      RecordInstance* instance = vh_output_selection_bind(own, data, length, separator);
      // The source number is looked up only for a member that tests it; the others get 0.
      const uint16_t source =
          own->testsSource != 0 ? vh_output_selection_source(own, records[i], sources, i) : 0;
      if (instance != nullptr) instance->inputIndex = source;
      const ComparedRecord record{reinterpret_cast<const unsigned char*>(data), length, source,
                                  instance};
      // The first condition that holds ends the walk, so later members do not test this record.
      if (vhcondition_evaluate(tree, &record, nullptr) != 0) {
        output = memberNumber(s);
        break;
      }
    }
    routes->routes[i] = output;
  }
  // Batch and count identify the records these routes belong to; routing grows by one per routed
  // batch, so it changes even when the same record array is passed again.
  routes->batch = records;
  routes->count = count;
  ++routes->routing;
}
