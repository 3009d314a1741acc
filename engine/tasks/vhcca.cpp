// The copy application; see vhcca.h.
#include "engine/api/vhintr.h"
#include "engine/tasks/vhcca.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/api/InvocationContext.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhinvstate.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/tasks/vhfreetask.h"
#include "engine/tasks/vhkcopy.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/vhrecsel.h"
#include "engine/definitions/vhsrctyp.h"
#include "engine/api/vhlist.h"
#include "engine/records/EngineFile.h"
#include "engine/records/vhblksz.h"
#include "engine/records/vhfile.h"
#include "engine/tasks/vhcmsta.h"
#include "engine/records/vhcopyout.h"
#include "engine/sort/vhfbfc.h"
#include "engine/tasks/vhfetch.h"
#include "engine/tasks/vhfetchsel.h"
#include "engine/sort/vhmrgip.h"
#include "engine/sort/vhOutputRecordSet.h"
#include "engine/tasks/vhrat2rs.h"
#include "engine/records/vhrecproc.h"
#include "engine/tasks/vhrpini.h"
#include "engine/records/vhiuir.h"
#include "engine/records/vhoutfmt.h"
#include "engine/records/vhrfmr.h"
#include "engine/fields/RecordInstance.h"
#include "engine/sort/vhppcopy.h"
#include "engine/records/vhrecproc.h"
#include "engine/sort/vhrunblk.h"
#include "engine/sort/vhsetup.h"
#include "engine/tasks/vhsort.h"
#include "engine/tasks/vhstatobj.h"

