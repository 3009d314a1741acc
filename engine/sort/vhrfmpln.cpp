// The reformat plan of a target's item list; see vhrfmpln.h.
#include "engine/sort/vhrfmpln.h"

#include <cstring>
#include <vector>

#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/modules/FieldResolution.h"
#include "engine/sort/vhrfm1in.h"

namespace {

constexpr int32_t kValueField = 0;

// A reformat list is a chain of unnamed items, each with a value; the LAYOUT form hangs a
// ReformatSpec in the same place, whose first word is its layout's name.
bool isItemList(const void* reformat) {
  const auto* first = static_cast<const LayoutItem*>(reformat);
  return first->itemNameLength == 0 && first->itemName == nullptr && first->itemValue != nullptr;
}

// A step copying a positional byte field from the record as read.
void fieldStep(ReformatStep* step, const FieldDefinition* field) {
  if (field->kind != 2 || field->layout.positionPart == nullptr ||
      field->layout.positionPart->subKind != 1 ||
      field->layout.positionPart->positional.length <= 0 ||
      field->layout.positionPart->positional.occurrenceCount > 1) {
    vh_raise_not_built();  // bit, delimited, repeated and value fields
  }
  const auto& p = field->layout.positionPart->positional;
  step->kind = kStepSourceField;
  step->sourcePosition = p.startPosition - 1;
  step->outputLength = p.length;
  step->fixedLength = 1;
  step->fillByte = ' ';
  step->stepCallback = vhrfm1in_source_step;
}

ReformatEntry* newEntry(ReformatStep* steps, int32_t count) {
  auto* entry = static_cast<ReformatEntry*>(vhgtmef(sizeof(ReformatEntry)));
  std::memset(entry, 0, sizeof *entry);
  entry->steps = steps;
  entry->stepCount = count;
  entry->prepare = vhrfm_entry_prepare;
  entry->length = vhrfm_entry_length;
  return entry;
}

// The entry that lays out the items of one list; *length receives its records' length.
ReformatEntry* entryOf(FieldResolutionContext* context, void* list, int32_t* length) {
  if (!isItemList(list)) vh_raise_not_built();  // a record layout as the reformat
  std::vector<ReformatStep> made;
  for (auto* item = static_cast<LayoutItem*>(list); item != nullptr; item = item->next) {
    // Field separators, enclosures and side references change the item's bytes.
    if (item->itemWords[0] != 0 || item->itemWords[1] != 0) vh_raise_not_built();
    ReformatStep step = *vhrfm1in_new_array(1);
    const ValueSpec* value = item->itemValue;
    if (value->valueKind == kValueField) {
      auto* node = static_cast<ValueNode*>(value->node);
      if (node->joinSide != 0) vh_raise_not_built();
      FieldDefinition* field = fieldresolution_resolve_field(
          node->target, node->referenceKind == 1 ? 1 : 0, context, &node->nameLocation);
      if (field == nullptr) vhperr_raise_pending();
      fieldStep(&step, field);
    } else {
      vh_raise_not_built();  // computed values and record numbers
    }
    // Neighbouring copies of adjacent source bytes become one copy.
    if (!made.empty()) {
      if (ReformatStep* merged = vhrfm1in_merge(&made.back(), &step, ' ')) {
        made.back() = *merged;
        continue;
      }
    }
    made.push_back(step);
  }
  auto count = static_cast<int32_t>(made.size());
  ReformatStep* steps = vhrfm1in_new_array(count);
  *length = 0;
  for (int32_t i = 0; i < count; ++i) {
    steps[i] = made[static_cast<size_t>(i)];
    *length += steps[i].outputLength;
  }
  return newEntry(steps, count);
}

// The entry of a group without a reformat of its own: the whole record as it is.
ReformatEntry* wholeRecordEntry() {
  ReformatStep* step = vhrfm1in_new_array(1);
  step->kind = kStepSourceField;
  step->stepCallback = vhrfm1in_source_step;
  return newEntry(step, 1);
}

}  // namespace

OutputReformatPlan* vh_output_reformat_plan(TaskDefinition* task, OutputEntry* entry,
                                            int32_t longest, int32_t* length) {
  *length = 0;
  void* own = entry->reformatItemCount > 0 ? entry->reformat : nullptr;
  int32_t groups = 0;
  bool anyGroupReformat = false;
  for (const SelectionItem* g = entry->selections; g != nullptr; g = g->nextSelection, ++groups) {
    if (g->reformatItemCount > 0 && g->reformatItems != nullptr) anyGroupReformat = true;
  }
  if (own == nullptr && !anyGroupReformat) return nullptr;
  FieldResolutionContext context{};
  fieldresolutioncontext_init(&context);
  context.task = task;
  // One entry, or one per group when groups have reformats of their own: a record taken by a
  // group is laid out by the group's list, else by the target's, else as it is.
  const int32_t count = anyGroupReformat ? groups : 1;
  auto* plan = static_cast<OutputReformatPlan*>(vhgtmef(sizeof(OutputReformatPlan)));
  std::memset(plan, 0, sizeof *plan);
  plan->entries = static_cast<ReformatEntry**>(vhgtmef(8LL * count));
  plan->entryCount = count;
  const SelectionItem* g = entry->selections;
  for (int32_t i = 0; i < count; ++i) {
    void* list = own;
    if (anyGroupReformat) {
      if (g->reformatItemCount > 0 && g->reformatItems != nullptr) list = g->reformatItems;
      g = g->nextSelection;
    }
    int32_t made = longest;
    plan->entries[i] = list != nullptr ? entryOf(&context, list, &made) : wholeRecordEntry();
    if (made > *length) *length = made;
  }
  return plan;
}
