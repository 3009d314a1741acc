// Phase-1 and merge steps; see vhstep.h.
#include "engine/sort/vhstep.h"

#include <sys/times.h>
#include <unistd.h>

#include <cstring>

#include "engine/api/InvocationContext.h"
#include "engine/api/vhbusy.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhlist.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhswitch.h"
#include "engine/sort/vhinmsrt.h"
#include "engine/fields/CurrentRecordScope.h"
#include "engine/fields/RecordInstance.h"
#include "engine/sort/vhaggpath.h"
#include "engine/records/vhfile.h"
#include "engine/sort/vhmrgfr.h"
#include "engine/sort/vhmrgloop.h"
#include "engine/sort/vhmrgpass.h"
#include "engine/sort/vhOutputRecordSet.h"
#include "engine/sort/vhpp1ctl.h"
#include "engine/sort/vhppagg.h"
#include "engine/sort/vhrsa.h"
#include "engine/sort/vhsrcin.h"
#include "engine/tasks/vhkcopy.h"
#include "engine/tasks/vhppctl.h"
#include "engine/tasks/vhsum.h"

namespace {

// Runs the CPU work of phase 1 and of the merge as typed steps. A type and a data pointer go into
// a cleared StepContext and a phase table gives the routine. The step then either runs on the
// calling thread and is posted at once, or is queued to a CPU worker and posted by vh_wait_step
// after its reply. Posted contexts form one queue per invocation, from which
// vh_take_step_completion removes the oldest; vhPh1CpuCheck reads a step's type and data and frees
// it. A routine must leave status 42, which that check demands.
void sortStep(StepContext* context) {
  vh_sort_load(static_cast<RecordStorageArea*>(context->workNode));
  context->status = 42;
}

void vh_merge_step_merge(StepContext* context) {
  auto* request = static_cast<MergeStepRequest*>(context->stepData);
  // The loop's answer goes into the request's state; status 42 says only that the step has run.
  vhmrgss_run_merge_loop(request->control, &request->state);
  context->status = 42;
}

// Record loading (phase-1 type 5 on its work node, merge type 10 on its step data): the records
// handed over pass the source's selection and the kept ones fill the load's tables in order.
void loadRecords(LoadRecordsRequest* request) {
  vhslctr(request->source, request->records, request->count, request->lengths,
          vhselct_source_block(request->source), request->results, request->data,
          request->dataLengths, request->sourceNumber);
  int32_t kept = 0;
  for (int32_t i = 0; i < request->count; ++i) {
    // Closing the gaps in place works because kept never passes i, so no entry is overwritten
    // before it is read. Results 0, -1, 0 move entry 2 to place 1 and give kept = 2; entries from
    // kept on are left over and mean nothing.
    if (request->results[i] == -1) continue;
    request->data[kept] = request->data[i];
    request->dataLengths[kept] = request->dataLengths[i];
    ++kept;
  }
  request->kept = kept;
}

void loadRecordsStep(StepContext* context) {
  const CurrentRecordScope current(&context->record, &context->evaluation);
  // Phase 1 hands the request over as the work node and the merge as step data. The other field is
  // null, so the completion kind must choose.
  void* request = context->completionKind == kCompletionMergeStep ? context->stepData
                                                                  : context->workNode;
  loadRecords(static_cast<LoadRecordsRequest*>(request));
  context->status = 42;
}

// Pointer fill of one merge input (type 8): while the input delivers records its table is reset
// to its pointer area and filled in batches no larger than the table until a batch comes back
// short or no records are left.
void pointerFillStep(StepContext* context) {
  auto* input = static_cast<PointerFillInput*>(context->stepData);
  // An input with another status skips the fill, and its table, count and ratio stay as the last
  // fill left them.
  if (input->status == 42) {
    input->table = input->pointerArea;
    input->filled = 0;
    int64_t asked = 0;
    for (;;) {
      int64_t room = input->capacity - input->filled;
      // A negative recordsLeft means the number is not known and sets no limit. With capacity 100,
      // 60 filled and 25 left, the batch asks for 25; recordsLeft then drops to 0 and the next
      // round ends the loop.
      if (input->recordsLeft >= 0 && input->recordsLeft < room) room = input->recordsLeft;
      if (room <= 0) break;
      const auto wanted = static_cast<int32_t>(room);
      const int32_t given = input->take(input->reader, input->table + input->filled, wanted);
      asked += wanted;
      input->filled += given;
      if (input->recordsLeft >= 0) input->recordsLeft -= given;
      if (given < wanted) break;
    }
    const int64_t used = input->bufferUsed(input->reader);
    // asked equals filled only when no batch came back short. 200 pointers from 16000 bytes used
    // give 0.0125 records per byte; the test on used keeps the division away from zero.
    input->fillRatio = asked == input->filled && input->ended == 0 && used > 0
                           ? static_cast<double>(input->filled) / static_cast<double>(used)
                           : 0.0;
    input->pointerBytes = static_cast<int64_t>(input->filled) *
                          static_cast<int64_t>(sizeof(unsigned char*));
  }
  // The end of the last string is the input's end.
  if (input->readStatus == 80 && input->stringsLeft == 0) input->status = 80;
  context->status = 42;
}

// Summary of a batch of merge output records (type 9).
void summaryStep(StepContext* context) {
  const CurrentRecordScope current(&context->record, &context->evaluation);
  auto* request = static_cast<MergeSummaryRequest*>(context->stepData);
  // The flush is requested before the batch call, so that it comes ahead of this batch's records.
  if (request->flushFirst != 0) vhsum_request_flush(request->control);
  // The summary works on a copy: request->count keeps the number handed over, and what the call
  // leaves in the copy becomes remaining.
  int32_t count = request->count;
  int32_t pending = 0;
  vhsum_summarize_batch(request->control, request->keys, request->pointers, &count,
                        request->output, &pending);
  request->remaining = count;
  context->status = 42;
}

// Runs an aggregation step with the slot's own record pair current, and the thread's pair
// current again afterwards.
template <class Routine>
void aggregationStep(StepContext* context, Routine routine) {
  auto* slot = static_cast<AggregationSlot*>(context->workNode);
  RecordInstance* record = nullptr;
  ValueEvaluationState* state = nullptr;
  // The thread's pair has to be read before the next call replaces it.
  recordinstance_get_current(&record, &state);
  recordinstance_set_current(&slot->record, &slot->state);
  // Putting the pair back in a destructor covers every way out of the function, an exception from
  // the routine included.
  struct Restore {
    RecordInstance* record;
    ValueEvaluationState* state;
    ~Restore() { recordinstance_set_current(record, state); }
  } restore{record, state};
  routine(slot->object, &slot->batch, &slot->record, &slot->state);
  context->status = 42;
}

// Any one of the three variables set to 33 is enough. A negative answer is not kept, so
// vh_time_trace_table reads the variables again at each call until a table exists.
bool tracingWanted() {
  for (const char* name : {"VARNHOLT_TIMETRACE", "VARNHOLT_TIMETRACE_PHASE1",
                           "VARNHOLT_TIMETRACE_PHASE3"}) {
    int32_t value = 0;
    if (vhgetenv_int(name, &value) != 0 && value == 33) return true;
  }
  return false;
}

// Steps are posted and taken on the invocation's master thread only (workers' steps are posted
// by vh_wait_step), so the queue needs no lock.
void post(StepContext* context) {
  InvocationContext* ctx = vhctx();
  context->queueLink = nullptr;
  // Both ends of the queue are null or both are set; testing the tail is therefore enough to tell
  // an empty queue.
  if (ctx->lastDoneStep != nullptr) {
    ctx->lastDoneStep->queueLink = context;
  } else {
    ctx->firstDoneStep = context;
  }
  ctx->lastDoneStep = context;
}

StepContext* newContext(int32_t type, int64_t kind) {
  auto* context = static_cast<StepContext*>(vhgtmef(sizeof(StepContext)));
  // Clearing comes before the two init calls, which would otherwise be wiped. The zeros matter:
  // onWorker 0 means an inline step, and the unused data pointer must be null for vhPh1CpuCheck.
  std::memset(context, 0, sizeof *context);
  recordinstance_init(&context->record);
  valueevaluationstate_init(&context->evaluation);
  context->type = type;
  context->completionKind = kind;
  return context;
}

void run(StepContext* context, StepRoutine routine, char tag, StepTraceTable* trace) {
  // Decided once, before the routine runs. If vh_trace_begin takes the last entry it switches the
  // table off, and the matching vh_trace_end then does nothing.
  bool traced = trace != nullptr && trace->on != 0;
  if (traced) vh_trace_begin(trace, tag);
  routine(context);
  if (traced) vh_trace_end(trace);
  // Posting comes last, so a step on the completion queue has finished its routine.
  post(context);
}

}  // namespace

