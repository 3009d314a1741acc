// Resolution of the record selections; see vhselres.h.
#include "engine/definitions/vhselres.h"

#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhckboo.h"
#include "engine/definitions/vhckmsg.h"
#include "engine/definitions/vhckref.h"
#include "engine/definitions/vhcktask.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/fields/FieldResolution.h"

namespace {

// Walks a linked list of selection groups, replaces each condition name by the condition it refers
// to and checks it, then closes a list that ends in a conditional omit. Target and input groups
// are different types, so two entry functions run the same steps through one shared helper. A bad
// group does not end the walk: later groups are still checked, and the result covers the whole
// list.
constexpr int kMsgCircularCondition = 358;  // CCND
constexpr int kMsgSubcubeOutsideAggregate = 2288;  // SUBFUNIV
constexpr int32_t kAggregateTask = 5;
constexpr int32_t kGroupIncludeAll = 1;
constexpr int32_t kGroupOmit = 2;
constexpr int32_t kNameUnresolved = 2;
constexpr int32_t kNameResolved = 1;
constexpr int32_t kNameFailed = 3;

// Resolves the group's condition name once and checks the condition; true when it is valid (a
// catch-all group has none and is always valid).
bool resolveGroup(void** condition, int32_t* resolution, const TextPosition* location,
                  FieldResolutionContext* context) {
  if (*condition == nullptr) return true;
  // The condition pointer holds a name before resolution and a condition record after it; the
  // resolution state tells which, so both must change together.
  if (*resolution == kNameUnresolved) {
    NamedCondition* named = fieldresolution_resolve_condition(*condition, context, location);
    if (named == nullptr) {
      *resolution = kNameFailed;  // reported once, not resolved again
      return false;
    }
    *condition = named;
    *resolution = kNameResolved;
  }
  if (*resolution != kNameResolved) return false;
  auto* named = static_cast<NamedCondition*>(*condition);
  ReferenceSet references;
  // A circular condition is reported here, but the answer still comes from the check state.
  if (vhckboo_check_cached(named, context, &references) != 0) {
    vhck_report(kMsgCircularCondition, 32, &named->location);
  }
  return named->checkState == 1;
}

// The context the task's conditions are resolved in, set up from the task.
struct SelectionContext {
  explicit SelectionContext(TaskDefinition* task) { fieldresolutioncontext_setup(&context, task); }
  FieldResolutionContext context{};
};

}  // namespace

int vh_resolve_selections(SelectionItem** selections, SelectionItem** last, TaskDefinition* task) {
  SelectionContext scope(task);
  bool valid = true;
  for (SelectionItem* item = *selections; item != nullptr; item = item->nextSelection) {
    if (!resolveGroup(&item->condition, &item->resolution, &item->location, &scope.context)) {
      valid = false;
      // The condition may still be an unresolved name here, so the cast below must not be reached.
      continue;
    }
    // Only the records an aggregate writes belong to a subcube.
    const auto* named = static_cast<const NamedCondition*>(item->condition);
    if (named != nullptr && task->taskType != kAggregateTask && named->condition != nullptr &&
        (named->condition->usage & kUsageSubcube) != 0) {
      vhck_report(kMsgSubcubeOutsideAggregate, 32, &item->location);
      valid = false;
    }
  }
  SelectionItem* tail = *last;
  // With groups "include A, omit B", a record matching neither would be dropped because an include
  // exists; the appended group keeps it. The new tail is no omit group, so resolving again appends
  // nothing.
  if (tail != nullptr && tail->action == kGroupOmit && tail->condition != nullptr) {
    SelectionItem* rest = nullptr;
    vh_new_selection_item(&rest);
    rest->action = kGroupIncludeAll;
    rest->resolution = kNameResolved;
    rest->location = tail->location;
    tail->nextSelection = rest;
    *last = rest;
  }
  return valid ? 1 : 0;
}

int vh_resolve_input_selections(OutputSelection** groups, OutputSelection** last,
                                TaskDefinition* task) {
  SelectionContext scope(task);
  bool valid = true;
  for (OutputSelection* group = *groups; group != nullptr; group = group->next) {
    if (!resolveGroup(&group->condition, &group->resolution, &group->location, &scope.context))
      valid = false;
  }
  OutputSelection* tail = *last;
  // Appending at the end leaves the earlier groups' numbers as they were: after groups 0 and 1,
  // the new one is 2.
  if (tail != nullptr && tail->action == kGroupOmit && tail->condition != nullptr) {
    OutputSelection* rest = nullptr;
    vh_new_output_selection(&rest);
    rest->action = kGroupIncludeAll;
    rest->resolution = kNameResolved;
    rest->location = tail->location;
    tail->next = rest;
    *last = rest;
  }
  return valid ? 1 : 0;
}
