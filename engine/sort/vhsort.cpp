// The sort application; see vhsort.h.
//
// vhsort_run sets the sort up through the sort core and then either runs it whole or stops for
// the caller. The release path stores records into phase 1's area (vhs1ctl.h) until the caller's
// release end; the end of phase 1 leaves the records' data addresses in key order, and the return
// set-up hands them to the caller batch by batch. Only the run itself (its counters) changes
// while records pass; nothing here allocates per record.
#include "engine/sort/vhsort.h"

#include <cstdio>
#include <cstring>

#include "engine/api/InvocationContext.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhinvstate.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhfreetask.h"
#include "engine/definitions/vhsrctyp.h"
#include "engine/sort/vhcmsta.h"
#include "engine/sort/vhfetch.h"
#include "engine/sort/vhiuir.h"
#include "engine/sort/vhs1ctl.h"
#include "engine/sort/vhsetup.h"
#include "engine/sort/vhstatobj.h"

namespace {

constexpr int kMsgBufferSmall = 348;  // RNFIT, a warning: the record is cut to the buffer

template <class T>
T* zeroed() {
  auto* made = static_cast<T*>(vhgtmef(sizeof(T)));
  std::memset(made, 0, sizeof(T));
  return made;
}

SortControl* control() {
  SortControl* c = vhsortctl_current();
  if (c == nullptr) vhinterr("VHSORT", 1);
  return c;
}

// 1 when the first input is records the caller releases one by one (no caller input routine).
int releasedByCaller(const TaskDefinition* task) {
  const InputEntry* first = task->inputList.head;
  if (vhgtityp(first) != 4) return 0;
  const auto* part = static_cast<const CallerSourcePart*>(first->sourcePart);
  return part == nullptr || part->callerHandle == 0 ? 1 : 0;
}

// Release set-up: phase 1's area in the plan's size, taking the records as the record procedure
// describes them.
void releaseSetup(SortControl* c) {
  const RecordProcedureState* form = c->recordInfo.recordProcedure;
  if (form == nullptr) vhinterr("SMRSAFT", 1);
  if (c->input.recordBuildMode < 0 || c->input.recordBuildMode > 3) vhinterr("SMRSAFT", 2);
  const RsaLayout& load = c->plan.inMemoryLayout;
  if (load.areaCount < 1) vhinterr("SMRSALI", 1);
  const int variable = form->layoutKind == 1 ? 1 : 0;
  const int32_t longest = form->recordLength;
  vhs1_set_current(vhs1_new(load.recordBytes, load.keyEntries, variable,
                            variable != 0 ? 0 : longest, longest, form->alignment));
}

// Return set-up: the sorted records of phase 1 become the one batch the caller reads.
void returnSetup(SortControl* c, SortPhase1* p) {
  auto* r = zeroed<SortReturnState>();
  const RecordProcedureState* form = c->recordInfo.recordProcedure;
  r->variable = p->variable;
  r->recordLength = form != nullptr ? form->recordLength : p->maximumLength;
  r->batch = p->sorted;
  r->top = static_cast<int32_t>(p->sortedCount);
  r->exhausted = 1;
  c->returnState = r;
}

// Fetches every record of the caller's input routine into phase 1's area.
void vhsort_routine_input(SortControl* c) {
  CallerInputTable* table = nullptr;
  const auto routine = reinterpret_cast<CallerInputRoutine>(
      static_cast<uintptr_t>(c->input.callerInput.callerHandle));
  vhiuial(1, nullptr, 3, routine, &table);
  const int32_t longest = c->recordInfo.recordProcedure->recordLength;
  auto* buffer = static_cast<char*>(vhgtmef(longest > 0 ? longest : 1));
  CallerRecordSink store = [](void*, const char* record, int32_t length, int32_t) {
    vhs1_release(vhs1_current(), record, length);
    return 0;
  };
  const int handle = vhinvocation_current();
  while (vhiuir(table, 0, handle, buffer, longest, store, nullptr) == 42) {
  }
}

}  // namespace