// This wrapper and the next two fix the routine for aggregationStep, because the step table holds
// functions that take the context alone.
void vh_step_aggregate(StepContext* context) { aggregationStep(context, vh_aggregate_batch); }

void vh_step_aggregate_prepare(StepContext* context) {
  aggregationStep(context, vh_aggregate_prepare);
}

void vh_step_aggregate_path(StepContext* context) {
  aggregationStep(context, vh_aggregate_path_batch);
}

// The answer decides where the step may run. Types 0 and 2 answer 0 whatever the mode, so they
// stay on the calling thread. Tags are not unique: 'F' marks types 4, 6, 16 and 24 here, and a
// trace cannot tell them apart by tag.
int vhGetPh1CpuFunc(int32_t type, StepRoutine* routine, StepInitialiser* initialiser, char* tag) {
  *initialiser = nullptr;
  const int toWorkers = vhppctl_steps_to_workers();
  switch (type) {
    case kStepCutRecords: *routine = vh_step_cut_records; *tag = 'R'; return 0;
    case kStepBuildKeys: *routine = vh_step_build_keys; *tag = 'K'; return toWorkers;
    case kStepCutAndBuild: *routine = vh_step_cut_and_build; *tag = 'K'; return 0;
    case kStepSort: *routine = sortStep; *tag = 'S'; return toWorkers;
    case kStepWriteOut: *routine = vh_step_write_out; *tag = 'F'; return toWorkers;
    case kStepPrefault: *routine = vh_step_prefault; *tag = 'T'; return toWorkers;
    case kStepPlaceAhead: *routine = vh_step_place_ahead; *tag = 'F'; return toWorkers;
    case kStepCountLeading: *routine = vh_step_count_leading; *tag = 'D'; return toWorkers;
    case kStepCountLines: *routine = vh_step_count_lines; *tag = 'D'; return toWorkers;
    case kStepCutLines: *routine = vh_step_cut_lines; *tag = 'R'; return toWorkers;
    case kStepMergeFileRange: *routine = vh_step_merge_file_range; *tag = 'M'; return toWorkers;
    case kStepLineCopy: *routine = vh_step_line_copy; *tag = 'C'; return toWorkers;
    case kStepLoadRecords: *routine = loadRecordsStep; *tag = 'L'; return toWorkers;
    case kStepWriteOutput: *routine = vh_step_write_output; *tag = 'F'; return toWorkers;
    case kStepOutputSet: *routine = vh_step_output_set; *tag = 'O'; return toWorkers;
    case kStepReformatLane: *routine = vh_step_reformat_lane; *tag = 'F'; return toWorkers;
    case kStepAggregate: *routine = vh_step_aggregate; *tag = 'a'; return toWorkers;
    case kStepAggregatePrepare: *routine = vh_step_aggregate_prepare; *tag = 'a'; return toWorkers;
    case kStepAggregatePath: *routine = vh_step_aggregate_path; *tag = 'A'; return toWorkers;
    // A new phase-1 type needs a case above, or its first use ends here.
    default: vhinterr("vhGetPh1CpuFunc", 155);
  }
}

