// The statement /OMIT; see vhsaomt.h. Rule numbers are those of grammars/omit.y.
#include "engine/language/vhsaomt.h"

#include "engine/api/vherrframe.h"
#include "engine/language/vhsymref.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/language/vhsaval.h"

namespace {

// Adds an omitted record group for the condition named in /OMIT. The name rule turns the word into
// a NameReference and leaves it in result; the operand rule finds it on the stack and hands it to
// addGroup. The place of the statement matters: before any target the group goes to the task,
// afterwards to the newest target.
enum OmitRule {
  kOperand = 6,
  kOmitNameWord = 7,
  kOmitNameError = 8,
};

constexpr int kOmitMatching = 2;
// Equal to kOmitMatching by number only: this one goes into resolution, the other into action.
constexpr int kUnresolvedName = 2;

// Appends the omitted group to the last target's groups, or to the task's before any target.
void addGroup(TaskDefinition* task, NameReference* name, const SourceLocation* at) {
  // An empty output list has a null tail, which sends the group to the task's own list.
  OutputEntry* output = task->outputList.tail;
  if (output != nullptr) {
    SelectionItem* item = nullptr;
    vh_new_selection_item(&item);
    item->action = kOmitMatching;
    item->condition = name;
    item->resolution = kUnresolvedName;
    item->location = vhsa_position(at);
    // The tail pointer shows whether the list is empty. Head and tail must be kept in step, so
    // that groups stay in the order of their statements.
    if (output->lastSelection == nullptr) output->selections = item;
    else output->lastSelection->nextSelection = item;
    output->lastSelection = item;
    return;
  }
  OutputSelection* group = nullptr;
  vh_new_output_selection(&group);
  group->action = kOmitMatching;
  group->condition = name;
  group->resolution = kUnresolvedName;
  group->location = vhsa_position(at);
  // The same append for the task's list, with its own record type and links.
  if (task->taskSelectionsTail == nullptr) task->taskSelections = group;
  else task->taskSelectionsTail->next = group;
  task->taskSelectionsTail = group;
}

}  // namespace

int vhsaomt(void* target, int rule, ParserValue* top, SourceLocation* at, int* reportErrors,
            ParserValue* result, void*, void*) {
  auto* task = static_cast<TaskDefinition*>(target);
  if (rule < 1 || rule > kOmitNameError) vhinterr("vhsaomt", 1);
  int answer = kAnswerContinue;
  if (vhsa_frame_rule(rule, top, at, reportErrors, result, &answer)) return answer;
  switch (rule) {
    case kOperand:
      // A refused name leaves no pointer, and then no group is made.
      if (vhsa_has_pointer(top)) {
        addGroup(task, static_cast<NameReference*>(top->first.pointer), at);
      }
      return kAnswerContinue;
    case kOmitNameWord: {
      // Tested before anything is allocated, so a value that is not a word leaves no half-made
      // reference behind.
      if (top->kind != kValueWord) {
        vhsa_set_none(result);
        vhsa_report(472, reportErrors, at);
        return kAnswerError;
      }
      NameReference* name = nullptr;
      // The condition is not looked up here; only its name is kept, and the group is marked as
      // unresolved.
      vhsymref_new(&name, vhsa_length(top), vhsa_text(top));
      vhsa_set_pointer(result, name);
      return kAnswerContinue;
    }
    case kOmitNameError:
    default:
      vhsa_set_none(result);
      vhsa_report_and_silence(120, reportErrors, at);
      // Unlike the wrong kind of word above, a syntax error answers "continue" after its report.
      return kAnswerContinue;
  }
}