void vhsort_run(StateRecord* state) {
  SortControl* c = zeroed<SortControl>();
  vhsortctl_set_current(c);
  TaskDefinition* task = state->task;
  // Records from the caller's input routine are planned as released records: both are stored
  // as given into phase 1's area.
  const int32_t release =
      releasedByCaller(task) != 0 || vhgtityp(task->inputList.head) == 4 ? 1 : 0;
  c->plan.applicationFlag = 1;
  c->plan.memory = task->memoryLimit > 0 ? static_cast<int64_t>(task->memoryLimit) : 0;
  c->probeMark = 0;
  vh_setup_sort(state, &c->input, &c->output, &c->sortwork, &c->recordInfo, &c->modes, &c->plan,
                release, release);
  // Everything after the set-up works from the sort control: the task goes.
  if (state->task != nullptr) vh_free_task(&state->task);
  if (c->probeMark != 0) return;
  if (c->input.inputKind != kRunInputCallerRecords && c->output.outputKind != kRunOutputCaller) {
    // The whole sort from the inputs to the outputs is the sort core's one-piece run.
    vh_raise_not_built();
  }
  c->callerStage = 1;
  if (c->input.inputKind == kRunInputCallerRecords) {
    releaseSetup(c);
    return;
  }
  if (c->input.inputKind == kRunInputCallerControl) {
    // The caller's input routine gives every record now; the sorted records wait for the
    // caller's fetch.
    releaseSetup(c);
    vhsort_routine_input(c);
    vhsort_release_end(state);
    return;
  }
  vh_raise_not_built();  // phase 1 from files with caller-fetched output
}

void vhsort_release_end(StateRecord* state) {
  SortControl* c = control();
  SortPhase1* p = vhs1_current();
  if (p == nullptr) vhinterr("VHSORT", 2);
  vhs1_end_input(p);
  if (c->output.outputKind == kRunOutputCaller) {
    returnSetup(c, p);
    state->state = 6;
    return;
  }
  vh_raise_not_built();  // the merge to file outputs
}

int vhsort_return_record(char* buffer, int* length) {
  SortControl* c = control();
  SortReturnState* r = c->returnState;
  if (r == nullptr) vhinterr("VHSORT", 3);
  if (r->next >= r->top) {
    // The one batch of an in-memory sort is the last: the end of the data, now and later.
    r->finished = 1;
    *length = 0;
    return 0;
  }
  const unsigned char* data = r->batch[r->next];
  int32_t n = vhsort_record_length(r, data);
  int32_t copied = n;
  if (*length < n) {
    int32_t given = *length < 0 ? 0 : *length;
    int64_t number = r->recordsOut + 1;
    char text[24];
    int textLength = std::snprintf(text, sizeof text, "%lld", static_cast<long long>(number));
    vhperr(kMsgBufferSmall, 2, nullptr, 3, kInsertInteger, &given, 4, kInsertText, text,
           textLength, kInsertInteger, &n, 4);
    copied = given;
  }
  std::memmove(buffer, data, static_cast<size_t>(copied));
  ++r->next;
  vhsort_count_output(r, n);
  *length = copied;
  return 1;
}

RunStatistics* vhsort_statistics() {
  SortControl* c = vhsortctl_current();
  if (c == nullptr) return nullptr;
  RunStatistics* s = c->statistics;
  if (s == nullptr) {
    s = zeroed<RunStatistics>();
    s->sourceCount = 1;
    s->sources = zeroed<RunSourceFigures>();
    s->targetCount = 1;
    s->targets = zeroed<RunTargetFigures>();
    s->sideCount = 1;
    c->statistics = s;
  }
  if (const SortPhase1* p = vhs1_current(); p != nullptr) {
    s->sources[0].records = static_cast<uint64_t>(p->recordsIn);
    s->sources[0].bytes = static_cast<uint64_t>(p->bytesIn);
    s->sources[0].longest = static_cast<uint64_t>(p->longestIn);
    s->recordsProcessed = s->sources[0].records;
    s->bytesProcessed = s->sources[0].bytes;
    s->longestProcessed = s->sources[0].longest;
  }
  if (const SortReturnState* r = c->returnState; r != nullptr) {
    s->targets[0].records = static_cast<uint64_t>(r->recordsOut);
    s->targets[0].bytes = static_cast<uint64_t>(r->bytesOut);
    s->targets[0].longest = static_cast<uint64_t>(r->longestOut);
  }
  return s;
}

void vhsort_end() {
  // The sort's memory goes with the invocation's areas; sortwork is not built yet, so a caller
  // stage holds no file to close.
  vhs1_set_current(nullptr);
  vhsortctl_set_current(nullptr);
}
