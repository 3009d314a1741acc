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
bool isItemList(const OutputEntry* entry) {
  const auto* first = static_cast<const LayoutItem*>(entry->reformat);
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

}  // namespace

OutputReformatPlan* vh_output_reformat_plan(TaskDefinition* task, OutputEntry* entry,
                                            int32_t* length) {
  *length = 0;
  if (entry->reformat == nullptr || entry->reformatItemCount <= 0) return nullptr;
  if (!isItemList(entry)) vh_raise_not_built();  // a record layout as the reformat
  FieldResolutionContext context{};
  fieldresolutioncontext_init(&context);
  context.task = task;
  std::vector<ReformatStep> made;
  for (auto* item = static_cast<LayoutItem*>(entry->reformat); item != nullptr;
       item = item->next) {
    // Field separators, enclosures and side references change the item's bytes.
    if (item->itemWords[0] != 0 || item->itemWords[1] != 0) vh_raise_not_built();
    ReformatStep step = *vhrfm1in_new_array(1);
    const ValueSpec* value = item->itemValue;
    if (value->valueKind == kValueField) {
      auto* node = static_cast<ValueNode*>(value->node);
      if (node->joinSide != 0) vh_raise_not_built();
      FieldDefinition* field = fieldresolution_resolve_field(
          node->target, node->referenceKind == 1 ? 1 : 0, &context, &node->nameLocation);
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
  for (int32_t i = 0; i < count; ++i) {
    steps[i] = made[static_cast<size_t>(i)];
    *length += steps[i].outputLength;
  }
  auto* plan = static_cast<OutputReformatPlan*>(vhgtmef(sizeof(OutputReformatPlan)));
  std::memset(plan, 0, sizeof *plan);
  auto* planEntry = static_cast<ReformatEntry*>(vhgtmef(sizeof(ReformatEntry)));
  std::memset(planEntry, 0, sizeof *planEntry);
  planEntry->steps = steps;
  planEntry->stepCount = count;
  planEntry->prepare = vhrfm_entry_prepare;
  planEntry->length = vhrfm_entry_length;
  plan->entries = static_cast<ReformatEntry**>(vhgtmef(sizeof(ReformatEntry*)));
  plan->entries[0] = planEntry;
  plan->entryCount = 1;
  return plan;
}