namespace {

constexpr int64_t kReleaseBlockBytes = 1 << 20;  // released records gathered before a hand-over
constexpr int64_t kBlockBytes = 1 << 20;  // the block the routine's records are gathered in
constexpr int kApplicationCopy = 3;

template <class T>
T* zeroed(size_t count = 1) {
  auto* made = static_cast<T*>(vhgtmef(static_cast<int64_t>(sizeof(T) * count)));
  std::memset(made, 0, sizeof(T) * count);
  return made;
}

CopyControl* control() {
  ApplicationHolder* holder = vhcopy_holder();
  if (holder == nullptr || holder->control == nullptr) vhinterr("VHCCA", 1);
  return static_cast<CopyControl*>(holder->control);
}

// Stores one record of the routine at the block's free end (the caller left room for it).
struct BlockFill {
  CopyControl* c;
  char* free;
  RecordSelection* selection;  // the fetched target's own groups, or none
};

int storeRecord(void* argument, const char* record, int32_t length, int32_t) {
  auto* f = static_cast<BlockFill*>(argument);
  CopyControl* c = f->c;
  // Under an input reformat the record is reshaped first (its own length checked there).
  int reshapedLength = length;
  if (vhrpini_reshape_released(&record, &reshapedLength) == 0) return 0;
  length = reshapedLength;
  if (vhrpini_keep_released(record, length) == 0) return 0;  // the task's selection drops it
  if (vh_fetch_takes(f->selection, reinterpret_cast<const unsigned char*>(record), length) == 0) {
    return 0;
  }
  auto* p = reinterpret_cast<unsigned char*>(f->free);
  p[0] = static_cast<unsigned char>(length >> 8);
  p[1] = static_cast<unsigned char>(length);
  std::memcpy(f->free + 2, record, static_cast<size_t>(length));
  c->records[c->count++] = f->free + 2;
  f->free += 2 + length;
  return 0;
}

// Refills the block from the caller's routine while it has room for one more record of the
// longest length, or until the routine answers 3 (then the end flag is set).
void refill(CopyControl* c) {
  c->count = 0;
  c->handedOut = 0;
  BlockFill fill{c, c->block, vh_fetch_selection()};
  const char* end = c->block + c->blockSize;
  while (c->endOfInput == 0 && c->count < c->capacity && fill.free + 2 + c->longest <= end) {
    if (vhiuir(c->callerInput, 0, c->handle, c->fetchBuffer, c->longest, storeRecord, &fill) !=
        42) {
      c->endOfInput = 1;
    }
  }
}

int32_t lengthAt(const char* data) {
  const auto* p = reinterpret_cast<const unsigned char*>(data);
  return (p[-2] << 8) | p[-1];
}

void countRecord(CopyControl* c, int32_t n) {
  ++c->recordsIn;
  c->bytesIn += n;
  if (n > c->longestIn) c->longestIn = n;
}

// Set-up for a copy whose records come from the caller's input routine and go to the caller.
// The fetched target's reformat and its own separator are applied as each record is handed
// out, when the target lays records out.
void takeFetchLayout(CopyControl* c, const RecordProcessingControl* control) {
  if (control == nullptr || control->outputCount != 1 || control->outputLevelInfo[0] == nullptr ||
      control->outputLevelInfo[0]->code != kLevelOutputVariable) {
    return;
  }
  auto* format = static_cast<VariableOutputFormat*>(control->outputLevelInfo[0]->format);
  if (vhrfmr1_lays_out(control->processingInfo, control->outputLevelInfo[0]) == 0) return;
  c->fetchLayout = control;
  c->fetchRecord = zeroed<RecordInstance>();
  if (format->spareRecord == nullptr) {
    format->spareRecord =
        static_cast<char*>(vhgtmef(format->maximumLength > 0 ? format->maximumLength : 1));
  }
}

void setupRoutineToCaller(StateRecord* state, CopyControl* c, RunInputDescription* input,
                          RunRecordInfo* recordInfo, const RecordProcessingControl* control) {
  vhiuial(1, nullptr, 3,
          reinterpret_cast<CallerInputRoutine>(
              static_cast<uintptr_t>(input->callerInput.callerHandle)),
          &c->callerInput);
  const RecordProcedureState* form = recordInfo->recordProcedure;
  c->longest = form != nullptr && form->recordLength > 0 ? form->recordLength : 65535;
  // Under an input reformat the routine gives records of its source's lengths, which are kept
  // reshaped (the form's): the buffer and the block take the longer of the two.
  c->longest = vhrpini_released_buffer_length(c->longest);
  c->fetchBuffer = static_cast<char*>(vhgtmef(c->longest));
  // The block holds at least one record of the longest length.
  c->blockSize = kBlockBytes > 2 + c->longest ? kBlockBytes : 2 + c->longest;
  c->block = static_cast<char*>(vhgtmef(c->blockSize));
  c->capacity = static_cast<int32_t>(c->blockSize / 2);
  c->records = static_cast<char**>(vhgtmef(static_cast<int64_t>(sizeof(char*)) * c->capacity));
  c->handle = vhinvocation_current();
  // The block keeps each record behind its 2-byte length; the target's layout reads it in the
  // records' own form.
  c->variable = form != nullptr && form->layoutKind == 1 ? 1 : 0;
  takeFetchLayout(c, control);
  (void)state;
}

// Closes the copy's inputs and outputs; flush 0 after a failure.
void endCopy(CopyControl* c, int flush) {
  if (c->ended != 0) return;
  c->ended = 1;
  if (c->read != nullptr) vh_end_input_reading(c->read);
  if (c->outputs != nullptr) vh_close_file_outputs(c->outputs, flush);
}

// A failed run closes its inputs; its outputs are left to the failed call, which closes them and
// removes the files the run created.
struct CopyGuard {
  CopyControl* c;
  ~CopyGuard() {
    if (c == nullptr || c->ended != 0) return;
    c->ended = 1;
    if (c->read != nullptr) vh_end_input_reading(c->read);
    if (c->outputs != nullptr) c->outputs->closed = 1;
  }
};

// The copy's set-up: the run blocks from the task, the records' form, and the memory the copy
// may take (the task's limit, else 15 % of the physical memory).
struct CopySetup {
  RunInputDescription input;
  RunOutputDescription output;
  RunRecordInfo recordInfo;
  RunModes modes;
  RunPlan plan;
  const RecordProcessingControl* control;
  int64_t memory;
};

void vhcopy_setup(StateRecord* state, CopyControl* c, CopySetup* s) {
  const double taskLimit = state->task->memoryLimit;
  int64_t expected = 0;
  vh_setup_merge(state, &s->input, &s->output, &s->recordInfo, &s->modes, &expected);
  const bool caller =
      s->input.inputKind != kRunInputFiles || s->output.outputKind != kRunOutputFiles;
  vh_run_plan_init(&s->plan, taskLimit, caller ? 1 : 0);
  const int64_t limit = s->plan.memoryLimit;
  s->control = vhrpini_get_control();
  const RecordProcedureState* form = s->recordInfo.recordProcedure;
  if (form == nullptr) vhinterr("VHCCA", 3);
  // File inputs are cut by the record procedures of the run set-up.
  if (s->input.inputKind == kRunInputFiles && s->control == nullptr) vhinterr("VHCCA", 6);
  c->variable = form->layoutKind == 1 ? 1 : 0;
  c->recordLength = form->recordLength;
  s->memory = limit > 0 ? limit : vhmem_physical() / 100 * 15;
  c->memoryLimit = limit;
}

}  // namespace

