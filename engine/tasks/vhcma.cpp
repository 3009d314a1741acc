// The merge application; see vhcma.h.
#include "engine/tasks/vhcma.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/api/InvocationContext.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhinvstate.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/tasks/vhfreetask.h"
#include "engine/definitions/vhsrctyp.h"
#include "engine/fields/RecordInstance.h"
#include "engine/tasks/vhcmsta.h"
#include "engine/tasks/vhcca.h"
#include "engine/tasks/vhfetch.h"
#include "engine/tasks/vhfetchsel.h"
#include "engine/records/vhinf.h"
#include "engine/sort/vhkeyarea.h"
#include "engine/sort/vhmpptype.h"
#include "engine/sort/vhmrgfr.h"
#include "engine/sort/vhmrgip.h"
#include "engine/sort/vhOutputRecordSet.h"
#include "engine/records/vhoutfmt.h"
#include "engine/records/vhofxsi.h"
#include "engine/records/vhoupfn.h"
#include "engine/records/vhrfmpln.h"
#include "engine/tasks/vhrat2rs.h"
#include "engine/records/vhrecproc.h"
#include "engine/tasks/vhrpini.h"
#include "engine/sort/vhrunblk.h"
#include "engine/sort/vhsetup.h"
#include "engine/tasks/vhsort.h"
#include "engine/sort/vhsrtcore.h"
#include "engine/tasks/vhsum.h"
#include "engine/tasks/vhstatobj.h"

