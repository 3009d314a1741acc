// Running a task; see vhncph0.h.
//
// Phase 0 turns the text into the task; the preparation completes and validates it once
// (vhvcopt); the dispatcher runs the application the task's type names and settles the
// invocation state that follows the run. Errors of phase 0 and of the validation are collected
// (every fault of the task in one pass) and end the task with 77 afterwards.
#include "engine/tasks/vhncph0.h"

#include "engine/tasks/vhaggopt.h"
#include "engine/tasks/vhaggrun.h"

#include "engine/api/vhtrace.h"

#include <cstdlib>
#include <cstring>

#include "engine/api/InvocationContext.h"
#include "engine/api/vhcallerspec.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhinvstate.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhrc.h"
#include "engine/api/vhtime.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhckmsg.h"
#include "engine/definitions/vhcktask.h"
#include "engine/tasks/vhfreetask.h"
#include "engine/definitions/vhsrctyp.h"
#include "engine/language/vhgrammar.h"
#include "engine/language/vhlexcmd.h"
#include "engine/language/vhread.h"
#include "engine/language/vhsakw.h"
#include "engine/language/vhscan.h"
#include "engine/language/vhtaskparse.h"
#include "engine/execution/ApplicationPlanner.h"
#include "engine/tasks/vhcca.h"
#include "engine/tasks/vhcja.h"
#include "engine/tasks/vhsort.h"
#include "engine/tasks/vhtcopn.h"
#include "engine/sort/vhtextsvc.h"
#include "engine/tasks/vhvcopt.h"

namespace {

constexpr int kUnsupported = 269;  // "unsupported option": a request the engine does not take

// Keeps the saved records when they were more severe than what the step produced; raises 77
// when the step found errors.
void finishStep(SavedReturnRecords* saved) {
  int severity = vhrc_severity();
  if (severity > 2) {
    vhrc_free_saved(saved);
    vhperr_raise(77, 1024, 0);
  }
  if (saved->call.severity > severity) vhrc_restore(saved);
  vhrc_free_saved(saved);
}

// Validates and completes the task's options (vhvcopt); the trace file takes the task's name
// first.
void validate(TaskDefinition* task) {
  if (vhtrace_get_context() != nullptr) vhtrace_name_log();
  vhvcopt(task);
}

bool endOfList(const InputEntry* entry, const InputList* list) { return entry == list->tail; }

// 1 when the first input hands its records through a caller input routine.
int firstInputHasRoutine(const TaskDefinition* task) {
  const InputEntry* first = task->inputList.head;
  if (vhgtityp(first) != 4) return 0;
  const auto* part = static_cast<const CallerSourcePart*>(first->sourcePart);
  return part != nullptr && part->callerHandle != 0 ? 1 : 0;
}

}  // namespace

void vhncph0_attach_sources(TaskDefinition* task, void* buffer, int length) {
  InputList* list = &task->inputList;
  if ((vhgtityp_all(list) & 2) == 0) {
    if (buffer != nullptr) vhperr_raise(213, 1024, 0);
    return;
  }
  int bound = 0;
  for (InputEntry* entry = list->head; entry != nullptr; entry = entry->next) {
    if (vhgtityp(entry) == 2) {
      if (buffer == nullptr) vhperr_raise(214, 1024, 0);
      if (++bound > 1) vhperr_raise(2251, 1024, 0);
      CallerSourceSpecification* spec = vhsrc_caller_spec(entry);
      spec->kind = 1;
      spec->buffer.address = buffer;
      spec->buffer.length = length;
    }
    if (endOfList(entry, list)) break;
  }
}

void vhncph0_attach_targets(TaskDefinition* task, void* buffer, int* length) {
  OutputList* list = &task->outputList;
  if ((vhgtotyp_all(list) & 2) == 0) {
    if (buffer != nullptr) vhperr_raise(215, 1024, 0);
    return;
  }
  int bound = 0;
  for (OutputEntry* entry = list->head; entry != nullptr; entry = entry->next) {
    if (vhgtotyp(entry) != 2) continue;
    if (buffer == nullptr || length == nullptr) vhperr_raise(216, 1024, 0);
    if (++bound > 1) vhperr_raise(2252, 1024, 0);
    CallerTargetSpecification* spec = vhtgt_caller_spec(entry);
    spec->kind = 1;
    spec->buffer.address = buffer;
    spec->buffer.capacity = *length;
    spec->buffer.lengthVariable = length;
  }
}

void vhncph0_define_from_reader(TaskDefinition* task, TaskTextReader* reader) {
  SavedReturnRecords* saved = vhrc_save();
  vhrc_reset();
  ParseAndCompleteOptionAssignments(task, reader, &reader->sources);
  if (vhrc_severity() <= 2 && task->taskType == 0) task->taskType = 1;
  finishStep(saved);
}

void vhncph0_define_from_text(TaskDefinition* task, const char* text, int length) {
  TaskTextReader* reader = vhread_invocation_reader();
  vhread_program_text(reader, &reader->sources, text, length);
  vhncph0_define_from_reader(task, reader);
}

void vhncph0_grammar_init(GrammarDescriptor* grammar) {
  vhgrammar_task_init(grammar);
  vhread_request_hint();
}

int vhncph0_reparse_handler(ErrorFrame*, int*) {
  MessageRecord* pending = vhmsg_first_pending();
  if (pending == nullptr || pending->number != kReparseMessage) return kFrameDecline;
  vhmsg_discard_pending();
  return kFrameJump;
}