void vh_run_plan_init(RunPlan* plan, double memoryLimit, int32_t callerInvolved) {
  constexpr double kLargest = 9223372036854775807.0;
  plan->callerInvolved = callerInvolved;
  if (!(memoryLimit > 0)) {
    plan->memoryLimit = 0;
  } else if (memoryLimit >= kLargest) {
    plan->memoryLimit = INT64_MAX;
  } else {
    plan->memoryLimit = static_cast<int64_t>(memoryLimit);
  }
}

namespace {

// Starts reading every file input of the copy within the plan's buffer size; with keepGroups the
// blocks keep the number of the task's group that took each record, for the targets' reformats.
void startReading(CopyControl* c, const CopySetup* s, int32_t keepGroups = 0) {
  MergeApplicationPlan plan{};
  vh_merge_app_plan(s->memory, c->recordLength, &plan, &s->input.files);
  FileInputList* list = vh_file_input_list(&s->input, s->control, -1);
  c->read = zeroed<FileBlockReadState>();
  c->read->keepGroups = keepGroups;
  // A target's condition that tests a record's source reads it beside the record.
  c->read->keepSources = vhrpini_targets_test_source(s->control);
  // One input reads well enough with a smaller buffer than planned.
  vh_prepare_input_reading(c->read, list, c->variable, c->recordLength, plan.inputBuffer,
                           vh_block_size());
  // The task's /INCLUDE and /OMIT groups select the records the copy reads.
  if (s->control != nullptr && s->control->inputSelection != nullptr) {
    c->read->sourceBlock.selection = *s->control->inputSelection;
  }
  vhsinit(list);
}

// The copy loop from files to files: every block of records read goes to the outputs until the
// inputs have ended.
void copyFiles(StateRecord* state, CopyControl* c) {
  CopySetup s{};
  vhcopy_setup(state, c, &s);
  CopyGuard guard{c};
  c->outputs = zeroed<FileOutputs>();
  vh_open_file_outputs(c->outputs, state->task, s.control);
  // The task's groups that reformat lay each record out by the group that took it.
  const int32_t keepGroups = vh_record_groups_numbered(state->task) != 0 ? 1 : 0;
  vh_free_task(&state->task);
  startReading(c, &s, keepGroups);
  if (vh_kernel_copy_possible(c->read, c->outputs, s.control) != 0 &&
      vh_kernel_copy(c->read, c->outputs) != 0) {
    // The kernel copied the file as it stands.
  } else if (vh_line_copy_possible(c->read, c->outputs, s.control) != 0 &&
             vh_line_copy(c->read, c->outputs) != 0) {
    // The lines passed as they stand, counted on the way.
  } else if (vh_high_speed_filter_wanted(s.control, c->outputs) != 0) {
    vh_parallel_copy_files(c->read, c->outputs);
  } else {
    // Each block goes to the outputs before the next is read: its whole fixed records need no
    // copy out of the read area.
    c->read->inPlace = 1;
    int32_t done = 0;
    while (done == 0) {
      // Once per block of records: a stop signal ends the copy here.
      if (vhintr_poll() != 0) vhperr_raise(77, 1024, 0);  // an interrupt stops the run here
      const int32_t count = vhfbfc(c->read, &done);
      if (count > 0) {
        vh_output_records(c->outputs, c->read->block.records, count, c->read->block.groups,
                          c->read->block.sources);
      }
    }
  }
  vhmem_update_peak_rss();
  guard.c = nullptr;
  endCopy(c, 1);
}

}  // namespace

void vh_copy_setup_files(StateRecord* state, CopyControl* c) {
  CopySetup s{};
  vhcopy_setup(state, c, &s);
  // The task's groups that reformat lay each fetched record out by the group that took it.
  const int32_t keepGroups = vh_record_groups_numbered(state->task) != 0 ? 1 : 0;
  vh_free_task(&state->task);
  takeFetchLayout(c, s.control);
  CopyGuard guard{c};
  startReading(c, &s, keepGroups);
  guard.c = nullptr;
}