namespace {

constexpr int kApplicationMerge = 2;
constexpr int kMsgInternalError = 20;  // an internal error has occurred (%d in %.*s)

// The merge's control block: the run blocks of the set-up, the plan, the merge over the inputs'
// blocks, the file outputs, and the batch handed to a caller that fetches the records.
struct MergeRunControl {
  RunInputDescription input;
  RunOutputDescription output;
  RunRecordInfo recordInfo;
  RunModes modes;
  RunPlan runPlan;
  MergeApplicationPlan plan;
  DirectMerge merge;
  FileOutputs outputs;
  int32_t started;       // the merge's inputs are open
  int32_t ended;         // inputs and outputs are closed
  // The caller's batch: the merge's output block.
  int32_t mergeState;    // -3 before the first batch, -2 once every input has ended
  int32_t next;          // index of the next record of the batch
  // What the caller takes of a step: the merge's block, or the records of it that the fetched
  // target's own groups take, gathered apart (the duplicate check reads the block's last record).
  RecordSelection* selection;
  char** kept;
  char** batch;
  int32_t batchCount;
  int32_t finished;
  int64_t recordsOut;
  int64_t bytesOut;
  int32_t longestOut;
  FileOutputSet* whole;  // the rest of the merge mapped as one set by mode 2, or none
};

template <class T>
T* cmaZeroed() {
  auto* made = static_cast<T*>(vhgtmef(sizeof(T)));
  std::memset(made, 0, sizeof(T));
  return made;
}

ApplicationHolder* holder() { return static_cast<ApplicationHolder*>(vhctx()->mergeControl); }

MergeRunControl* runControl() {
  ApplicationHolder* h = holder();
  return h != nullptr ? static_cast<MergeRunControl*>(h->control) : nullptr;
}

MergeRunControl* requireControl() {
  MergeRunControl* c = runControl();
  if (c == nullptr) vhinterr("VHCMA", 1);
  return c;
}

// 1 when the merge can run over the inputs' own blocks: file inputs, file or caller outputs (a
// caller's taking its records as they are), equal keys neither given to a routine nor summed,
// and no /INCLUDE or /OMIT group to select the records by (the block merge takes every record;
// the sort's phases select them).
int directMergePossible(const TaskDefinition* task) {
  if (vhgtityp_all(&task->inputList) != 1) return 0;
  if (task->taskSelections != nullptr) return 0;
  const int outputs = vhgtotyp_all(&task->outputList);
  if (outputs != 1 && outputs != 4) return 0;
  if (task->callerRoutine != nullptr) return 0;
  if (task->summaryFieldList != nullptr && task->summaryFieldList[0] != nullptr) return 0;
  if (vhsum_task_has_fields(task) != 0) return 0;
  // A target the caller fetches from that lays its records out (a reformat, a separator of its
  // own) takes them from the sort's return, which lays them out; the block merge hands them as
  // they are.
  for (const OutputEntry* e = task->outputList.head; e != nullptr; e = e->next) {
    if (vhgtotyp(e) != 4) continue;
    if (e->reformatItemCount > 0 || e->separatorMode == 1) return 0;
    for (const SelectionItem* g = e->selections; g != nullptr; g = g->nextSelection) {
      if (g->reformatItemCount > 0) return 0;
    }
  }
  return 1;
}

// One input list per input file.
FileInputList** inputLists(const RunInputDescription* input,
                           const RecordProcessingControl* control) {
  const int32_t n = input->files.fileCount;
  auto** lists = static_cast<FileInputList**>(
      vhgtmef(static_cast<int64_t>(sizeof(FileInputList*)) * std::max(n, 1)));
  for (int32_t i = 0; i < n; ++i) lists[i] = vh_file_input_list(input, control, i);
  return lists;
}

// Closes the merge's inputs and outputs; flush 0 after a failure.
void vh_merge_inputs_close(MergeRunControl* c, int flush) {
  if (c->ended != 0) return;
  c->ended = 1;
  if (c->started != 0) vh_direct_merge_end(&c->merge);
  vh_close_file_outputs(&c->outputs, flush);
}

// A failed run closes its inputs and ends its outputs' writers (a write in flight is waited for);
// its outputs are left to the failed call, which closes them and removes the files the run
// created.
struct RunGuard {
  MergeRunControl* c;
  ~RunGuard() {
    if (c == nullptr || c->ended != 0) return;
    c->ended = 1;
    if (c->started != 0) vh_direct_merge_end(&c->merge);
    vh_end_writing_behind(&c->outputs);
    c->outputs.closed = 1;
  }
};

// Lets the targets' reformats read the values the key area holds already instead of evaluating
// them again (vhrfm_read_key_copies): not in a stage, nor under an input reformat. A partitioned
// target's partitions write the block handed on, in the same call, through the target's own
// reformat. Answers the steps changed: the merge must then hand each record on with its area in
// front.
int32_t readKeyCopies(FileOutputs* outputs, const KeyAreaPlan* area, int32_t variable,
                      const RecordProcessingControl* control) {
  if (area->copyCount == 0 || vh_get_mpp_type() != 0 || control->inputReformats != nullptr) {
    return 0;
  }
  const int32_t areaAt = -(variable != 0 ? 2 : 0) - area->length;
  int32_t changed = 0;
  for (int32_t o = 0; o < outputs->count; ++o) {
    if (outputs->controls[o] == nullptr) continue;
    changed += vhrfm_read_key_copies(vh_reformat_plan_of(outputs->levels[o]), area, areaAt);
  }
  return changed;
}

}  // namespace