void vhncph0_parse_loop(TaskDefinition* task, TaskTextReader* reader, TaskTextSource** sources) {
  GrammarDescriptor grammar{};
  vhncph0_grammar_init(&grammar);
  SavedReturnRecords* saved = vhrc_save();
  for (bool parsed = false; !parsed;) {
    ErrorFrame frame{};
    parsed = true;
    vherrframe_guard(
        frame, vhncph0_reparse_handler, nullptr,
        [&] {
          ParseAndCompleteOptionAssignments(task, reader, sources, &grammar, vhscan_next_token,
                                            vhsakw, kRetryWord);
          if (vhrc_severity() <= 2) {
            if (task->taskType == 0) task->taskType = 1;
            validate(task);
          }
          // Errors or warnings in what was typed: the user may amend the text, which is then
          // parsed afresh into a cleared task.
          const int severity = vhrc_severity();
          if (severity >= 2 && severity < 1024 && task->endOfText.line != nullptr &&
              vhaskew(reader, const_cast<TaskTextLine*>(task->endOfText.line),
                      task->endOfText.column, severity >= 32 ? 32 : 2) != 0) {
            vhscan_raise_reparse();
          }
        },
        [&] {
          TaskDefinition* cleared = task;
          vh_task_reset(&cleared);
          vhrc_restore(saved);
          reader->current = reader->first;
          reader->column = reader->first != nullptr ? reader->first->startColumn : 1;
          parsed = false;
        });
  }
  vhrc_free_saved(saved);
}

void vhncph0_from_terminal(TaskDefinition** slot) {
  vhctx_set_run_mode(kRunModeCommand, 1);
  vhtcopn();
  // The terminal files are closed however phase 0 ends.
  struct CloseTerminalFiles {
    ~CloseTerminalFiles() { vhtcopn_close(); }
  } closeFiles;
  vh_task_reset(slot);
  SavedReturnRecords* saved = vhrc_save();
  vhrc_reset();
  // The text starts as a placeholder for the terminal's lines, behind the automatic insert file.
  TaskTextReader* reader = vhread_invocation_reader();
  vhread_free_lines(reader);
  vh_new_child_node(reader, nullptr)->sourceType = kSourcePlaceholder;
  vhread_insert_file(reader, &reader->sources);
  reader->current = reader->first;
  reader->column = 1;
  vhncph0_parse_loop(*slot, reader, &reader->sources);
  // A task with errors is not kept.
  if (vhrc_severity() > 2) vh_free_task(slot);
  finishStep(saved);
}

void vhncph0_define_and_prepare(const char* text, int length, void* sourceBuffer,
                                int sourceLength, void* targetBuffer, int* targetLength,
                                void* inputRoutine, TaskDefinition* task) {
  if (task->debugFlag != 0) vhctx_set_run_mode(kRunModeDebug, 2);
  if (length <= 0 || text == nullptr) vhperr_raise(217, 1024, 0);  // no text to read
  vhncph0_define_from_text(task, text, length);
  vhncph0_attach_sources(task, sourceBuffer, sourceLength);
  vhncph0_attach_targets(task, targetBuffer, targetLength);
  InputEntry* first = task->inputList.head;
  if (inputRoutine != nullptr && vhgtityp(first) == 4 && first->sourcePart != nullptr) {
    static_cast<CallerSourcePart*>(first->sourcePart)->callerHandle =
        reinterpret_cast<uintptr_t>(inputRoutine);
  }
  vhncph0_prepare(task);
}

void vhncph0_prepare(TaskDefinition* task) {
  SavedReturnRecords* saved = vhrc_save();
  vhrc_reset();
  validate(task);
  finishStep(saved);
}

void vh_prepare_run(StateRecord* state) {
  if (state->state != 3) vhncph0_prepare(state->task);
  state->state = 3;
}

int vhcoopex(StateRecord* state) {
  TaskDefinition* task = state->task;
  if (task == nullptr) vhinterr("VHCOOPEX", 2);
  vh_stamp_run_start();
  if (task->noExecute != 0) return 7;  // check only: defined and validated, never run
  // A summarising sort whose groups fit into memory runs as an aggregate task of its keys.
  if (!applicationplanner_is_needed(task)) vh_grouping_sort_conversion(task);
  // What decides the next state is read now: the run frees the task.
  const int type = task->taskType;
  const int inputs = vhgtityp_all(&task->inputList);
  const int outputs = vhgtotyp_all(&task->outputList);
  const int routine = firstInputHasRoutine(task);
  const int probe = 0;  // only a join's side task carries the probe mark
  state->applicationType = type;
  state->inputKind = inputs;
  state->outputKind = outputs;
  if (applicationplanner_is_needed(task)) {
    // Database sources or targets: the task runs as a planned stage graph, and the call
    // interface's later questions go to the planned application.
    InvocationState* whole = vhctx()->state;
    auto* planned = new RunnableUnifiedApplication();
    state->runnable = planned;
    try {
      runnableapplication_run(planned, whole);
    } catch (...) {
      // A failed planned run ends the invocation: the application goes with it.
      state->runnable = nullptr;
      delete planned;
      throw;
    }
    return outputs == 4 ? 6 : 7;
  }
  switch (type) {
    case 1:
      vhsort_run(state);
      break;
    case 3:
      vhcopy_run(state);
      break;
    case 4:
      vhjoin_run(state);
      break;
    case 2:
      vhmerge_run(state);
      break;
    case 5:
      vh_aggregate_run(state);
      break;
    default:
      // An application type no statement can give: refused, never a stop of the process.
      vhperr_raise(kUnsupported, 1024, 0);
  }
  if (probe != 0) return 4;
  if (inputs == 4 && routine == 0) return 5;
  // A sort hands the caller's target its records beside the files it wrote.
  return (outputs & 4) != 0 ? 6 : 7;
}

void vh_aggregate_end() {}