void vh_copy_setup_released(StateRecord* state, CopyControl* c) {
  CopySetup s{};
  vhcopy_setup(state, c, &s);
  const RecordProcessingControl* control =
      vhrpini_caller_outputs(state->task, c->variable, c->recordLength);
  CopyGuard guard{c};
  c->outputs = zeroed<FileOutputs>();
  vh_open_file_outputs(c->outputs, state->task, control);
  // The task's groups that reformat lay each record out by the group that took it.
  const bool keepGroups = vh_record_groups_numbered(state->task) != 0;
  vh_free_task(&state->task);
  auto* b = zeroed<RecordBlock>();
  b->byteCapacity = kReleaseBlockBytes + 2 + c->recordLength;
  b->bytes = static_cast<char*>(vhgtmef(b->byteCapacity));
  b->capacity = static_cast<int32_t>(kReleaseBlockBytes / 2);
  b->records = static_cast<char**>(vhgtmef(static_cast<int64_t>(sizeof(char*)) * b->capacity));
  if (keepGroups) {
    b->groups = static_cast<int32_t*>(vhgtmef(static_cast<int64_t>(sizeof(int32_t)) * b->capacity));
  }
  c->released = b;
  guard.c = nullptr;
}

namespace {

// Hands the gathered released records to the outputs and empties the block.
void handOverReleased(CopyControl* c) {
  RecordBlock* b = c->released;
  if (b->count > 0) vh_output_records(c->outputs, b->records, b->count, b->groups);
  b->count = 0;
  b->used = 0;
}

// The records of the copy's own blocks, where the caller's fetch takes them: the read state's
// block for file inputs, else the routine's block.
int32_t blockCount(const CopyControl* c) { return c->read != nullptr ? c->read->block.count : c->count; }

const char* blockData(const CopyControl* c, int32_t i, int32_t* n) {
  if (c->read == nullptr) {
    const char* data = c->records[i];
    *n = lengthAt(data);
    return data;
  }
  const char* record = c->read->block.records[i];
  *n = vh_block_record_length(c->read, record);
  return reinterpret_cast<const char*>(vh_block_record_data(c->read, record));
}

// Reads the next block for the caller's fetch; false when the input has no more records.
bool nextBlock(CopyControl* c) {
  if (c->read != nullptr) {
    if (c->read->endOfInput != 0) return false;
    int32_t done = 0;
    vhfbfc(c->read, &done);
    // The fetched target's own groups drop records of the block in place: nothing reads them.
    RecordBlock* b = &c->read->block;
    c->handedOut = 0;
    if (b->groups != nullptr) {
      // Each kept record's group number turns into the entry of the target's reformat plan
      // that lays it out.
      RecordSelection* selection = vh_fetch_selection();
      int32_t kept = 0;
      for (int32_t i = 0; i < b->count; ++i) {
        const char* record = b->records[i];
        const int32_t entry =
            vh_fetch_entry(selection, vh_block_record_data(c->read, record),
                           vh_block_record_length(c->read, record), b->groups[i],
                           b->sources != nullptr ? b->sources[i] : 0);
        if (entry < 0) continue;
        b->records[kept] = b->records[i];
        if (b->sources != nullptr) b->sources[kept] = b->sources[i];
        b->groups[kept++] = entry;
      }
      b->count = kept;
      return true;
    }
    b->count = vh_fetch_keep(vh_fetch_selection(), b->records, b->count, c->read->variable,
                             c->read->recordLength, b->records, b->sources, b->sources);
    return true;
  }
  if (c->endOfInput != 0 || c->callerInput == nullptr) return false;
  refill(c);
  return true;
}

}  // namespace

ApplicationHolder* vhcopy_holder() { return static_cast<ApplicationHolder*>(vhctx()->copyControl); }

int vh_high_speed_filter_allowed() {
  const char* text = std::getenv("VARNHOLT_HIGH_SPEED_FILTER");
  if (text == nullptr) return 1;
  return std::strtol(text, nullptr, 10) > 0 ? 1 : 0;
}