void vh_merge_inputs(StateRecord* state) {
  MergeRunControl* c = requireControl();
  TaskDefinition* task = state->task;
  vh_run_plan_init(&c->runPlan, task->memoryLimit,
                   vhgtotyp_all(&task->outputList) == 1 ? 0 : 1);
  const int64_t limit = c->runPlan.memoryLimit;
  int64_t expected = 0;
  vh_setup_merge(state, &c->input, &c->output, &c->recordInfo, &c->modes, &expected);
  const RecordProcessingControl* control = vhrpini_get_control();
  const RecordProcedureState* form = c->recordInfo.recordProcedure;
  const KeyCompareContext* made = vhctx()->keyCompareContext;
  if (control == nullptr || form == nullptr || made == nullptr) vhinterr("VHMRGIP", 2);
  // A merger of a multi-process run writes files only. The role comes from the environment, so
  // the refusal is the internal-error message raised for this run, not a stop of the process.
  if (vh_get_mpp_type() == kMppMerger && c->output.outputKind != kRunOutputFiles) {
    const int32_t caseNumber = 1;
    vhperr_raise(kMsgInternalError, 1024, 2, kInsertInteger, &caseNumber, 4, kInsertText,
                 "VHMRGIP", 7);
  }
  const int32_t variable = form->layoutKind == 1 ? 1 : 0;
  const int32_t recordLength = form->recordLength;
  KeyCompareContext* context = vh_sort_core_context(made->keys->parts, made->keys->partCount,
                                                    variable, recordLength, made->keys->padByte);
  // Parts up to the record's end count the bytes after the 2-byte length.
  if (variable != 0) context->lengthAdjustment = 2;
  // Values the key set-up computes or copies into the key (a key over a derived field) are
  // compared over a key area the merge builds in front of each input's current record.
  context->keys->copies = made->keys->copies;
  context->keys->copyCount = made->keys->copyCount;
  // Keys over the fields of inputs whose delimiters differ are located there too, each by its
  // input's delimiters.
  const KeyAreaPlan* keyArea =
      made->keys->copyCount > 0 || control->sourcesDelimitedApart != 0
          ? vh_plan_key_area(context, variable)
          : nullptr;
  FileInputList** lists = inputLists(&c->input, control);
  const int32_t count = c->input.files.fileCount;
  // Without a limit of the task the merge takes at most 15 % of the physical memory.
  const int64_t memory = limit > 0 ? limit : vhmem_physical() / 100 * 15;
  vhummmi(&c->input, &c->recordInfo, memory, recordLength, &c->plan);
  RunGuard guard{c};
  if (c->output.outputKind == kRunOutputFiles) {
    vh_open_file_outputs(&c->outputs, task, control);
    // The merged records come in key order: targets partitioned by field see the key breaks.
    // Over a key area the comparison reads the area in front of each record handed on.
    c->outputs.keyContext = context;
    c->outputs.variable = variable;
    c->outputs.recordLength = recordLength;
    c->outputs.keyFront = keyArea != nullptr ? kSequenceBytes + keyArea->length : 0;
  }
  vh_free_task(&state->task);
  c->started = 1;
  vhusmin(&c->merge, lists, count, variable, recordLength, context,
                        c->modes.summaryWithoutFields, c->modes.mergeSwitch, &c->plan, keyArea);
  // A target's condition that tests a record's source reads the input it was merged from.
  if (vhrpini_targets_test_source(control) != 0) vh_direct_merge_keep_sources(&c->merge);
  // Records are handed on with their areas where a target's steps read the key area's copies
  // or a target's partitions break on the keys.
  if (c->output.outputKind == kRunOutputFiles && keyArea != nullptr &&
      (readKeyCopies(&c->outputs, keyArea, variable, control) != 0 ||
       vh_outputs_compare_keys(&c->outputs) != 0)) {
    vh_direct_merge_hand_on_areas(&c->merge);
  }
  if (c->output.outputKind != kRunOutputFiles) {
    // The caller fetches the merged records batch by batch.
    c->mergeState = kDirectMergeFirst;
    c->selection = vh_fetch_selection();
    if (c->selection != nullptr) {
      c->kept = static_cast<char**>(
          vhgtmef(static_cast<int64_t>(sizeof(char*)) * std::max(c->merge.outCapacity, 1)));
    }
    guard.c = nullptr;
    return;
  }
  // Plain files merge range by range on the CPU workers; else the merged records are written
  // behind: one buffer is written while the next fills.
  if (vh_merge_files_by_key_ranges(&c->merge, &c->outputs, control) == 0) {
    vh_write_outputs_behind(&c->outputs);
    vhmrgip(&c->merge, &c->outputs);
  }
  vhmem_update_peak_rss();
  guard.c = nullptr;
  vh_merge_inputs_close(c, 1);
}

void vh_merge_with_own_blocks(StateRecord* state, RunStatistics** statistics) {
  ApplicationHolder* h = holder();
  auto* c = cmaZeroed<MergeRunControl>();
  h->control = c;
  // A failed run leaves its blocks in the holder: the end call still closes what they hold.
  vh_merge_inputs(state);
  *statistics = vhmerge_statistics();
  h->control = nullptr;
  vhfrmef(reinterpret_cast<void**>(&c));
}

