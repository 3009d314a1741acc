// The field checks of a whole task; see vhcktask.h.
#include "engine/definitions/vhcktask.h"

#include "engine/layouts/vhoprfmt.h"

#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/ValueAttributes.h"
#include "engine/definitions/vhchkfl.h"
#include "engine/definitions/vhckalt.h"
#include "engine/definitions/vhckboo.h"
#include "engine/definitions/vhcklay.h"
#include "engine/definitions/vhckmsg.h"
#include "engine/definitions/vhckref.h"
#include "engine/definitions/vhrckey.h"
#include "engine/definitions/vhselres.h"
#include "engine/fields/FieldResolution.h"
#include "engine/conversions/vhopcls.h"
#include "engine/records/vhrfmpln.h"

namespace {

constexpr int kMsgCircularCondition = 358;  // CCND

}  // namespace

// Lengths of zero or less never raise the maximum: inputs of 80, 0 and 200 give 200.
int32_t vh_task_longest_record(const TaskDefinition* task) {
  int32_t longest = 0;
  for (const InputEntry* input = task->inputList.head; input != nullptr; input = input->next) {
    if (input->maxRecordLength > longest) longest = input->maxRecordLength;
  }
  // longest is still 0 for a task without inputs or without a positive length, so the answer is
  // positive in every case.
  return longest > 0 ? longest : 65535;
}

// A failed check only lowers valid and the walk goes on, so one call covers the faults of all
// groups of definitions. The checks share one context, which must be set up before the first of
// them.
int vh_check_task_fields(TaskDefinition* task) {
  FieldResolutionContext context{};
  fieldresolutioncontext_setup(&context, task);
  bool valid = true;

  // The task's own sequence is checked once, before any field takes it.
  if (task->wholeRecordCollation != nullptr)
    vh_check_alternate_sequence(task->wholeRecordCollation);
  for (KeyDefinition* key = task->keys; key != nullptr; key = key->next) {
    // Each key gets a fresh result, so no attributes carry over from the key before; here only the
    // return value counts.
    ValueAttributes result{};
    if (vhrckey(&context, key, &result) != 1) valid = false;
  }
  // The keys of the groups given before the targets.
  for (OutputSelection* group = task->taskSelections; group != nullptr; group = group->next) {
    for (KeyDefinition* key = group->keys; key != nullptr; key = key->next) {
      ValueAttributes result{};
      if (vhrckey(&context, key, &result) != 1) valid = false;
    }
  }
  for (NamedCondition* named = task->namedConditions; named != nullptr; named = named->next) {
    ReferenceSet references;
    if (vhckboo_check_cached(named, &context, &references) != 0) {
      vhck_report(kMsgCircularCondition, 32, &named->location);
    }
    // The verdict is read from the condition's own checkState; the code returned above decides
    // only whether message 358 is issued.
    if (named->checkState != 1) valid = false;
  }
  // Head and tail both go by address, so the resolution can change either end of the list.
  if (vh_resolve_input_selections(&task->taskSelections, &task->taskSelectionsTail, task) != 1)
    valid = false;
  for (OutputEntry* output = task->outputList.head; output != nullptr; output = output->next) {
    if (vh_resolve_selections(&output->selections, &output->lastSelection, task) != 1)
      valid = false;
    if (vh_check_output_reformats(output, &context) != 1) valid = false;
    // A delimited target's header names the fields its reformat writes.
    setUpTargetHeader(task, output, &context);
  }
  for (FieldDefinition* aggregate = task->aggregates; aggregate != nullptr;
       aggregate = aggregate->aggregate.nextAggregate) {
    ValueAttributes result{};
    // Unlike the key results, this one is prepared by a call first, and the verdict comes back in
    // its valid member, not as a return value.
    vh_init_field_attributes(&result);
    vhchkfl(aggregate, &context, &result);
    if (result.valid != 1) valid = false;
  }
  // The reports after the aggregates: their lines print the aggregates' checked results.
  for (OutputEntry* output = task->outputList.head; output != nullptr; output = output->next) {
    // An output without a report is no fault; it was already checked in the loop over the outputs
    // above.
    if (output->reportDefinition == nullptr) continue;
    if (vh_check_report_page(static_cast<ReportDefinition*>(output->reportDefinition), &context,
                             nullptr, 0) != 1) {
      valid = false;
    }
  }
  return valid ? 1 : 0;
}