void vhcopy_run(StateRecord* state) {
  auto* holder = zeroed<ApplicationHolder>();
  vhctx()->copyControl = holder;
  const TaskDefinition* task = state->task;
  const InputEntry* first = task->inputList.head;
  const int inputs = vhgtityp_all(&task->inputList);
  const int outputs = vhgtotyp_all(&task->outputList);
  const auto* caller = vhgtityp(first) == 4 ? static_cast<const CallerSourcePart*>(first->sourcePart)
                                             : nullptr;
  const bool routine = caller != nullptr && caller->callerHandle != 0;
  auto* c = zeroed<CopyControl>();
  // Sources the program feeds through their object I/O (a database source's records among
  // them) are read block by block as files are.
  const bool fedToFiles = (inputs & ~3) == 0 && outputs == 1;
  if ((inputs == 1 && (outputs == 1 || outputs == 4)) || fedToFiles) {
    holder->control = c;
    if (outputs == 1) {
      copyFiles(state, c);
    } else {
      vh_copy_setup_files(state, c);
    }
    return;
  }
  if (inputs == 4 && !routine && outputs == 1) {
    holder->control = c;
    vh_copy_setup_released(state, c);
    return;
  }
  // The routine's records handed straight to the caller carry no group number: records of
  // groups take the sort core's road too, which numbers them and keeps their input order.
  if (!routine || outputs != 4 || vh_record_groups_numbered(task) != 0) {
    // Released records fetched by the caller and the routine's records into files move through
    // the sort core's file road in their input order.
    vhfrmef(reinterpret_cast<void**>(&c));
    vhsort_run_in_input_order(state);
    return;
  }
  holder->control = c;
  RunInputDescription input{};
  RunOutputDescription output{};
  RunRecordInfo recordInfo{};
  RunModes modes{};
  int64_t expected = 0;
  vh_setup_merge(state, &input, &output, &recordInfo, &modes, &expected);
  const RecordProcessingControl* control = nullptr;
  if (input.inputKind == kRunInputCallerControl && output.outputKind == kRunOutputCaller &&
      state->task != nullptr) {
    // The routine's records pass the task's input selection on their way to the caller.
    const RecordProcedureState* form = recordInfo.recordProcedure;
    const int32_t variable = form != nullptr && form->layoutKind == 1 ? 1 : 0;
    const int32_t longest =
        form != nullptr && form->recordLength > 0 ? form->recordLength : 65535;
    control = vhrpini_released_records(state->task, variable, longest);
  }
  if (state->task != nullptr) vh_free_task(&state->task);
  if (input.inputKind == kRunInputCallerControl && output.outputKind == kRunOutputCaller) {
    setupRoutineToCaller(state, c, &input, &recordInfo, control);
    return;
  }
  vh_raise_not_built("not built: this combination of copy inputs and outputs");
}

namespace {

// The fetched record at position i of the block is read by the delimiters of its own input: its
// number goes to the record instance the target's writer reads it through. Records the caller
// releases (no block) come from one source.
void takeSource(CopyControl* c, int32_t i) {
  if (c->read == nullptr) return;
  const uint16_t* sources = c->read->block.sources;
  c->fetchRecord->inputIndex = sources != nullptr ? sources[i] : 0;
}

// The records of a set laid out by the fetched target's writer (its reformat, its separator),
// each behind its 2-byte length in the copy's set area: their addresses, described by form.
char** layOutSet(CopyControl* c, char** records, int32_t count, ReturnedRecordForm* form) {
  const RecordProcessingControl* layout = c->fetchLayout;
  RecLevelProcInfo* target = layout->outputLevelInfo[0];
  const int32_t longest = std::max(
      static_cast<const VariableOutputFormat*>(target->format)->maximumLength, int32_t{1});
  const int64_t size = static_cast<int64_t>(count) * (2 + longest);
  if (size > c->fetchSetSize) {
    if (c->fetchSetBytes != nullptr) vhfrmef(reinterpret_cast<void**>(&c->fetchSetBytes));
    c->fetchSetBytes = static_cast<char*>(vhgtmef(size));
    c->fetchSetSize = size;
  }
  if (count > c->fetchSetCapacity) {
    if (c->fetchSetRecords != nullptr) vhfrmef(reinterpret_cast<void**>(&c->fetchSetRecords));
    c->fetchSetRecords = zeroed<char*>(count);
    c->fetchSetCapacity = count;
  }
  const int32_t* entries = c->read->block.groups;
  char* out = c->fetchSetBytes;
  for (int32_t i = 0; i < count; ++i) {
    int32_t delivered = longest;
    takeSource(c, c->handedOut + i);
    vhrfmr1(layout->processingInfo, target, c->fetchRecord, nullptr, &records[i],
            entries != nullptr ? entries[c->handedOut + i] : 0, out + 2, &delivered);
    out[0] = static_cast<char>(delivered >> 8);
    out[1] = static_cast<char>(delivered);
    c->fetchSetRecords[i] = out;
    out += 2 + delivered;
  }
  form->variable = 1;
  form->recordLength = 0;
  form->outputCode = 32;
  return c->fetchSetRecords;
}

}  // namespace