// The merge types (7 to 11 and 19) do not overlap the phase-1 types, so a type given to the wrong
// table ends in vhinterr instead of running another routine.
int vhGetMergeCpuFunc(int32_t type, StepRoutine* routine, StepInitialiser* initialiser, char* tag) {
  *initialiser = nullptr;
  const int toWorkers = vhppctl_steps_to_workers();
  switch (type) {
    case kStepMerge: *routine = vh_merge_step_merge; *tag = 'M'; return toWorkers;
    case kStepPointerFill: *routine = pointerFillStep; *tag = 'P'; return toWorkers;
    case kStepSummary: *routine = summaryStep; *tag = 'U'; return toWorkers;
    case kStepMergeLoad: *routine = loadRecordsStep; *tag = 'L'; return toWorkers;
    case kStepFillOutput: *routine = vh_merge_step_fill_output; *tag = 'F'; return toWorkers;
    case kStepKeptMerge: *routine = vh_step_kept_merge; *tag = 'K'; return toWorkers;
    default: vhinterr("vhGetMergeCpuFunc", 107);
  }
}

// Ignores the table's answer about workers and runs the step on the calling thread in any case.
// The lookup precedes the allocation, so an unknown type gets no context.
void vh_run_phase1_step(int32_t type, void* workNode, StepTraceTable* trace) {
  StepRoutine routine = nullptr;
  StepInitialiser initialiser = nullptr;
  char tag = 0;
  vhGetPh1CpuFunc(type, &routine, &initialiser, &tag);
  StepContext* context = newContext(type, kCompletionPhase1Step);
  context->workNode = workNode;
  run(context, routine, tag, trace);
}