namespace {

// Merges the next batch for the caller; false at the end of the data.
bool nextBatch(MergeRunControl* c) {
  while (c->next >= c->batchCount) {
    if (c->mergeState == kDirectMergeDone) return false;
    c->mergeState = vhmrgss_direct_step(&c->merge);
    c->next = 0;
    c->batch = c->merge.out;
    c->batchCount = c->merge.outCount;
    if (c->selection != nullptr) {
      c->batch = c->kept;
      // The kept records' sources move to the front of the block's, in their order.
      c->batchCount = vh_fetch_keep(c->selection, c->merge.out, c->merge.outCount,
                                    c->merge.variable, c->merge.recordLength, c->kept,
                                    c->merge.outSources, c->merge.outSources);
    }
  }
  return true;
}

int32_t recordLength(const MergeRunControl* c, const char* record) {
  return vh_block_record_length(&c->merge.inputs[0], record);
}

void countOutput(MergeRunControl* c, int32_t n) {
  ++c->recordsOut;
  c->bytesOut += n;
  if (n > c->longestOut) c->longestOut = n;
}

}  // namespace

void vhmerge_run(StateRecord* state) {
  auto* h = cmaZeroed<ApplicationHolder>();
  vhctx()->mergeControl = h;
  if (directMergePossible(state->task) == 0) {
    vhsort_run(state);
    return;
  }
  if (vhgtotyp_all(&state->task->outputList) == 1) {
    vh_merge_with_own_blocks(state, &h->statistics);
    return;
  }
  // The caller fetches the merged records: the blocks stay in the holder until the end.
  h->control = cmaZeroed<MergeRunControl>();
  vh_merge_inputs(state);
}

int vhmerge_direct() { return runControl() != nullptr ? 1 : 0; }

DirectMerge* vh_current_direct_merge() {
  MergeRunControl* c = runControl();
  return c != nullptr && c->started != 0 ? &c->merge : nullptr;
}

KeyDescList* vhgetikm() {
  const DirectMerge* m = vh_current_direct_merge();
  if (m == nullptr || m->context == nullptr) vhinterr("VHGETIKM", 1);
  return m->context->keys;
}

int vhmerge_return_record(char* buffer, int* length) {
  if (vhmerge_direct() == 0) return vhsort_return_record(buffer, length);
  MergeRunControl* c = requireControl();
  if (c->finished != 0 || !nextBatch(c)) {
    c->finished = 1;
    vh_merge_inputs_close(c, 0);
    *length = 0;
    return 0;
  }
  const char* record = c->batch[c->next];
  const int32_t n = recordLength(c, record);
  const int32_t copied = *length < n ? vhsort_cut_to_buffer(*length, n, c->recordsOut + 1) : n;
  std::memmove(buffer, record + (c->merge.variable != 0 ? 2 : 0), static_cast<size_t>(copied));
  ++c->next;
  countOutput(c, n);
  *length = copied;
  return 1;
}

namespace {

// Hands the batch's next record over as a fast fetch does: 0 with its length, 1 when the batch
// has none left or the buffer cannot take it (the caller's road then goes the long way).
int takeBatchRecord(MergeRunControl* c, char* buffer, int* length) {
  if (c->finished != 0 || c->next >= c->batchCount) return 1;
  const char* record = c->batch[c->next];
  const int32_t n = recordLength(c, record);
  if (*length < n) return 1;
  std::memmove(buffer, record + (c->merge.variable != 0 ? 2 : 0), static_cast<size_t>(n));
  ++c->next;
  countOutput(c, n);
  *length = n;
  return 0;
}

}  // namespace

int vhmerge_return_record_fast(char* buffer, int* length) {
  MergeRunControl* c = runControl();
  if (c == nullptr) return vhfetch_fast_sort(buffer, length);
  return takeBatchRecord(c, buffer, length);
}

void vhmerge_return_records_fast(FetchedRecords* area) {
  MergeRunControl* c = runControl();
  if (c == nullptr) {
    vhfetch_fast_sort_records(area);
    return;
  }
  vhfetch_fill_area(area,
                    [c](char* buffer, int* length) { return takeBatchRecord(c, buffer, length); });
}