namespace {

// The copy's next block as the set (mode 1): 1 when records were given, 0 at the end of the
// input (an empty set; the input is closed).
int handBlock(CopyControl* c, ReturnedRecordSet* set, const uint16_t** sources) {
  ReturnedRecordForm form{};
  form.variable = c->variable;
  form.recordLength = c->recordLength;
  form.outputCode = c->variable != 0 ? 32 : 8;
  while (c->finished == 0 && c->handedOut >= blockCount(c)) {
    if (!nextBlock(c)) c->finished = 1;
  }
  if (c->finished != 0) {
    endCopy(c, 0);
    vhrat2rs(nullptr, 0, &form, set);
    set->records = nullptr;
    set->count = 0;
    if (sources != nullptr) *sources = nullptr;
    return 0;
  }
  if (sources != nullptr) {
    const uint16_t* kept = c->read->block.sources;
    *sources = kept != nullptr ? kept + c->handedOut : nullptr;
  }
  char** records = c->read->block.records + c->handedOut;
  const int32_t count = blockCount(c) - c->handedOut;
  for (int32_t i = 0; i < count; ++i) countRecord(c, vh_block_record_length(c->read, records[i]));
  if (c->fetchLayout != nullptr) {
    records = layOutSet(c, records, count, &form);
  }
  c->handedOut += count;
  vhrat2rs(records, count, &form, set);
  return 1;
}

// Mode 2: the rest of the copy as one set. The blocks are read to the end of the input into an
// unnamed file (records as the blocks hand them, laid out for the fetched target where it lays
// them out, with each record's input number where the blocks keep it), which is mapped whole.
int handWhole(CopyControl* c, ReturnedRecordSet* set, const uint16_t** sources) {
  // Laid-out records go behind their 2-byte length.
  const int32_t variable = c->fetchLayout != nullptr ? 1 : c->variable;
  const int32_t recordLength = c->fetchLayout != nullptr ? 0 : c->recordLength;
  if (c->whole == nullptr) c->whole = zeroed<FileOutputSet>();
  const ReturnedPartReader next = [](void* control, ReturnedRecordSet* part,
                                     const uint16_t** partSources) {
    return handBlock(static_cast<CopyControl*>(control), part, partSources);
  };
  const OutputSetRoom room{c->memoryLimit, kMsgMergeSetNoMemory};
  return vhrat2rs_gathered(next, c, variable, recordLength, c->read->keepSources != 0 ? 1 : 0,
                           room, c->whole, set, sources);
}

}  // namespace

int vhcopy_return_set(ReturnedRecordSet* set, int mode, const uint16_t** sources) {
  CopyControl* c = control();
  if (c->read == nullptr) vh_raise_not_built("not built: record sets of the copy routine");
  // The last whole set lives until this call.
  if (c->whole != nullptr) vh_output_set_of_file_release(c->whole);
  return mode == 2 ? handWhole(c, set, sources) : handBlock(c, set, sources);
}

int vhcopy_reads_blocks() {
  const ApplicationHolder* holder = vhcopy_holder();
  if (holder == nullptr || holder->control == nullptr) return 0;
  return static_cast<const CopyControl*>(holder->control)->read != nullptr ? 1 : 0;
}

int vh_copy_to_record_sets(RecordSetWriter writer, void* target) {
  ReturnedRecordSet set{};
  const int more = vhcopy_return_set(&set, 0);
  writer(target, &set);
  return more;
}

EngineListNode* vh_register_io_package(int32_t handle) {
  FileServices* services = vhfile_services();
  if (services->registered == nullptr) services->registered = vhlist_new();
  void* item = reinterpret_cast<void*>(static_cast<intptr_t>(handle));
  for (EngineListNode* n = vhlist_first(services->registered); n != nullptr;
       n = vhlist_next(services->registered, n)) {
    if (n->item == item) return n;
  }
  return vhlist_append(services->registered, item);
}

void vh_unregister_io_package(EngineListNode* node) {
  if (node == nullptr) return;
  vhlsdel(vhfile_services()->registered, node);
}

int vh_io_packages_busy() {
  FileServices* services = vhfile_services();
  const bool started = services->started != nullptr && vhlist_first(services->started) != nullptr;
  const bool second = services->second != nullptr && vhlist_first(services->second) != nullptr;
  return started || second ? 1 : 0;
}