void vh_run_merge_step(int32_t type, void* stepData) {
  StepRoutine routine = nullptr;
  StepInitialiser initialiser = nullptr;
  char tag = 0;
  vhGetMergeCpuFunc(type, &routine, &initialiser, &tag);
  StepContext* context = newContext(type, kCompletionMergeStep);
  context->stepData = stepData;
  run(context, routine, tag, vh_time_trace_table());
}

StepContext* vh_take_step_completion() {
  InvocationContext* ctx = vhctx();
  StepContext* context = ctx->firstDoneStep;
  if (context == nullptr) return nullptr;
  ctx->firstDoneStep = context->queueLink;
  // Without this, post would link the next step behind a context already taken, and the head would
  // stay null.
  if (ctx->firstDoneStep == nullptr) ctx->lastDoneStep = nullptr;
  context->queueLink = nullptr;
  return context;
}

void vhPh1CpuCheck(StepContext* completed, int32_t* type, void** workNode) {
  // Reading a step that has not finished, or none, is an internal error.
  if (completed == nullptr || completed->status != 42) vhinterr("vhPh1CpuCheck", 1);
  *type = completed->type;
  *workNode = completed->workNode != nullptr ? completed->workNode : completed->stepData;
  // vhfrmef gets the address of a local copy, so the caller's pointer keeps its value and must not
  // be used again.
  void* p = completed;
  vhfrmef(&p);
}

StepTraceTable* vh_time_trace_table() {
  InvocationContext* ctx = vhctx();
  // Once made, the table stays with the invocation even after it has switched itself off, so a
  // full trace is not started afresh.
  if (ctx->timeTraceTable == nullptr) {
    if (!tracingWanted()) return nullptr;
    auto* table = static_cast<StepTraceTable*>(vhgtmef(sizeof(StepTraceTable)));
    std::memset(table, 0, sizeof *table);
    table->on = 1;
    // times() counts in clock ticks, so the table carries their rate: at 100 per second, 250 ticks
    // are 2.5 seconds.
    table->ticksPerSecond = sysconf(_SC_CLK_TCK);
    ctx->timeTraceTable = table;
  }
  return static_cast<StepTraceTable*>(ctx->timeTraceTable);
}

void vh_trace_begin(StepTraceTable* table, char tag) {
  if (table == nullptr || table->on == 0) return;
  struct tms t {};
  clock_t now = times(&t);
  StepTraceEntry& e = table->entries[table->next];
  e.tag = tag;
  e.startElapsed = static_cast<int64_t>(now);
  // This is the user CPU time of the whole process, without system time.
  e.startCpu = static_cast<int64_t>(t.tms_utime);
  e.endElapsed = 0;
  e.endCpu = 0;
  e.thread = 0;
  e.value = 0;
  // In the last place, index 3999, next is not advanced, so the index cannot leave the array. That
  // entry keeps its end times at 0.
  if (table->next == kTraceEntries - 1) {
    e.tag = '*';
    table->on = 0;
  } else {
    ++table->next;
  }
}

// Closes the newest entry, so starts and ends must not nest: after an inner pair, the outer end
// would overwrite the inner entry's end times.
void vh_trace_end(StepTraceTable* table) {
  if (table == nullptr || table->on == 0 || table->next == 0) return;
  struct tms t {};
  clock_t now = times(&t);
  StepTraceEntry& e = table->entries[table->next - 1];
  e.endElapsed = static_cast<int64_t>(now);
  e.endCpu = static_cast<int64_t>(t.tms_utime);
}