namespace {

// The merge's next batch as the set (mode 1): 1 when records were given, 0 at the end of the
// data (an empty set).
int handBatch(MergeRunControl* c, ReturnedRecordSet* set, const uint16_t** sources) {
  ReturnedRecordForm form{};
  form.variable = c->merge.variable;
  form.recordLength = c->merge.recordLength;
  form.outputCode = c->merge.variable != 0 ? 32 : 8;
  if (c->finished != 0 || !nextBatch(c)) {
    c->finished = 1;
    vhrat2rs(nullptr, 0, &form, set);
    set->records = nullptr;
    set->count = 0;
    if (sources != nullptr) *sources = nullptr;
    return 0;
  }
  if (sources != nullptr) {
    *sources = c->merge.outSources != nullptr ? c->merge.outSources + c->next : nullptr;
  }
  char** records = c->batch + c->next;
  const int32_t count = c->batchCount - c->next;
  for (int32_t i = 0; i < count; ++i) countOutput(c, recordLength(c, records[i]));
  c->next = c->batchCount;
  vhrat2rs(records, count, &form, set);
  return 1;
}

// Mode 2: the rest of the merge as one set. The batches are merged to the end into an unnamed
// file (with each record's input number where the merge keeps them), which is mapped whole.
int handWhole(MergeRunControl* c, ReturnedRecordSet* set, const uint16_t** sources) {
  if (c->whole == nullptr) c->whole = cmaZeroed<FileOutputSet>();
  const ReturnedPartReader next = [](void* control, ReturnedRecordSet* part,
                                     const uint16_t** partSources) {
    return handBatch(static_cast<MergeRunControl*>(control), part, partSources);
  };
  const OutputSetRoom room{c->runPlan.memoryLimit, kMsgMergeSetNoMemory};
  return vhrat2rs_gathered(next, c, c->merge.variable, c->merge.recordLength,
                           c->merge.outSources != nullptr ? 1 : 0, room, c->whole, set, sources);
}

}  // namespace

int vhmerge_return_set(ReturnedRecordSet* set, int mode, const uint16_t** sources) {
  MergeRunControl* c = requireControl();
  // The last whole set lives until this call.
  if (c->whole != nullptr) vh_output_set_of_file_release(c->whole);
  return mode == 2 ? handWhole(c, set, sources) : handBatch(c, set, sources);
}

RunStatistics* vhmerge_statistics() {
  ApplicationHolder* h = holder();
  if (h == nullptr) return vhsortctl_current() != nullptr ? vhsort_statistics() : nullptr;
  if (h->control == nullptr) {
    if (vhsortctl_current() != nullptr) return vhsort_statistics();
    if (h->statistics == nullptr) vhinterr("VHCMA", 2);
    return h->statistics;
  }
  MergeRunControl* c = static_cast<MergeRunControl*>(h->control);
  // The merge's inputs summed into the first input's figures; the target's from its output.
  InputCounters first{};
  OutputStatistics target{};
  const OutputStatistics* targets[1] = {&target};
  for (int32_t i = 0; c->started != 0 && i < c->merge.inputCount; ++i) {
    const FileInputList* list = c->merge.inputs[i].inputs;
    const auto* in = static_cast<const InputCounters*>(list->entries[0].recordLevel->counters);
    first.recordsRead += static_cast<double>(c->merge.inputs[i].recordsKept);
    first.bytesRead += in->bytesRead;
    first.longestRead = first.longestDelivered = std::max(first.longestDelivered, in->longestDelivered);
  }
  if (c->outputs.count > 0) {
    const OutputFigures out = vh_output_figures(&c->outputs, 0);
    target.recordsWritten = out.records;
    target.bytesWritten = out.bytes;
    target.largestLength = out.longest;
  } else {
    target.recordsWritten = static_cast<double>(c->recordsOut);
    target.bytesWritten = static_cast<double>(c->bytesOut);
    target.largestLength = static_cast<int32_t>(c->longestOut);
  }
  RunStatisticsInput run{&first, 1, targets, nullptr};
  vhcmsta_get(&h->statistics, &run);
  RunStatistics* s = h->statistics;
  vh_set_application_statistics(kApplicationMerge, s);
  return s;
}

void vhmerge_end() {
  if (MergeRunControl* c = runControl(); c != nullptr) {
    vh_merge_inputs_close(c, 0);
    if (c->whole != nullptr) vh_output_set_of_file_release(c->whole);
  }
  if (vhsortctl_current() != nullptr) vhsort_end();
  vhctx()->mergeControl = nullptr;
}