int vhcopy_releasing() {
  ApplicationHolder* holder = vhcopy_holder();
  if (holder == nullptr || holder->control == nullptr) return 0;
  return static_cast<const CopyControl*>(holder->control)->released != nullptr ? 1 : 0;
}

void vhcopy_release_record(const char* record, int length) { vh_copy_release_record(record, length); }

void vhcopy_release_end() { vh_copy_release_end(); }

namespace {

// A released record into the copy's block, the copy's and the run's controls given.
void releaseInto(CopyControl* c, RecordProcessingControl* run, const char* record, int length) {
  RecordBlock* b = c->released;
  if (b == nullptr) vhinterr("VHCCA", 4);
  // Under an input reformat the record is reshaped first (its own length checked there).
  if (vhrpini_reshape_released_in(run, &record, &length) == 0) return;
  const int32_t minimum = c->variable != 0 ? 0 : c->recordLength;
  if (length < minimum || length > c->recordLength) vhperr_raise(kMsgRecordLength, 1024, 0);
  int32_t group = 0;  // the task's group that took the record
  // The task's selection drops it.
  if (vhrpini_keep_released_in(run, record, length, &group) == 0) return;
  const int32_t header = c->variable != 0 ? 2 : 0;
  if (b->count >= b->capacity || b->used + header + length > b->byteCapacity) {
    handOverReleased(c);
  }
  if (b->groups != nullptr) b->groups[b->count] = group;
  char* at = b->bytes + b->used;
  if (header != 0) {
    at[0] = static_cast<char>(length >> 8);
    at[1] = static_cast<char>(length);
  }
  std::memcpy(at + header, record, static_cast<size_t>(length));
  b->records[b->count++] = at;
  b->used += header + length;
  countRecord(c, length);
}

}  // namespace

void vh_copy_release_record(const char* record, int length) {
  releaseInto(control(), vhrpini_get_control(), record, length);
}

void vhcopy_release_records(const FetchedRecords* area, int32_t* next, int32_t end) {
  CopyControl* c = control();
  RecordProcessingControl* run = vhrpini_get_control();
  for (; *next < end; ++*next) {
    const char* entry = area->records[*next];
    releaseInto(c, run, entry + 2, vhfetch_entry_length(entry));
  }
}

void vh_copy_release_end() {
  CopyControl* c = control();
  if (c->released == nullptr) vhinterr("VHCCA", 5);
  CopyGuard guard{c};
  handOverReleased(c);
  guard.c = nullptr;
  endCopy(c, 1);
}

namespace {

// Hands the record at the block's hand-out position to the caller: copied bytes of its n.
void giveRecord(CopyControl* c, char* buffer, int* length, const char* data, int32_t copied,
                int32_t n) {
  std::memmove(buffer, data, static_cast<size_t>(copied));
  ++c->handedOut;
  countRecord(c, n);
  *length = copied;
}

}  // namespace

int vh_copy_next_record(CopyControl* c, char* buffer, int* length) {
  while (c->finished != 0 || c->handedOut >= blockCount(c)) {
    if (c->finished != 0 || !nextBlock(c)) {
      c->finished = 1;
      endCopy(c, 0);
      *length = 0;
      return 0;
    }
  }
  int32_t n = 0;
  const char* data = blockData(c, c->handedOut, &n);
  if (c->fetchLayout != nullptr) {
    // Laid out by the target's reformat, from the record as the block holds it.
    const RecordProcessingControl* layout = c->fetchLayout;
    int32_t delivered = *length;
    const int32_t* entries = c->read != nullptr ? c->read->block.groups : nullptr;
    char* stored = c->read != nullptr ? c->read->block.records[c->handedOut]
                                      : c->records[c->handedOut] - (c->variable != 0 ? 2 : 0);
    takeSource(c, c->handedOut);
    vhrfmr1(layout->processingInfo, layout->outputLevelInfo[0], c->fetchRecord, nullptr, &stored,
            entries != nullptr ? entries[c->handedOut] : 0, buffer, &delivered);
    ++c->handedOut;
    countRecord(c, n);
    *length = delivered;
    return 1;
  }
  const int32_t copied = *length < n ? vhsort_cut_to_buffer(*length, n, c->recordsIn + 1) : n;
  giveRecord(c, buffer, length, data, copied, n);
  return 1;
}