namespace {

StepContext* startStep(int32_t type, int64_t kind, void* workNode, void* stepData) {
  StepContext* context = newContext(type, kind);
  // Both pointers are set before the handoff, because a worker may take the context as soon as it
  // is queued.
  context->workNode = workNode;
  context->stepData = stepData;
  const int handedOff = kind == kCompletionMergeStep ? vh_merge_step_handoff(context)
                                                      : vh_step_handoff(context);
  // From here the step belongs to the worker, and the caller must pass it to vh_wait_step before
  // using its results.
  if (handedOff != 0) return context;
  StepRoutine routine = nullptr;
  StepInitialiser initialiser = nullptr;
  char tag = 0;
  if (kind == kCompletionMergeStep) {
    vhGetMergeCpuFunc(type, &routine, &initialiser, &tag);
  } else {
    vhGetPh1CpuFunc(type, &routine, &initialiser, &tag);
  }
  run(context, routine, tag, vh_time_trace_table());
  // The inline step is already on the completion queue; vh_wait_step sees onWorker 0 and does not
  // post it again.
  return context;
}

// The busy-counter kind of a step: 3 for a merge step, 2 for a phase-1 step.
int busyKind(const StepContext* context) {
  return context->completionKind == kCompletionMergeStep ? 3 : 2;
}

// Queues a step whose table allows workers to the invocation's CPU work queue; 0 when steps run
// inline or the run has no queue.
int queueStepToCpuWorker(StepContext* context, int toWorkers) {
  if (toWorkers == 0) return 0;
  InvocationQueue* queue = vh_cpu_work_queue();
  if (queue == nullptr) return 0;
  context->onWorker = 1;
  // One more phase-1 or merge step in progress until vh_wait_step takes its reply.
  vhbusy_enter(busyKind(context));
  // The request and the completion flag lie inside the context, which must therefore live until
  // the reply has come. They are filled in before the queue call makes them visible to a worker.
  context->request.kind = kRequestStep;
  context->request.stepCode = context->type;
  context->request.step = context;
  context->request.io = &context->done;
  vh_queue_worker_request(queue, &context->request);
  return 1;
}

}  // namespace

// Only the table's answer about workers is used here; startStep looks the routine up again when
// the step runs inline.
int vh_step_handoff(StepContext* context) {
  StepRoutine routine = nullptr;
  StepInitialiser initialiser = nullptr;
  char tag = 0;
  return queueStepToCpuWorker(
      context, vhGetPh1CpuFunc(context->type, &routine, &initialiser, &tag));
}

int vh_merge_step_handoff(StepContext* context) {
  StepRoutine routine = nullptr;
  StepInitialiser initialiser = nullptr;
  char tag = 0;
  return queueStepToCpuWorker(
      context, vhGetMergeCpuFunc(context->type, &routine, &initialiser, &tag));
}

StepContext* vh_start_phase1_step(int32_t type, void* workNode) {
  return startStep(type, kCompletionPhase1Step, workNode, nullptr);
}

StepContext* vh_start_merge_step(int32_t type, void* stepData) {
  return startStep(type, kCompletionMergeStep, nullptr, stepData);
}

void vh_wait_step(StepContext* context) {
  // run has already posted an inline step, and a second post would put the same context on the
  // queue twice.
  if (context->onWorker == 0) return;
  vh_wait_worker_request(&context->done);
  vh_note_step_reply();
  // The reply routine (vhpcpres) counted the step finished and left it on the finished list;
  // it is collected from there in the order the phase waits for its steps.
  EngineList* finished = vh_get_io_package2();
  for (EngineListNode* n = vhlist_first(finished); n != nullptr; n = vhlist_next(finished, n)) {
    // The list may also hold other steps that have finished; they stay there for their own wait.
    // The walk stops after the removal because the node can no longer be followed.
    if (vhlist_item(finished, n) == context) {
      vhlsdel(finished, n);
      break;
    }
  }
  // Cleared so that a second wait on the same step returns at once.
  context->onWorker = 0;
  post(context);
}

// The counter is made even when value is 0. Starting from null, calls with 5 and then 3 leave 8.
void vh_add_to_counter(int64_t** counter, int64_t value) {
  if (*counter == nullptr) {
    *counter = static_cast<int64_t*>(vhgtmef(sizeof(int64_t)));
    **counter = 0;
  }
  **counter += value;
}

// The old value of *head is overwritten unread, so a list already hanging there would be lost.
void vh_new_list_head(StepListHead** head) {
  *head = static_cast<StepListHead*>(vhgtmps(sizeof(StepListHead)));
  (*head)->marker = -1;
  (*head)->tail = nullptr;
}

void vh_new_tree_node(StepTreeNode** node) {
  *node = static_cast<StepTreeNode*>(vhgtmps(sizeof(StepTreeNode)));
  // The links are cleared one by one, as the new memory is not assumed to be zero.
  for (void*& link : (*node)->links) link = nullptr;
}

Phase1WorkNode* vh_new_work_node() {
  auto* node = static_cast<Phase1WorkNode*>(vhgtmef(sizeof(Phase1WorkNode)));
  std::memset(node, 0, sizeof *node);
  // Set after the clearing, which would otherwise turn the limit into 0.
  node->limit = -1;
  return node;
}

// Null is accepted and does nothing. The caller's pointer is not cleared and must not be used
// afterwards.
void vh_free_work_node(Phase1WorkNode* node) {
  void* block = node;
  if (block != nullptr) vhfrmef(&block);
}