int vh_copy_return_record(char* buffer, int* length, CopyControl* c) {
  // Reformatted records take the full road.
  if (c->fetchLayout != nullptr) return 1;
  if (c->finished != 0 || c->handedOut >= blockCount(c)) return 1;
  int32_t n = 0;
  const char* data = blockData(c, c->handedOut, &n);
  if (*length < n) return 1;
  giveRecord(c, buffer, length, data, n, n);
  return 0;
}

int vhcopy_return_record(char* buffer, int* length) {
  if (vhsortctl_current() != nullptr) return vhsort_return_record(buffer, length);
  return vh_copy_next_record(control(), buffer, length);
}

int vhcopy_return_record_fast(char* buffer, int* length) {
  if (vhsortctl_current() != nullptr) return vhfetch_fast_sort(buffer, length);
  ApplicationHolder* holder = vhcopy_holder();
  if (holder == nullptr || holder->control == nullptr) return 1;
  return vh_copy_return_record(buffer, length, static_cast<CopyControl*>(holder->control));
}

void vhcopy_return_records_fast(FetchedRecords* area) {
  if (vhsortctl_current() != nullptr) {
    vhfetch_fast_sort_records(area);
    return;
  }
  ApplicationHolder* holder = vhcopy_holder();
  if (holder == nullptr || holder->control == nullptr) return;
  auto* c = static_cast<CopyControl*>(holder->control);
  vhfetch_fill_area(area, [c](char* buffer, int* length) {
    return vh_copy_return_record(buffer, length, c);
  });
}

RunStatistics* vhcopy_statistics() {
  if (vhsortctl_current() != nullptr) return vhsort_statistics();
  ApplicationHolder* holder = vhcopy_holder();
  if (holder == nullptr) return nullptr;
  if (holder->control == nullptr && holder->statistics == nullptr) vhinterr("VHCCA", 2);
  // A copy delivers what it reads: the input's counts are the target's.
  InputCounters first{};
  OutputStatistics target{};
  const OutputStatistics* targets[1] = {&target};
  RunStatisticsInput run{nullptr, 1, targets, nullptr};
  if (const auto* c = static_cast<const CopyControl*>(holder->control); c != nullptr) {
    first.recordsRead = static_cast<double>(c->recordsIn);
    first.bytesRead = static_cast<double>(c->bytesIn);
    first.longestRead = first.longestDelivered = c->longestIn;
    target.recordsWritten = first.recordsRead;
    target.bytesWritten = first.bytesRead;
    target.largestLength = c->longestIn;
    if (c->read != nullptr) {
      // Files read by the copy: what the inputs delivered; the caller's fetch counted above is
      // what reached the target.
      // Records the inputs or the selection dropped were read too, and are deleted on input.
      double bytes = 0;
      int32_t longest = 0;
      const SelectionBlock& selection = c->read->sourceBlock.selection;
      first.recordsDiscarded = selection.recordsDropped;
      first.bytesDiscarded = selection.bytesDropped;
      const FileInputList* list = c->read->inputs;
      for (int32_t i = 0; i < list->count; ++i) {
        const auto* in = static_cast<const InputCounters*>(list->entries[i].recordLevel->counters);
        bytes += in->bytesRead;
        first.recordsDiscarded += in->recordsDiscarded;
        first.bytesDiscarded += in->bytesDiscarded;
        longest = std::max(longest, in->longestDelivered);
      }
      first.recordsRead = static_cast<double>(c->read->recordsKept) + first.recordsDiscarded;
      first.bytesRead = bytes;
      first.longestRead = first.longestDelivered = longest;
    }
    if (c->outputs != nullptr && c->outputs->count > 0) {
      const OutputFigures out = vh_output_figures(c->outputs, 0);
      target.recordsWritten = out.records;
      target.bytesWritten = out.bytes;
      target.largestLength = out.longest;
    }
    run.firstInput = &first;
  }
  vhcmsta_get(&holder->statistics, &run);
  RunStatistics* s = holder->statistics;
  vh_set_application_statistics(kApplicationCopy, s);
  return s;
}

void vhcopy_end() {
  if (ApplicationHolder* holder = vhcopy_holder(); holder != nullptr && holder->control != nullptr) {
    auto* c = static_cast<CopyControl*>(holder->control);
    endCopy(c, 0);
    if (c->whole != nullptr) vh_output_set_of_file_release(c->whole);
  }
  if (vhsortctl_current() != nullptr) vhsort_end();
  vhctx()->copyControl = nullptr;
}
