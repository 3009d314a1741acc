// The sort application; see vhsort.h.
//
// vhsort_run sets the sort up through the sort core and then either runs it whole or stops for
// the caller. The release path stores records into phase 1's area (vhs1ctl.h) until the caller's
// release end; the end of phase 1 leaves the records' data addresses in key order, and the return
// set-up hands them to the caller batch by batch. Only the run itself (its counters) changes
// while records pass; nothing here allocates per record.
#include "engine/tasks/vhsort.h"
#include "engine/files/vhXmlInput.h"

#include "engine/reports/vhrptout.h"

#include "engine/partitions/OutputPartitioner.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/api/InvocationContext.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhinvstate.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/vhkyinf.h"
#include "engine/fields/FieldResolution.h"
#include "engine/tasks/vhfreetask.h"
#include "engine/definitions/vhsrctyp.h"
#include "engine/api/vhinvoc.h"
#include "engine/fields/RecordInstance.h"
#include "engine/tasks/vhcmsta.h"
#include "engine/records/vhcopyout.h"
#include "engine/records/vhinf.h"
#include "engine/sort/vhinmsrt.h"
#include "engine/sort/vhkeyarea.h"
#include "engine/sort/vhmpptype.h"
#include "engine/sort/vhmemroom.h"
#include "engine/records/vhods.h"
#include "engine/records/vhofwb.h"
#include "engine/records/vhofxsi.h"
#include "engine/records/vhoutfmt.h"
#include "engine/tasks/vhrat2rs.h"
#include "engine/records/vhrecproc.h"
#include "engine/fields/vhfldsep.h"
#include "engine/records/vhrfmr.h"
#include "engine/definitions/vhrecsel.h"
#include "engine/tasks/vhkcopy.h"
#include "engine/tasks/vhrpini.h"
#include "engine/files/FileEncodingSpecHelper.h"
#include "engine/tasks/vhselopt.h"
#include "engine/files/vhCompressedFileHelper.h"
#include "engine/records/EngineFile.h"
#include "engine/records/vhfiledef.h"
#include "engine/records/vhoupfn.h"
#include "engine/records/vhrfmpln.h"
#include "engine/definitions/SmallRecords.h"
#include "engine/api/VarnholtObjectIO.h"
#include "engine/sort/vhsrcin.h"
#include "engine/sort/vhpp1map.h"
#include "engine/sort/vhsrtcore.h"
#include "engine/tasks/vhsum.h"
#include "engine/tasks/vhagghash.h"
#include "engine/sort/vhntgso.h"
#include "engine/sort/vhOutputRecordSet.h"
#include "engine/sort/vhtagsrt.h"
#include "engine/sort/vhswdir.h"
#include "engine/sort/vhswio.h"
#include "engine/tasks/vhfetch.h"
#include "engine/tasks/vhfetchsel.h"
#include "engine/records/vhiuir.h"
#include "engine/sort/vhs1ctl.h"
#include "engine/sort/vhsetup.h"
#include "engine/tasks/vhstatobj.h"

namespace {
struct SpillWriter;
}  // namespace

// The sort core's run of a sort with file inputs: its run state and record source, and the
// outputs it writes through their record procedures. Made before the task is freed (the file
// names and targets are read from it), used after.
struct SortFileRun {
  SortRunState run;
  RecordSourceBlock block;
  RecordSource source;
  RecLevelProcInfo* processing;      // the internal records' geometry, as the writers read it
  int32_t outputCount;
  OutputFileControl** outputs;
  RecLevelProcInfo** levels;
  OutputRecordProcedure* procedures;
  RecordInstance* records;           // one per output
  char** stored;                     // a merged block's records where their stored form starts
  int32_t storedCapacity;
  // Lines left in their files' mappings, laid out again behind their lengths for the writers: a
  // merged block's lines and lengths.
  unsigned char* lines;
  int64_t linesCapacity;
  int32_t* lineLengths;
  int32_t lineLengthsCapacity;
  int32_t closed;                    // 1: sortwork and outputs are closed
  SummaryControl* summary;           // the task's summary, folded as the records go out
  KeyAddress* summarised;            // a merged block's records after the fold
  int32_t summarisedCapacity;
  const SortLevelSink* levelSink;    // an aggregation pass's level output, or none
  // A target the caller fetches from beside the files: the records it takes go into the
  // unnamed file of the caller's return as the files are written (none without such a target).
  SpillWriter* fetch;
};

namespace {

constexpr int kMsgRemoteSourceOpen = 2257;  // RSIROPN: a source through a server connection
constexpr int kMsgBufferSmall = 348;  // RNFIT, a warning: the record is cut to the buffer

template <class T>
T* sortZeroed() {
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

// The record builder's key end over records of at most longest bytes (the key parts lie within
// them): records shorter than shortestKeyed are discarded, shorter than keyMinimum padded with
// fill up to it.
struct RunKeyEnd {
  int32_t shortestKeyed;
  int32_t keyMinimum;
  uint8_t fill;
};

RunKeyEnd keyEndWithin(int32_t longest) {
  RunKeyEnd end{};
  vhrpini_key_end(&end.shortestKeyed, &end.keyMinimum, &end.fill);
  end.keyMinimum = std::min(end.keyMinimum, longest);
  end.shortestKeyed = std::min(end.shortestKeyed, end.keyMinimum);
  return end;
}

// Gives the run the key end, and the summary (when given) the minimum its records are padded to
// and, while the run has no key area, the sequence number in front of each stored record, which
// a record the fold rebuilds or parks keeps (the merge orders records of equal keys by it).
void setKeyEnd(SortRunState* run, SummaryControl* summary, const RunKeyEnd& end) {
  run->shortestKeyed = end.shortestKeyed;
  run->keyMinimum = end.keyMinimum;
  run->keyFill = end.fill;
  if (summary != nullptr) {
    summary->keyMinimum = end.keyMinimum;
    if (run->keyArea == nullptr) vhsum_set_key_area(summary, nullptr, kSequenceBytes);
  }
}

// Values the key set-up copies into the key of released records, and the number of the task's
// group that took each (groups with keys or a reformat of their own): the run over the
// invocation's keys takes the copies and groups and builds the key area in front of each record
// it stores. Answers 1 when it does; the release area then hands every record on as it comes.
int releasedKeyArea(SortRunState* run, const KeyDescList* keys) {
  if (keys->copyCount == 0 && keys->groups == nullptr) return 0;
  run->context->keys->copies = keys->copies;
  run->context->keys->copyCount = keys->copyCount;
  run->context->keys->groups = keys->groups;
  KeyAreaPlan* plan = vh_plan_key_area(run->context, run->variable);
  if (plan == nullptr) vhinterr("VHSORT", 8);
  run->keyArea = plan;
  run->keyAreaLength = plan->length;
  vh_key_area_variable_set_up(plan, run->variable, run->recordLength, &run->keyVariableWithin,
                              &run->keyVariableLongest, &run->keyVariableMost);
  return 1;
}

// The summary installed for released records asks the phases for what a sort of files gets.
void summaryModes(SortControl* c, const TaskDefinition* task) {
  const bool listed = task->summaryFieldList != nullptr;
  c->modes.summarySwitch = task->summaryOption == 1 ? 1 : 0;
  c->modes.summaryWithoutFields = listed && task->summaryFieldList[0] == nullptr ? 1 : 0;
  c->modes.summaryWithFields = listed && task->summaryFieldList[0] != nullptr ? 1 : 0;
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
  SortPhase1* p = vhs1_new(load.recordBytes, load.keyEntries, variable,
                           variable != 0 ? 0 : longest, longest, form->alignment);
  vhs1_set_current(p);
  const RecordProcessingControl* control = vhrpini_get_control();
  p->selecting = control != nullptr && control->inputSelection != nullptr ? 1 : 0;
  // The released records get the key end of the task's keys, as records cut from files do.
  const RunKeyEnd end = keyEndWithin(longest);
  vhs1_set_key_end(p, end.shortestKeyed, end.keyMinimum, end.fill);
  if (c->fileRun != nullptr) {
    // File outputs: the run that writes them also takes the records beyond the area, padded as
    // the area pads them.
    SortFileRun* f = c->fileRun;
    setKeyEnd(&f->run, f->summary, end);
    p->core = &f->run;
    if (f->run.keyArea != nullptr) vhs1_send_to_core(p);
    return;
  }
  if (c->output.outputKind != kRunOutputCaller) return;
  // Records beyond the area go to the sort core's run: the area's memory is taken from the
  // task's limit, the rest is the run's; the keys are the invocation's.
  const KeyCompareContext* made = vhctx()->keyCompareContext;
  if (made == nullptr) vhinterr("VHSORT", 5);
  // A summary folds the merged records on their way into the return file.
  SummaryControl* summary = vhsum_current_control();
  auto* fold = sortZeroed<SortFileRun>();
  SortRunState* run = &fold->run;
  run->variable = variable;
  run->recordLength = longest;
  run->context = vh_sort_core_context(made->keys->parts, made->keys->partCount, variable, longest,
                                      made->keys->padByte);
  if (variable != 0) run->context->lengthAdjustment = 2;
  const int toCore = releasedKeyArea(run, made->keys);
  // The fetch reads each record's group number in its key area.
  RecordSelection* fetched = vh_fetch_selection();
  if (const KeyGroupCompare* groups = run->context->keys->groups;
      groups != nullptr && toCore != 0 && fetched != nullptr) {
    vh_output_selection_read_groups(fetched, groups->numberOffset);
  }
  const int64_t limit = c->plan.memory;
  c->plan.memory = limit > 0 ? std::max<int64_t>(limit - load.recordBytes - 8LL * load.keyEntries,
                                                 int64_t{1} << 20)
                             : 0;
  c->plan.phase1Layout = RsaLayout{};
  run->plan = &c->plan;
  run->sortwork = &c->sortwork;
  run->recordInfo = &c->recordInfo;
  run->modes = &c->modes;
  setKeyEnd(run, summary, end);
  p->core = run;
  if (summary != nullptr) {
    fold->summary = summary;
    c->callerFold = fold;
    if (run->keyArea != nullptr) {
      vhsum_set_key_area(summary, run->keyArea, kSequenceBytes + run->keyArea->length);
      vhsum_set_key_section(summary, run->keyVariableWithin, run->keyVariableMost);
    }
  }
  if (toCore != 0 || summary != nullptr) vhs1_send_to_core(p);
}

// Writes merged records into the unnamed file of the caller's return, each as the batch reads
// it: a variable record behind its 2-byte length, a fixed one as it is.
struct SpillWriter {
  int fd;
  unsigned char* buffer;
  int64_t capacity;
  int64_t used;
  int64_t size;
  // After the task's groups that reformat: the fetched target's plan and format, which lay each
  // record out by the group that took it (the file then holds variable records); none otherwise.
  // A fetched target with a separator of its own has its format without a plan: its records are
  // re-separated from the records' separator.
  OutputReformatPlan* plan;
  VariableOutputFormat* format;
  RecordInstance* record;
  const FieldSeparatorDescription* separator;
  // Inputs whose delimiters differ: each input's description, by the number the record carries
  // (the separator above then cuts nothing); else none.
  SourceGeometry geometry;
  SortFileRun* folded;  // the run whose summary folds the records first, or none
  // A caller that asks for each record's input number (a join side of several inputs): where
  // the run placed it in the record's key area, counted from the data (a 4-byte number), and
  // written as 2 bytes in front of the record; INT32_MIN when records go without it.
  int32_t sourceAt;
};

// The description the record being written is cut by: its own input's, where the inputs'
// delimiters differ (its number is in the record instance), else the records' common one.
const FieldSeparatorDescription* spillCut(const SpillWriter* w) {
  if (w->geometry.sources == nullptr) return w->separator;
  return vh_source_separator(w->geometry, w->record->inputIndex);
}

const KeyAddress* foldSummary(SortFileRun* f, const KeyAddress* records, int32_t* count,
                              const SortRunState* run);

constexpr int kMsgWorkFileAccess = 369;  // unable to access work file "%.*s"
constexpr int64_t kSpillBuffer = 1 << 20;
// Records a part of the kept loads' merge holds: a join's side takes sets of this size.
constexpr int32_t kKeptBatch = 4096;

void spillFlush(SpillWriter* w) {
  int64_t done = 0;
  while (done < w->used) {
    int64_t written = 0;
    int32_t err = 0;
    // Positions count from 1.
    if (vh_write_chunk(w->fd, w->buffer + done, w->used - done,
                       static_cast<double>(w->size + done + 1), &written, &err) != 42 ||
        written <= 0) {
      vhperr_raise(kMsgWorkFileAccess, 1024, 1, kInsertText, "return", 6);
    }
    done += written;
  }
  w->size += w->used;
  w->used = 0;
}

// The record re-separated with the fetched target's separator at out: its length, or minus the
// room it needs when it does not fit in room bytes.
int64_t reseparated(const SpillWriter* w, const char* data, int32_t n, char* out, int64_t room) {
  const FieldSeparatorDescription* target = w->format->fieldSeparator;
  const FieldSeparatorDescription* cut = spillCut(w);
  const int64_t needed = vh_reseparated_length(data, n, cut, target->bytes, target->length);
  if (needed > room) return -needed;
  return vh_reseparate_copy(data, n, cut, target->bytes, target->length, out, room);
}

// Writes a record laid out by the plan's entry (or re-separated) behind its 2-byte length, cut
// to the target's longest record.
void spillLaidOut(SpillWriter* w, int32_t entry, const unsigned char* data, int32_t n) {
  const int64_t longest = w->format->maximumLength;
  for (int pass = 0; pass < 2; ++pass) {
    const int64_t room = w->capacity - w->used - 2;
    unsigned char* out = w->buffer + w->used + 2;
    const VariableOutputFormat* f = w->format;
    const int64_t built =
        w->plan == nullptr
            ? reseparated(w, reinterpret_cast<const char*>(data), n, reinterpret_cast<char*>(out),
                          room)
            : vhrfmr_build_record(w->plan, entry, w->record, nullptr, f->evaluationList,
                                  f->evaluationMode, reinterpret_cast<const char*>(data), n,
                                  reinterpret_cast<char*>(out), room, spillCut(w),
                                  f->fieldSeparator);
    if (built >= 0) {
      const int64_t kept = std::min<int64_t>(built, std::min<int64_t>(longest, 65535));
      w->buffer[w->used] = static_cast<unsigned char>(kept >> 8);
      w->buffer[w->used + 1] = static_cast<unsigned char>(kept);
      w->used += 2 + kept;
      ++w->record->recordsWrittenTarget;
      return;
    }
    spillFlush(w);
  }
  vhinterr("VHSORT", 9);  // a record longer than the spill buffer
}

void spillRecords(void* context, const KeyAddress* records, int32_t count,
                  const SortRunState* run) {
  auto* w = static_cast<SpillWriter*>(context);
  const int32_t header = run->variable != 0 ? 2 : 0;
  RecordSelection* selection = vh_fetch_selection();  // the fetched target's own groups
  if (w->folded != nullptr) records = foldSummary(w->folded, records, &count, run);
  const int32_t sourceAt = w->sourceAt;
  const int32_t prefix = sourceAt != INT32_MIN ? 2 : 0;
  for (int32_t i = 0; i < count; ++i) {
    const unsigned char* data = records[i];
    const int32_t n = vh_stored_length(run, data);
    if (w->format != nullptr) {
      const int32_t entry = vh_fetch_entry(selection, data, n);
      if (entry < 0) continue;
      // The record's fields are found by the delimiters of its own input, whose number the run
      // placed in its key area.
      if (selection != nullptr && selection->sourcesForFields != 0) {
        w->record->inputIndex = vh_output_selection_source(
            selection, reinterpret_cast<const char*>(data), nullptr, 0);
      }
      spillLaidOut(w, entry, data, n);
      continue;
    }
    if (vh_fetch_takes(selection, data, n) == 0) continue;
    if (w->used + prefix + header + n > w->capacity) spillFlush(w);
    if (prefix != 0) {
      int32_t source = 0;
      std::memcpy(&source, data + sourceAt, sizeof source);
      const auto number = static_cast<uint16_t>(source);
      std::memcpy(w->buffer + w->used, &number, sizeof number);
      w->used += prefix;
    }
    std::memcpy(w->buffer + w->used, data - header, static_cast<size_t>(header + n));
    w->used += header + n;
  }
}

// Reads the next records of the unnamed file into the batch: the unread part of the buffer
// first, then as much of the file as fits; only whole records enter the batch.
void spillRefill(SortReturnState* r) {
  const int64_t keep = r->spillHeld - r->spillParsed;
  std::memmove(r->spillBuffer, r->spillBuffer + r->spillParsed, static_cast<size_t>(keep));
  r->spillHeld = keep;
  while (r->spillHeld < r->spillCapacity && r->spillRead < r->spillSize) {
    int64_t got = 0;
    int32_t status = 0;
    int32_t err = 0;
    const int64_t want = std::min(r->spillCapacity - r->spillHeld, r->spillSize - r->spillRead);
    if (vh_read_fd(r->spillFd, r->spillBuffer + r->spillHeld, want,
                   static_cast<double>(r->spillRead + 1), &got, &status, &err) == 0 || got <= 0) {
      vhperr_raise(kMsgWorkFileAccess, 1024, 1, kInsertText, "return", 6);
    }
    r->spillHeld += got;
    r->spillRead += got;
  }
  // A record's input number, when the file carries it, lies before its length.
  const int32_t prefix = r->sourced != 0 ? 2 : 0;
  const int32_t header = (r->variable != 0 ? 2 : 0) + prefix;
  int64_t at = 0;
  int32_t n = 0;
  while (n < r->batchCapacity && at + header <= r->spillHeld) {
    const unsigned char* p = r->spillBuffer + at;
    const int64_t length =
        r->variable != 0 ? (p[prefix] << 8 | p[prefix + 1]) : r->recordLength;
    if (at + header + length > r->spillHeld) break;
    r->batch[n++] = const_cast<unsigned char*>(p) + header;
    at += header + length;
  }
  r->spillParsed = at;
  r->top = n;
  r->next = 0;
  r->exhausted = r->spillRead >= r->spillSize && at == r->spillHeld ? 1 : 0;
}

// The next part of the kept loads' merge into the batch, the fetched target's selection applied;
// the merge goes once it has given its last record.
void keptRefill(SortReturnState* r) {
  const int32_t n = vh_kept_loads_next(r->keptMerge, r->batch, r->keptCapacity);
  r->top = vh_fetch_select(vh_fetch_selection(), r->batch, n, r->variable, r->recordLength);
  r->next = 0;
  if (n < r->keptCapacity) {
    vh_kept_loads_close(r->keptMerge);
    r->keptMerge = nullptr;
    r->exhausted = 1;
  }
}

// Mode 2 over the kept loads' merge: the batch's records not handed out yet and every record the
// merge has still to give become one batch (its table fits the run's memory, as the merge was
// only taken so); the merge goes.
void keptRest(SortReturnState* r) {
  const int32_t left = r->top - r->next;
  const int64_t rest = vh_kept_loads_left(r->keptMerge);
  auto* table = static_cast<KeyAddress*>(
      vhgtmef(static_cast<int64_t>(sizeof(KeyAddress)) * std::max<int64_t>(left + rest, 1)));
  std::memcpy(table, r->batch + r->next, sizeof(KeyAddress) * static_cast<size_t>(left));
  const int32_t n = vh_kept_loads_next(r->keptMerge, table + left, static_cast<int32_t>(rest));
  const int32_t kept =
      vh_fetch_select(vh_fetch_selection(), table + left, n, r->variable, r->recordLength);
  vh_kept_loads_close(r->keptMerge);
  r->keptMerge = nullptr;
  vhfrmef(reinterpret_cast<void**>(&r->batch));
  r->batch = table;
  r->next = 0;
  r->top = left + kept;
  r->exhausted = 1;
}

// Refills a used-up batch from the kept loads' merge or the unnamed file while either has
// records left.
void refillBatch(SortReturnState* r) {
  while (r->next >= r->top && r->exhausted == 0) {
    if (r->keptMerge != nullptr) {
      keptRefill(r);
    } else if (r->spillFd >= 0) {
      spillRefill(r);
    } else {
      break;
    }
  }
}

// The record-level information of the target the caller fetches from when it lays records out
// by a reformat (its own, or the task's groups' that reformat); none otherwise. level: the
// target's, or none for the task's only target.
RecLevelProcInfo* fetchLayoutLevel(RecLevelProcInfo* level = nullptr) {
  const RecordProcessingControl* control = vhrpini_get_control();
  if (level == nullptr && control != nullptr) {
    level = control->fetchLevel != nullptr ? control->fetchLevel
            : control->outputCount == 1    ? control->outputLevelInfo[0]
                                           : nullptr;
  }
  if (level == nullptr || control == nullptr) return nullptr;
  return vhrfmr1_lays_out(control->processingInfo, level) != 0 ? level : nullptr;
}

// A writer of the unnamed file of the caller's return, laying records out by the fetched
// target's reformat where it has one (level: as fetchLayoutLevel takes it).
SpillWriter* newSpill(RecLevelProcInfo* level = nullptr) {
  auto* w = sortZeroed<SpillWriter>();
  w->sourceAt = INT32_MIN;
  w->fd = vh_output_set_unnamed_file();
  w->capacity = kSpillBuffer;
  w->buffer = static_cast<unsigned char*>(vhgtmef(w->capacity));
  if (RecLevelProcInfo* laidOut = fetchLayoutLevel(level)) {
    w->format = static_cast<VariableOutputFormat*>(laidOut->format);
    w->plan = w->format->reformatPlan;
    w->separator = vhrpini_get_control()->processingInfo->fieldSeparator;
    vh_source_geometry(vhrpini_get_control()->processingInfo, &w->geometry);
    w->record = sortZeroed<RecordInstance>();
    recordinstance_init(w->record);
  }
  return w;
}

// Hands the written file to the caller: its records are read back buffer by buffer.
void spillReturnState(SortControl* c, const SortRunState* run, const SpillWriter& w);

// Return set-up of a sort beyond one load: the strings are merged into the unnamed file, which
// is handed out buffer by buffer; the sortwork files go at once. With folded (a run with a
// summary) the merged records are summarised on their way into the file.
void spillReturnSetup(SortControl* c, SortRunState* run, SortFileRun* folded = nullptr) {
  SpillWriter& w = *newSpill();
  w.folded = folded;
  // Records handed out as they are keep the input number their key area holds, for a caller
  // that asks for it.
  const RecordProcessingControl* control = vhrpini_get_control();
  if (control != nullptr && control->sourcesNumbered != 0 && w.format == nullptr &&
      run->keyArea != nullptr && run->keyArea->sourceNumbered != 0) {
    w.sourceAt = run->keyArea->numberOffset + kKeyAreaSourceWithin;
  }
  run->sink = spillRecords;
  run->sinkContext = &w;
  {
    struct Closer {
      SortRunState* run;
      int fd;
      bool done;
      ~Closer() {
        vh_sort_core_end(run);
        if (!done) close(fd);
      }
    } closer{run, w.fd, false};
    vh_merge_sorted_strings(run);
    if (folded != nullptr) {
      // The last group of the summary goes out.
      vhsum_request_flush(folded->summary);
      spillRecords(&w, nullptr, 0, run);
    }
    spillFlush(&w);
    closer.done = true;
  }
  spillReturnState(c, run, w);
}

void spillReturnState(SortControl* c, const SortRunState* run, const SpillWriter& w) {
  auto* r = sortZeroed<SortReturnState>();
  r->sourced = w.sourceAt != INT32_MIN ? 1 : 0;
  r->variable = run->variable != 0 || w.format != nullptr ? 1 : 0;
  r->recordLength = r->variable != 0 ? 0 : run->recordLength;
  r->spillFd = w.fd;
  r->spillSize = w.size;
  r->spillBuffer = w.buffer;
  r->spillCapacity = w.capacity;
  r->batchCapacity = static_cast<int32_t>(w.capacity / std::max(r->variable != 0 ? 2 : r->recordLength, 1));
  r->batch = static_cast<KeyAddress*>(vhgtmef(static_cast<int64_t>(sizeof(KeyAddress)) * r->batchCapacity));
  c->returnState = r;
  spillRefill(r);
}

// Return set-up of a sort of files whose parallel phase 1 kept every sorted load in memory: the
// caller takes the records where the loads hold them, in the run's order (the phase's output
// record set), with no merge into the unnamed file. Only records handed out as they are stored
// take this road: none laid out or re-separated for the fetched target, summarised, folded by
// an equal-key routine, numbered by their inputs or passed on by a stage. False when the run
// does not qualify; the unnamed file's road is then taken.
bool outputSetReturnSetup(SortControl* c, SortFileRun* f) {
  SortRunState* run = &f->run;
  const RunModes* modes = run->modes;
  if (modes == nullptr || modes->readMode != 10 || run->tag != nullptr) return false;
  if (f->summary != nullptr || f->levelSink != nullptr || modes->summarySwitch != 0 ||
      modes->summaryWithoutFields != 0 || modes->callerRoutine != nullptr ||
      modes->mergeSwitch != 0) {
    return false;
  }
  if (vh_get_mpp_type() != 0 || fetchLayoutLevel() != nullptr) return false;
  const RecordProcessingControl* control = vhrpini_get_control();
  if (control != nullptr && control->sourcesNumbered != 0) return false;
  KeyAddress* table = nullptr;
  KeptLoadsMerge* merge = nullptr;
  const int64_t count = vh_kept_loads_open(run, &table, &merge);
  if (count < 0) return false;
  // The inputs, workers and sortwork files go; the loads stay with the invocation's memory.
  vh_sort_core_end(run);
  auto* r = sortZeroed<SortReturnState>();
  r->variable = run->variable;
  r->recordLength = run->variable != 0 ? 0 : run->recordLength;
  r->spillFd = -1;
  r->outputSet = 1;
  c->returnState = r;
  if (merge != nullptr) {
    // Several loads: merged a batch at a time as the caller fetches, so that a caller in another
    // thread (a join's side) walks a batch while the next one is merged.
    r->keptMerge = merge;
    r->keptCapacity = kKeptBatch;
    r->batch = static_cast<KeyAddress*>(
        vhgtmef(static_cast<int64_t>(sizeof(KeyAddress)) * r->keptCapacity));
    keptRefill(r);
    return true;
  }
  r->batch = table;
  r->top = vh_fetch_select(vh_fetch_selection(), table, static_cast<int32_t>(count), r->variable,
                           r->recordLength);
  r->exhausted = 1;
  return true;
}

// Return set-up: the sorted records of phase 1 become the one batch the caller reads; laid out
// by the target's reformat, they are written into the return's unnamed file first.
void returnSetup(SortControl* c, SortPhase1* p) {
  const RecordProcedureState* form = c->recordInfo.recordProcedure;
  if (fetchLayoutLevel() != nullptr) {
    SortRunState run{};
    run.variable = p->variable;
    run.recordLength = form != nullptr ? form->recordLength : p->maximumLength;
    SpillWriter* w = newSpill();
    {
      // A failed write leaves the unnamed file closed.
      struct Closer {
        int fd;
        bool done;
        ~Closer() {
          if (!done) close(fd);
        }
      } closer{w->fd, false};
      for (int64_t at = 0; at < p->sortedCount; at += 65536) {
        const auto n = static_cast<int32_t>(std::min<int64_t>(65536, p->sortedCount - at));
        spillRecords(w, p->sorted + at, n, &run);
      }
      spillFlush(w);
      closer.done = true;
    }
    spillReturnState(c, &run, *w);
    return;
  }
  auto* r = sortZeroed<SortReturnState>();
  r->variable = p->variable;
  r->recordLength = form != nullptr ? form->recordLength : p->maximumLength;
  r->batch = p->sorted;
  r->top = vh_fetch_select(vh_fetch_selection(), p->sorted, static_cast<int32_t>(p->sortedCount),
                           r->variable, r->recordLength);
  r->exhausted = 1;
  r->spillFd = -1;
  c->returnState = r;
}

// Fetches every record of the caller's input routine into phase 1's area.
void vhsort_routine_input(SortControl* c) {
  CallerInputTable* table = nullptr;
  const auto routine = reinterpret_cast<CallerInputRoutine>(
      static_cast<uintptr_t>(c->input.callerInput.callerHandle));
  vhiuial(1, nullptr, 3, routine, &table);
  // Under an input reformat the routine gives records of its source's lengths, reshaped as they
  // are stored: the buffer takes the longer of the two.
  const int32_t longest =
      vhrpini_released_buffer_length(c->recordInfo.recordProcedure->recordLength);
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


namespace {

// The remote-file object of a source on a server; a source whose server or file object could
// not be had (the connection's messages are out) ends the run with 2257.
VarnholtObjectIO* remoteSourceIo(FileSourcePart* part) {
  auto* definition = static_cast<FileDefinition*>(part->engineFile);
  if (definition == nullptr) {
    int32_t isDirectory = 0;
    void* made = nullptr;
    vhfiledef_build(kFileDefForReading, part->name, part->nameLength, part->name,
                    part->nameLength, -1, part->serverConnection, &isDirectory, &made);
    definition = static_cast<FileDefinition*>(made);
    part->engineFile = made;
  }
  if (definition->objectIo == nullptr) {
    const auto* reference = static_cast<const ServerConnectionReference*>(part->serverConnection);
    vhperr_raise(kMsgRemoteSourceOpen, 1024, 2, kInsertText, part->name, part->nameLength,
                 kInsertText, reference->name, static_cast<int>(reference->nameLength));
  }
  return static_cast<VarnholtObjectIO*>(definition->objectIo);
}

// The task's input files, copied: the task goes before the run starts.
FileInputList* fileInputs(const RunInputDescription* input) {
  const int32_t n = input->files.fileCount;
  std::vector<std::string> names;
  names.reserve(static_cast<size_t>(n));
  for (const PerSourceRecord* f = input->files.files; f != nullptr; f = f->next) {
    const FileSourcePart* part = vhinf_get_file(f->entry);
    if (part == nullptr && vhgtityp(f->entry) == 2) {
      names.emplace_back();  // a source the caller feeds: read through its object I/O
      continue;
    }
    if (part == nullptr || part->name == nullptr || part->nameLength <= 0)
      vh_raise_not_built("not built: sources that are no named file");
    names.emplace_back(part->name, static_cast<size_t>(part->nameLength));
  }
  std::vector<const char*> pointers;
  for (const std::string& name : names) pointers.push_back(name.c_str());
  FileInputList* list =
      vh_new_file_input_list(pointers.data(), static_cast<int32_t>(pointers.size()));
  // A record's source is its input's place in the task's list (a join side's task lists a part
  // of the join's inputs, numbered from the first).
  const PerSourceRecord* first = input->files.files;
  const int32_t firstNumber =
      first != nullptr && first->entry != nullptr ? first->entry->number : 0;
  int32_t i = 0;
  for (const PerSourceRecord* f = input->files.files; f != nullptr; f = f->next, ++i) {
    list->entries[i].sourceNumber = static_cast<uint16_t>(f->entry->number - firstNumber);
    FileSourcePart* part = vhinf_get_file(f->entry);
    if (part == nullptr) {
      list->entries[i].objectIo = vhinf_caller_source_io(f->entry, i + 1);
      FileInputEntry& entry = list->entries[i];
      const void* data = nullptr;
      entry.objectSized = vhinf_caller_source_buffer(f->entry, &data, &entry.objectBytes);
      entry.objectData = static_cast<const unsigned char*>(data);
      continue;
    }
    if (VarnholtObjectIO* xml = vhxmlinput_source_io(f->entry)) {
      // An XML document delivers its extracted records.
      list->entries[i].objectIo = xml;
      continue;
    }
    if (part->serverConnection != nullptr) {
      // A file on a server is read through its remote-file object, a compressed one through
      // its decompressor over that object.
      list->entries[i].objectIo = remoteSourceIo(part);
      if (vhcompressedfilehelper_is_compressed(part->compression)) {
        list->entries[i].compression = vhcompressedfilehelper_resolve_source(
            part, static_cast<FileDefinition*>(part->engineFile));
      }
      continue;
    }
    if (vhcompressedfilehelper_is_compressed(part->compression)) {
      list->entries[i].compression = vhcompressedfilehelper_resolve_source(
          part, static_cast<FileDefinition*>(part->engineFile));
    }
    // A pipe whose start was looked at before the run (its header, its compression) is read on
    // from there, the bytes looked at first.
    vh_file_input_take_peeked_pipe(&list->entries[i], part);
    list->entries[i].bomSkip = vhfileencodingspec_source_bom_skip(f->entry);
  }
  return list;
}

// Opens every file target by its disposition and prepares it for writing. A target that cannot
// be opened ends the run with its own message.
void openOutputs(SortFileRun* f, TaskDefinition* task, const RecordProcessingControl* control) {
  int32_t failed = 0;
  for (OutputEntry* e = task->outputList.head; e != nullptr; e = e->next) {
    if (vhgtotyp(e) == 1 && vhopf_open(e, task) != 1) ++failed;
  }
  // The run ends as a failure (77), not as a completion with warnings.
  if (failed != 0) vhperr_raise(77, 1024, 0);
  OutputDescription description{};
  vhofial(&task->outputList, &description);
  f->outputCount = control->outputCount;
  f->outputs = description.controls;
  f->levels = control->outputLevelInfo;
  f->procedures = reinterpret_cast<OutputRecordProcedure*>(control->outputProcedures);
  f->records = static_cast<RecordInstance*>(
      vhgtmef(static_cast<int64_t>(sizeof(RecordInstance)) * (f->outputCount > 0 ? f->outputCount : 1)));
  std::memset(f->records, 0, sizeof(RecordInstance) * static_cast<size_t>(f->outputCount > 0 ? f->outputCount : 1));
  for (int32_t i = 0; i < f->outputCount; ++i) {
    OutputFileControl* out = f->outputs[i];
    if (out == nullptr) {
      // The target the caller fetches from: its records wait in the return's unnamed file. The
      // last stage of a multi-process run fills it as a run of one process does; a stage that
      // hands its records to the next stage leaves it empty, as it leaves its files.
      if (f->fetch == nullptr) f->fetch = newSpill(f->levels[i]);
      continue;
    }
    out->levelInfo = f->levels[i];
    f->records[i].targetIndex = i;
    vhofxsi(out);
  }
  // The merged records are written behind: one buffer is written while the merge fills the
  // other (no more writers than the processors beside this thread).
  vhofwb_start_outputs(f->outputs, f->outputCount);
}

// Ends the outputs' writers without checking the write in flight: a failed run, before its
// files close.
void endWriters(SortFileRun* f) { vhofwb_end_outputs(f->outputs, f->outputCount); }

// Room for count record addresses in the merged block's table. Blocks keep one size through a
// run: this happens once or twice.
void growStored(SortFileRun* f, int32_t count) {
  int32_t capacity = f->storedCapacity > 0 ? f->storedCapacity : 1024;
  while (capacity < count) capacity *= 2;
  if (f->stored != nullptr) vhfrmef(reinterpret_cast<void**>(&f->stored));
  f->stored = static_cast<char**>(vhgtmef(static_cast<int64_t>(sizeof(char*)) * capacity));
  f->storedCapacity = capacity;
}

void writeStoredRecords(SortFileRun* f, const KeyAddress* records, int32_t count,
                        const SortRunState* run);

// The lines of a merged block left in their files' mappings, each laid out behind its 2-byte
// length as the writers read a variable record; lines the merge has gathered so already are
// taken where they lie. f->stored[i] is the form of records[i].
void layOutMappedLines(SortFileRun* f, const KeyAddress* records, int32_t count,
                       const SortRunState* run) {
  if (count > f->lineLengthsCapacity) {
    if (f->lineLengths != nullptr) vhfrmef(reinterpret_cast<void**>(&f->lineLengths));
    f->lineLengthsCapacity = std::max(count, f->storedCapacity);
    f->lineLengths = static_cast<int32_t*>(
        vhgtmef(static_cast<int64_t>(sizeof(int32_t)) * f->lineLengthsCapacity));
  }
  int64_t bytes = 0;
  for (int32_t i = 0; i < count; ++i) {
    const bool mapped = vh_in_mapped_input(run, records[i]);
    f->lineLengths[i] = mapped ? vh_mapped_line_length(run, records[i]) : -1;
    if (mapped) bytes += 2 + f->lineLengths[i];
  }
  if (bytes > f->linesCapacity) {
    if (f->lines != nullptr) vhfrmef(reinterpret_cast<void**>(&f->lines));
    f->linesCapacity = std::max<int64_t>(bytes, 2 * f->linesCapacity);
    f->lines = static_cast<unsigned char*>(vhgtmef(f->linesCapacity));
  }
  unsigned char* at = f->lines;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t n = f->lineLengths[i];
    if (n < 0) {
      f->stored[i] = reinterpret_cast<char*>(records[i]) - 2;
      continue;
    }
    at[0] = static_cast<unsigned char>(n >> 8);
    at[1] = static_cast<unsigned char>(n);
    std::memcpy(at + 2, records[i], static_cast<size_t>(n));
    f->stored[i] = reinterpret_cast<char*>(at);
    at += 2 + n;
  }
}

// The merge's sink: each block of sorted records goes through every output's record procedure
// into its buffer, whose whole blocks are written as it fills.
// Folds a merged block by the run's summary: equal keys fold into one record; the group still
// open waits for the next block. Answers the block's records after the fold (*count of them).
const KeyAddress* foldSummary(SortFileRun* f, const KeyAddress* records, int32_t* count,
                              const SortRunState* run) {
  if (*count + 1 > f->summarisedCapacity) {
    int32_t capacity = f->summarisedCapacity > 0 ? f->summarisedCapacity : 1024;
    while (capacity < *count + 1) capacity *= 2;
    if (f->summarised != nullptr) vhfrmef(reinterpret_cast<void**>(&f->summarised));
    f->summarised = static_cast<KeyAddress*>(
        vhgtmef(static_cast<int64_t>(sizeof(KeyAddress)) * capacity));
    f->summarisedCapacity = capacity;
  }
  int32_t pending = 0;
  vhsum_summarize_batch(f->summary, run->context, const_cast<KeyAddress*>(records), count,
                        f->summarised, &pending);
  return f->summarised;
}

void writeToOutputs(void* context, const KeyAddress* records, int32_t count,
                    const SortRunState* run) {
  auto* f = static_cast<SortFileRun*>(context);
  if (f->summary != nullptr && (f->levelSink == nullptr || f->levelSink->foldsFinest == 0)) {
    records = foldSummary(f, records, &count, run);
  }
  if (f->levelSink != nullptr) {
    // An aggregation pass: the folded records of its finest level go to its level output, which
    // writes them and the coarser levels through vhsort_write_records.
    f->levelSink->records(f->levelSink->owner, f, const_cast<KeyAddress*>(records), count);
    return;
  }
  writeStoredRecords(f, records, count, run);
}

// The output half of the merge's sink: a block of records through every output's record
// procedure into its buffer.
void writeStoredRecords(SortFileRun* f, const KeyAddress* records, int32_t count,
                        const SortRunState* run) {
  if (count > f->storedCapacity) growStored(f, count);
  if (vh_mpp_role_takes_output() != 0) {
    // A sorter of a multi-process run hands its merged records to the MPP outputs.
    const int32_t from = run->variable != 0 ? 2 : 0;
    for (int32_t i = 0; i < count; ++i) f->stored[i] = reinterpret_cast<char*>(records[i]) - from;
    vh_mpp_output_batch(f->stored, count, run->variable, run->recordLength, run->recordLength);
    return;
  }
  if (run->tag != nullptr) {
    // The tag run reads the records back and hands them to the outputs (or their partitioners).
    const TagRunOutputs outputs{f->processing, f->levels, f->procedures, f->records, f->outputs,
                                f->outputCount};
    vh_tag_run_write(run->tag, records, count, &outputs);
    return;
  }
  // The writers read a variable record from its 2-byte length.
  const int32_t back = run->variable != 0 ? 2 : 0;
  if (run->mappedLines != 0) {
    layOutMappedLines(f, records, count, run);
  } else {
    for (int32_t i = 0; i < count; ++i) f->stored[i] = reinterpret_cast<char*>(records[i]) - back;
  }
  vh_route_output_batch(vhrpini_get_control(), f->stored, count);
  // The caller's target beside the files takes the records through its own selection.
  if (f->fetch != nullptr) spillRecords(f->fetch, records, count, run);
  for (int32_t o = 0; o < f->outputCount; ++o) {
    OutputFileControl* out = f->outputs[o];
    if (out == nullptr) continue;  // the caller's target
    // The records this output takes (its selection and the output record count).
    char** stored = f->stored;
    int32_t taken = count;
    const int32_t* groups = nullptr;
    vh_output_select(f->levels[o], &stored, &taken, &groups);
    if (out->partitioner != nullptr) {
      // Spread over the target's partition files, key groups by the run's own comparison.
      out->partitioner->setKeySource(
          PartitionKeySource{run->context, run, back, run->variable, run->recordLength});
    }
    const PartitionRecordWriter writer{f->procedures[o], f->processing, f->levels[o],
                                       &f->records[o]};
    vhpartition_write_records(out, writer, stored, groups, taken);
  }
}

// The sink's outputs as the final merge may write them at their places: the single file target
// when the records reach it as they stand (no summary, aggregation level, caller's target,
// multi-process role, tag run, selection, limit or reformat) and nothing of it is written yet.
FileOutputs plainOutputs(SortFileRun* f, void** procedure) {
  *procedure = f->outputCount == 1 ? reinterpret_cast<void*>(f->procedures[0]) : nullptr;
  FileOutputs outputs{};
  outputs.processing = f->processing;
  outputs.count = f->outputCount;
  outputs.controls = f->outputs;
  outputs.levels = f->levels;
  outputs.procedures = procedure;
  outputs.records = f->records;
  outputs.variable = f->run.variable;
  outputs.recordLength = f->run.recordLength;
  return outputs;
}

int32_t placedTargets(void* context, int* fds, int32_t room) {
  auto* f = static_cast<SortFileRun*>(context);
  if (room < 1 || f->outputCount != 1 || f->summary != nullptr || f->levelSink != nullptr ||
      f->fetch != nullptr || f->run.tag != nullptr || f->run.keyArea != nullptr ||
      vh_mpp_role_takes_output() != 0 || vh_records_pass_idle(vhrpini_get_control()) == 0)
    return 0;
  void* procedure = nullptr;
  const FileOutputs outputs = plainOutputs(f, &procedure);
  // Lines left in their mappings reach the target as they stand, each with the terminator.
  const int plain = f->run.mappedLines != 0
                        ? vh_plain_line_target(&outputs, f->run.mappedTerminator,
                                               f->run.mappedShortest, f->run.mappedLongest)
                        : vh_plain_fixed_target(&outputs, f->run.recordLength);
  if (plain == 0) return 0;
  fds[0] = f->outputs[0]->engineFile->descriptor;
  return 1;
}

void placedWritten(void* context, int64_t records) {
  auto* f = static_cast<SortFileRun*>(context);
  void* procedure = nullptr;
  FileOutputs outputs = plainOutputs(f, &procedure);
  vh_plain_target_written(&outputs, records, f->run.recordLength);
}

void placedLinesWritten(void* context, int64_t lines, int64_t bytes) {
  auto* f = static_cast<SortFileRun*>(context);
  void* procedure = nullptr;
  FileOutputs outputs = plainOutputs(f, &procedure);
  vh_plain_lines_written(&outputs, lines, bytes, f->run.mappedLongest);
}

void placedFailed(void* context, int32_t target, int error) {
  auto* f = static_cast<SortFileRun*>(context);
  vh_raise_output_write_error(f->outputs[target], error);
}

// The outputs' buffers live through both phases: a task's memory limit covers them, so the
// phases plan with what they leave (at least half the limit).
void reserveOutputBuffers(SortControl* c, const SortFileRun* f) {
  if (c->plan.memory <= 0) return;
  int64_t reserved = 0;
  for (int32_t i = 0; i < f->outputCount; ++i) {
    // An output written behind has a second buffer of the same size.
    const OutputFileControl* out = f->outputs[i];
    if (out != nullptr) reserved += out->buffer.capacity * (out->behind != nullptr ? 2 : 1);
  }
  c->plan.reservedAmount = std::min(reserved, c->plan.memory / 2);
  c->plan.memory -= c->plan.reservedAmount;
}

// Values copied into the key need the run's key area, which a sort of files builds, into files
// or fetched by the caller (locateKeysBeforeRecords); a tag sort is never chosen for them: its
// set-up refuses every key item placed before the record's data (where the copies lie) and
// record groups that sort or reformat their own way (vh_tag_sort_possible), and the keys it
// runs with are built again from the same task.
void requireNoKeyCopies(const KeyDescList* keys) {
  if (keys != nullptr && keys->copyCount > 0) vhinterr("VHSORT", 11);
  if (keys != nullptr && keys->groups != nullptr) vhinterr("VHSORT", 12);
}

// 1 when a key copied into the key may be read from bytes a total rewrites: a key over a summed
// field's bytes, computed from them, or over a field without a fixed place (whose bytes are not
// known apart from them); so too when the task's keys cannot be looked at, and for a delimited
// key over a summed field, which its stage keeps as read but the next would find holding totals.
bool copiesReadTotals(const TaskDefinition* task, const KeyDescList* keys) {
  if (vh_keys_keep_read_values(keys) != 0) return true;
  if (keys->copyCount == 0) return false;
  if (task == nullptr || task->keys == nullptr) return true;
  for (const KeyDefinition* key = task->keys; key != nullptr; key = key->next) {
    const void* field = key->resolvedField;
    if (field == nullptr && key->field != nullptr) {
      field = key->fieldReferenceKind == 1 ? key->field
                                           : fieldresolution_find_field(key->field, task);
    }
    if (field == nullptr ||
        vh_value_reads_summed_bytes(task, static_cast<const FieldDefinition*>(field)) != 0)
      return true;
  }
  return false;
}

// A stage of a multi-process run that hands its records on writes them without their key
// areas, and the next stage copies each key again and numbers each record's group again from
// the record it reads. Records whose summed fields hold their groups' totals give the first
// stage's copies only for keys whose bytes no total rewrites, and the first stage's groups only
// where no group's condition or keys read a summed field's value. A stage whose keys or groups
// may read them hands its records on in key order as it read them, unfolded: the stage that
// writes the task's targets (or a run of one process) folds them as it folds its own input.
// A summary without summed fields rewrites nothing and folds in every stage.
void handOnUnfoldedWhereTotalsMove(const TaskDefinition* task, const KeyDescList* keys,
                                   const RecordProcessingControl* control) {
  if (vh_mpp_role_takes_output() == 0 || vhsum_current_control() == nullptr) return;
  if (task == nullptr || task->summarizedFields == nullptr) return;
  if (keys->groups == nullptr && !copiesReadTotals(task, keys)) return;
  static_cast<RecordProcessingDescriptor*>(control->processingInfo->format)->noSummary = 1;
}

// The length the plan expects of a variable record: for lines, the average of those in the
// first 64 KiB of the first input; else the record-processing control's expected length.
int32_t expectedLength(const RecordProcessingControl* control, const FileInputList* inputs) {
  const int32_t fallback = control->settings->bufferRecordLength;
  if (inputs->count == 0 || control->inputs[0]->code != kLevelInputStream) return fallback;
  const FileInputEntry& first = inputs->entries[0];
  // A compressed input's raw bytes say nothing about its lines.
  if (first.compression != 0) return fallback;
  constexpr int64_t kSample = 65536;
  const auto average = [fallback](const char* sample, int64_t got) {
    const int64_t lines = std::count(sample, sample + std::max<int64_t>(got, 0), '\n');
    if (lines == 0) return fallback;
    const int64_t length = got / lines;
    return static_cast<int32_t>(std::clamp<int64_t>(length, 1, fallback > 0 ? fallback : length));
  };
  // A caller's single buffer holds its lines already.
  if (first.objectSized != 0) {
    return average(reinterpret_cast<const char*>(first.objectData),
                   std::min(first.objectBytes, kSample));
  }
  // Only a regular file is looked at: a pipe's bytes would be lost to the read that follows, and
  // opening a named pipe twice waits for a second writer that never comes.
  struct stat status {};
  if (stat(first.name, &status) != 0 || !S_ISREG(status.st_mode)) return fallback;
  const int fd = open(first.name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return fallback;
  auto* sample = static_cast<char*>(vhgtmef(kSample));
  const ssize_t got = pread(fd, sample, kSample, 0);
  close(fd);
  const int32_t length = average(sample, got);
  vhfrmef(reinterpret_cast<void**>(&sample));
  return length;
}

// Keys over delimited fields are located once per record, into the key area before it
// (engine/sort/vhkeyarea.h), when every phase the run's records pass builds or carries the area:
// a sort of files into files or an aggregation pass (whose hash table keeps each entry's record
// with its prefix), also as a stage of a multi-process run (a stage hands on the records alone;
// a computed or located value is found again from the record). A stage that folds builds it
// only for keys copied into it (whose bytes no total rewrites), for sources whose delimiters
// differ, where it carries each record's source number to the fold, and, in the last stage, for
// its record groups; one whose keys or groups may read the totals hands its records on unfolded
// (handOnUnfoldedWhereTotalsMove). The input sequence check builds the same area in front of
// the records it keeps, and compares them by the run's parts over it. A summary whose averages
// phase 1 folds has their counts and sums carried in the area (vhsum_carried_bytes), outside a
// stage.
// Values the key set-up copies into the key are compared over their copies in that area: a run
// that cannot build it stops.
void locateKeysBeforeRecords(const SortControl* c, const TaskDefinition* task,
                             const RecordProcessingControl* control, SortRunState* run,
                             SummaryControl* summary) {
  const bool stage = vh_get_mpp_type() != 0;
  if (stage && summary != nullptr && control->sourcesDelimitedApart == 0 &&
      run->context->keys->copyCount == 0 && vh_keys_keep_read_values(run->context->keys) == 0 &&
      (vh_mpp_role_takes_output() != 0 || run->context->keys->groups == nullptr)) {
    return;
  }
  // A stage that hands its records on writes them without their areas; the next stage reads
  // them through the task's groups again, which number each record as the first stage did, and
  // the last stage writes each to its group's targets by the number it finds so.
  // Every stage reads its task's inputs as they declare themselves, so the number of the input
  // a record came from is its source's number there as in a run of one process: records of
  // sources whose delimiters differ carry it in the area, and keys, summaries and the last
  // stage's targets find each record's fields by its own source's delimiters. Targets whose
  // conditions test a record's source read it in the area; in a stage only these records carry
  // it.
  const int32_t sources = !stage || control->sourcesDelimitedApart != 0
                              ? vhrpini_targets_test_source(control)
                              : 0;
  // Averages that phase 1 folds travel to the merge in the area, which a stage does not hand on;
  // an aggregation path's averages fold at the merge, as they always have.
  const int32_t carried = stage || c->levelSink != nullptr ? 0 : vhsum_carried_bytes(summary);
  KeyAreaPlan* plan = vh_plan_key_area(run->context, run->variable, sources, carried);
  if (plan == nullptr) return;
  run->keyArea = plan;
  run->keyAreaLength = plan->length;
  vh_key_area_variable_set_up(plan, run->variable, run->recordLength, &run->keyVariableWithin,
                              &run->keyVariableLongest, &run->keyVariableMost);
  if (summary != nullptr) {
    vhsum_set_key_area(summary, plan, kSequenceBytes + plan->length);
    vhsum_set_key_section(summary, run->keyVariableWithin, run->keyVariableMost);
  }
  const SelectionBlock* selection = control->inputSelection;
  auto* groups =
      selection != nullptr ? static_cast<RecordSelection*>(selection->condition) : nullptr;
  if (groups != nullptr && groups->sequence != nullptr)
    vh_input_sequence_check_use_key_area(groups->sequence, plan, run->context);
}

// The writers, and the fetch of a target the caller fetches from, read a record's group number
// in its key area (handed from its 2-byte length), the writers also its source number.
void readGroupsInKeyArea(SortFileRun* f, const RecordProcessingControl* control) {
  if (const KeyAreaPlan* area = f->run.keyArea; area != nullptr && area->sourceNumbered != 0) {
    // Likewise the number of the source it came from, beside its group number.
    const int32_t at =
        (f->run.variable != 0 ? 2 : 0) + area->numberOffset + kKeyAreaSourceWithin;
    for (int32_t o = 0; o < f->outputCount; ++o) {
      if (auto* s = static_cast<RecordSelection*>(f->levels[o]->recordSelection)) {
        vh_output_selection_read_sources(s, at);
      }
    }
    // The fetch reads it from the record's data.
    if (RecordSelection* fetched = control->fetchSelection) {
      vh_output_selection_read_sources(fetched, area->numberOffset + kKeyAreaSourceWithin);
    }
  }
  const KeyGroupCompare* groups = f->run.context->keys->groups;
  if (groups == nullptr || f->run.keyArea == nullptr) return;
  const int32_t at = (f->run.variable != 0 ? 2 : 0) + groups->numberOffset;
  for (int32_t o = 0; o < f->outputCount; ++o) {
    if (auto* s = static_cast<RecordSelection*>(f->levels[o]->recordSelection)) {
      vh_output_selection_read_groups(s, at);
    }
  }
  // The fetch reads it from the record's data.
  if (RecordSelection* fetched = control->fetchSelection) {
    vh_output_selection_read_groups(fetched, groups->numberOffset);
  }
}

// A target's values that the key area holds already are read there instead of being evaluated
// again for the target: only where every record reaches the target's writer with its area in
// front and the bytes it was stored with (not a stage, a summary, an aggregation, a tag run, an
// input reformat, group keys or the caller's target). A partitioned target's partitions write
// the stored records the run hands on, in the same call, through the target's own reformat.
void readKeyCopies(const SortControl* c, SortFileRun* f, const RecordProcessingControl* control) {
  const KeyAreaPlan* area = f->run.keyArea;
  if (area == nullptr || area->copyCount == 0 || vh_get_mpp_type() != 0 ||
      f->summary != nullptr || c->levelSink != nullptr || c->modes.summarySwitch != 0 ||
      f->run.tag != nullptr || control->inputReformats != nullptr ||
      f->run.context->keys->groups != nullptr) {
    return;
  }
  const int32_t areaAt = -(f->run.variable != 0 ? 2 : 0) - area->length;
  for (int32_t o = 0; o < f->outputCount; ++o) {
    if (f->outputs[o] == nullptr) continue;
    vhrfm_read_key_copies(vh_reformat_plan_of(f->levels[o]), area, areaAt);
  }
}

// Sets the sort core's run up from the sort's blocks and the task (which goes after this).
SortFileRun* prepareFileRun(SortControl* c, TaskDefinition* task, int64_t limit,
                            bool fileOutputs) {
  auto* f = sortZeroed<SortFileRun>();
  const RecordProcessingControl* control = vhrpini_get_control();
  const RecordProcedureState* form = c->recordInfo.recordProcedure;
  const KeyCompareContext* made = vhctx()->keyCompareContext;
  if (control == nullptr || form == nullptr || made == nullptr) vhinterr("VHSORT", 4);
  SortRunState& run = f->run;
  run.variable = form->layoutKind == 1 ? 1 : 0;
  run.recordLength = form->recordLength;
  const KeyDescList* keys = made->keys;
  run.context = vh_sort_core_context(keys->parts, keys->partCount, run.variable, run.recordLength,
                                     keys->padByte);
  run.context->keys->copies = keys->copies;
  run.context->keys->copyCount = keys->copyCount;
  run.context->keys->groups = keys->groups;
  // Parts up to the record's end count the bytes after the 2-byte length.
  if (run.variable != 0) run.context->lengthAdjustment = 2;
  f->source.kind = kSourceLengthArray;
  f->source.block = &f->block;
  if (control->inputSelection != nullptr) f->block.selection = *control->inputSelection;
  run.source = &f->source;
  run.inputs = fileInputs(&c->input);
  run.expectedLength = expectedLength(control, run.inputs);
  for (int32_t i = 0; i < run.inputs->count; ++i) {
    FileInputEntry& e = run.inputs->entries[i];
    e.recordLevel = control->inputs[i];
    vhrpini_attach_input_limits(control, i, &e);
    e.record = sortZeroed<RecordInstance>();
    e.record->sourceName = e.name;
    e.record->sourceNameLength = static_cast<int32_t>(std::strlen(e.name));
    e.record->fileNumber = i;
    e.record->joinSide = control->joinSide;
    e.recordPosition = FilePosition{1, 1};
  }
  // The loads are laid out when phase 1 starts, within the task's limit (else the core's own).
  c->plan.memory = limit;
  c->plan.phase1Layout = RsaLayout{};
  run.plan = &c->plan;
  run.sortwork = &c->sortwork;
  run.recordInfo = &c->recordInfo;
  run.modes = &c->modes;
  f->processing = control->processingInfo;
  if (control->tagLayout == nullptr) handOnUnfoldedWhereTotalsMove(task, keys, control);
  f->summary = vhsum_current_control();
  // Phase 1 applies the record builder's key end to the records as they are cut.
  const RunKeyEnd end = keyEndWithin(run.recordLength);
  // A tag sort stores keys and tags; the merge reads the records back for the outputs.
  if (control->tagLayout != nullptr) {
    requireNoKeyCopies(keys);
    vh_tag_run_prepare(&run, control, keys);
    // Its tag records hold every key byte, padded with the key fill byte: only a record too
    // short for a key part that may not be padded is left out.
    run.shortestKeyed = end.shortestKeyed;
  } else {
    setKeyEnd(&run, f->summary, end);
    // Records the caller fetches carry an area only for values copied into the key or built
    // from the delimited fields they span, or for their source numbers when its target's
    // conditions test them.
    if (fileOutputs || keys->copyCount > 0 || keys->groups != nullptr ||
        vh_keys_build_values(keys) != 0 || vhrpini_targets_test_source(control) != 0) {
      locateKeysBeforeRecords(c, task, control, &run, f->summary);
    }
  }
  // Keys over the fields of inputs whose delimiters differ are found as each record is stored,
  // by its input's delimiters; a run without the area could only find them by the first's.
  if (control->sourcesDelimitedApart != 0 && run.keyArea == nullptr &&
      vh_keys_find_fields_per_source(run.context->keys) != 0) {
    vh_raise_not_built(
        "not built: keys over delimited fields of sources whose delimiters differ in records "
        "handed to the calling program");
  }
  if (fileOutputs) {
    openOutputs(f, task, control);
    run.sink = writeToOutputs;
    run.sinkContext = f;
    run.placedTargets = placedTargets;
    run.placedWritten = placedWritten;
    run.placedLinesWritten = placedLinesWritten;
    run.placedFailed = placedFailed;
    reserveOutputBuffers(c, f);
    readKeyCopies(c, f, control);
  }
  readGroupsInKeyArea(f, control);
  return f;
}

// Sets the run of records released by the caller into file outputs up: the sort core's run
// over the invocation's keys for records beyond the release area, and the outputs.
SortFileRun* prepareReleasedRun(SortControl* c, TaskDefinition* task, int64_t limit) {
  const RecordProcedureState* form = c->recordInfo.recordProcedure;
  const KeyCompareContext* made = vhctx()->keyCompareContext;
  if (form == nullptr || made == nullptr) vhinterr("VHSORT", 6);
  auto* f = sortZeroed<SortFileRun>();
  SortRunState& run = f->run;
  run.variable = form->layoutKind == 1 ? 1 : 0;
  run.recordLength = form->recordLength;
  run.context = vh_sort_core_context(made->keys->parts, made->keys->partCount, run.variable,
                                     run.recordLength, made->keys->padByte);
  if (run.variable != 0) run.context->lengthAdjustment = 2;
  releasedKeyArea(&run, made->keys);
  const RsaLayout& load = c->plan.inMemoryLayout;
  c->plan.memory = limit > 0 ? std::max<int64_t>(limit - load.recordBytes - 8LL * load.keyEntries,
                                                 int64_t{1} << 20)
                             : 0;
  c->plan.phase1Layout = RsaLayout{};
  run.plan = &c->plan;
  run.sortwork = &c->sortwork;
  run.recordInfo = &c->recordInfo;
  run.modes = &c->modes;
  const RecordProcessingControl* control =
      vhrpini_caller_outputs(task, run.variable, run.recordLength);
  f->processing = control->processingInfo;
  f->summary = vhsum_current_control();
  if (f->summary != nullptr && run.keyArea != nullptr) {
    vhsum_set_key_area(f->summary, run.keyArea, kSequenceBytes + run.keyArea->length);
    vhsum_set_key_section(f->summary, run.keyVariableWithin, run.keyVariableMost);
  }
  summaryModes(c, task);
  openOutputs(f, task, control);
  run.sink = writeToOutputs;
  run.sinkContext = f;
  readGroupsInKeyArea(f, control);
  return f;
}

// Writes what the outputs still hold and closes them, and removes the sortwork files.
void closeFileRun(SortFileRun* f, bool flush) {
  if (f->closed != 0) return;
  f->closed = 1;
  const bool ownSummary =
      f->summary != nullptr && (f->levelSink == nullptr || f->levelSink->foldsFinest == 0);
  if (flush && ownSummary) {
    // The last group of the summary goes out.
    vhsum_request_flush(f->summary);
    writeToOutputs(f, nullptr, 0, &f->run);
  }
  // The coarser levels of an aggregation pass write their last records.
  if (flush && f->levelSink != nullptr) f->levelSink->end(f->levelSink->owner, f);
  vh_sort_core_end(&f->run);
  if (f->lines != nullptr) vhfrmef(reinterpret_cast<void**>(&f->lines));
  if (f->lineLengths != nullptr) vhfrmef(reinterpret_cast<void**>(&f->lineLengths));
  if (flush && vh_mpp_role_takes_output() != 0) vh_mpp_output_end();
  for (int32_t o = 0; o < f->outputCount; ++o) {
    OutputFileControl* out = f->outputs[o];
    if (out == nullptr) continue;
    if (flush) {
      vhrptout_finish(out);
      vhofflush(out, 1);
    }
    // A run that ends without its last records leaves its targets as they were.
    vhofclose(out, flush ? 1 : 0);
  }
}

// Closes the run's files also when the run unwinds with a message.
struct FileRunGuard {
  SortFileRun* run;
  ~FileRunGuard() {
    if (run == nullptr) return;
    endWriters(run);
    vh_sort_core_end(&run->run);
    run->closed = 1;
    if (run->fetch != nullptr && run->fetch->fd >= 0) {
      close(run->fetch->fd);
      run->fetch->fd = -1;
    }
  }
};

// After the files are written, the records the caller's target took wait for its fetch.
void handFetchToCaller(SortControl* c, SortFileRun* f) {
  if (f->fetch == nullptr) return;
  spillFlush(f->fetch);
  // The return owns the file from here on.
  const SpillWriter handed = *f->fetch;
  f->fetch->fd = -1;
  spillReturnState(c, &f->run, handed);
  c->callerStage = 1;
}

}  // namespace

void vhsort_run_in_input_order(StateRecord* state) {
  SortControl* c = sortZeroed<SortControl>();
  c->inputOrder = 1;
  vhsortctl_set_current(c);
  vhsort_run(state);
}

void vhsort_run(StateRecord* state) {
  SortControl* c = vhsortctl_current();
  if (c == nullptr || (c->inputOrder == 0 && c->levelSink == nullptr)) {
    c = sortZeroed<SortControl>();
    vhsortctl_set_current(c);
  }
  TaskDefinition* task = state->task;
  // Records from the caller's input routine are planned as released records: both are stored
  // as given into phase 1's area.
  const int32_t release =
      releasedByCaller(task) != 0 || vhgtityp(task->inputList.head) == 4 ? 1 : 0;
  c->plan.applicationFlag = 1;
  c->plan.memory = task->memoryLimit > 0 ? static_cast<int64_t>(task->memoryLimit) : 0;
  // A task's limit holds the whole process: what the process holds already (the program, its
  // libraries, the task's definitions) leaves the rest to the run's loads, buffers and merge.
  c->plan.memory -= vhmem_held_before_plan(c->plan.memory);
  c->probeMark = 0;
  const int64_t limit = c->plan.memory;
  c->setMemory = limit > 0 ? limit : 0;
  c->setMessage = task->taskType == 1 ? kMsgSortSetNoMemory : kMsgMergeSetNoMemory;
  vh_setup_sort(state, &c->input, &c->output, &c->sortwork, &c->recordInfo, &c->modes, &c->plan,
                release, release);
  if (c->inputOrder != 0) {
    // A copy keeps the input order: no key part is compared, the run's hidden sequence part
    // alone orders the records. Records of the task's groups that reformat carry their group's
    // number in the key area for the writers and the fetch; no part compares it.
    KeyCompareContext* keys = vhctx()->keyCompareContext;
    if (keys != nullptr && keys->keys != nullptr) {
      keys->keys->partCount = keys->keys->hiddenPartCount;
      if (keys->keys->groups == nullptr && vh_record_groups_numbered(task) != 0) {
        auto* groups = sortZeroed<KeyGroupCompare>();
        for (const OutputSelection* g = task->taskSelections; g != nullptr; g = g->next) {
          ++groups->groupCount;
        }
        keys->keys->groups = groups;
      }
    }
  }
  const bool fromFiles = c->input.inputKind == kRunInputFiles;
  const bool files = fromFiles && c->output.outputKind == kRunOutputFiles;
  const bool filesToCaller = fromFiles && c->output.outputKind == kRunOutputCaller;
  // Records the caller releases, or its input routine gives, into files.
  const bool releasedToFiles = (c->input.inputKind == kRunInputCallerRecords ||
                                c->input.inputKind == kRunInputCallerControl) &&
                               c->output.outputKind == kRunOutputFiles;
  const bool callerRecords = c->input.inputKind == kRunInputCallerRecords ||
                             c->input.inputKind == kRunInputCallerControl;
  const bool releasedToCaller = callerRecords && c->output.outputKind == kRunOutputCaller;
  // Records are summarised on their way to the caller as into files. Those are all the runs
  // there are: sources are files, released records or the caller's input routine; every task
  // has a target (standard output by default), a file or the caller's fetch or output routine,
  // and database sources and targets reach the sort as the caller's.
  if (!files && !releasedToFiles && !filesToCaller && !releasedToCaller &&
      (vhsum_current_control() != nullptr || task->summarizedFields != nullptr)) {
    vhinterr("VHSORT", 10);
  }
  if ((files || filesToCaller) && c->probeMark == 0) {
    c->fileRun = prepareFileRun(c, state->task, limit, files);
    c->fileRun->levelSink = c->levelSink;
  }
  if (c->levelSink != nullptr) {
    // An aggregation pass: its task stays with the aggregate run, which runs it again.
    if (!files) vhinterr("VHSORT", 7);
    state->task = nullptr;
  }
  if (releasedToFiles && c->probeMark == 0) c->fileRun = prepareReleasedRun(c, state->task, limit);
  if (callerRecords && !releasedToFiles && c->probeMark == 0) {
    // The caller's records pass the task's input selection on their way to the caller too.
    const RecordProcedureState* form = c->recordInfo.recordProcedure;
    const RecordProcessingControl* control =
        vhrpini_released_records(state->task, form->layoutKind == 1 ? 1 : 0, form->recordLength);
    if (releasedToCaller && (task->summarizedFields != nullptr || task->summaryOption == 1 ||
                             task->summaryFieldList != nullptr)) {
      // And are summarised as records released into files are.
      vhsmini_install(state->task,
                      static_cast<RecordProcessingDescriptor*>(control->processingInfo->format),
                      form->recordLength, vhrpini_released_reformat());
      summaryModes(c, state->task);
    }
  }
  // Everything after the set-up works from the sort control: the task goes.
  if (state->task != nullptr) vh_free_task(&state->task);
  if (c->probeMark != 0) return;
  if (files) {
    // The whole sort from the inputs to the outputs is the sort core's one-piece run.
    SortFileRun* f = c->fileRun;
    FileRunGuard guard{f};
    if (f->levelSink != nullptr && f->levelSink->hash != nullptr) {
      // An aggregation path folded in a hash table instead of sorted; a table that outgrew its
      // memory wrote nothing, and the aggregate run sorts the path instead.
      const int hashed = vh_agghash_run(f->levelSink->hash, f, &f->run);
      if (hashed != 0) {
        closeFileRun(f, hashed == 1);
        guard.run = nullptr;
        return;
      }
    }
    // The merge writes every record to the outputs before the run's phases end: phase 1 may
    // leave the records in their files (an aggregation's levels take them on instead).
    f->run.mapAllowed = f->levelSink == nullptr ? 1 : 0;
    // Lines are laid out again for the file outputs' writers only.
    f->run.lineMapAllowed =
        f->run.mapAllowed != 0 && f->fetch == nullptr && f->run.sink == writeToOutputs &&
                f->summary == nullptr
            ? 1
            : 0;
    vh_run_sort_phases(&f->run);
    closeFileRun(f, true);
    handFetchToCaller(c, f);
    guard.run = nullptr;
    return;
  }
  if (filesToCaller) {
    // Phase 1 from the files; the merge then goes into the unnamed file the caller fetches from.
    SortFileRun* f = c->fileRun;
    FileRunGuard guard{f};
    vh_phase1_by_read_mode(&f->run);
    guard.run = nullptr;
    if (!outputSetReturnSetup(c, f)) {
      spillReturnSetup(c, &f->run, f->summary != nullptr ? f : nullptr);
    }
    f->closed = 1;
    c->callerStage = 1;
    return;
  }
  if (!callerRecords && c->output.outputKind != kRunOutputCaller) {
    vh_raise_not_built("not built: this combination of sort inputs and outputs");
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
  vh_raise_not_built("not built: records through a record-control block");
}

void vhsort_release_end(StateRecord* state) {
  SortControl* c = control();
  SortPhase1* p = vhs1_current();
  if (p == nullptr) vhinterr("VHSORT", 2);
  vhs1_end_input(p);
  if (c->output.outputKind == kRunOutputCaller) {
    if (p->coreStarted != 0) {
      spillReturnSetup(c, p->core, c->callerFold);
    } else {
      returnSetup(c, p);
    }
    state->state = 6;
    return;
  }
  SortFileRun* f = c->fileRun;
  if (f == nullptr) vh_raise_not_built("not built: outputs other than files");
  FileRunGuard guard{f};
  if (p->coreStarted != 0) {
    vh_merge_sorted_strings(&f->run);
  } else {
    // One load: its sorted records go to the outputs as they lie; without summary fields only
    // the first record of each key.
    int64_t sortedCount = p->sortedCount;
    if (c->modes.summaryWithoutFields != 0 && sortedCount > 0 && sortedCount <= INT32_MAX) {
      auto kept = static_cast<int32_t>(sortedCount);
      vh_remove_equal_keys(reinterpret_cast<KeyAddress*>(p->sorted), &kept, f->run.context);
      sortedCount = kept;
    }
    for (int64_t at = 0; at < sortedCount; at += 65536) {
      const auto n = static_cast<int32_t>(std::min<int64_t>(65536, sortedCount - at));
      writeToOutputs(f, p->sorted + at, n, &f->run);
    }
  }
  closeFileRun(f, true);
  handFetchToCaller(c, f);
  guard.run = nullptr;
  state->state = f->fetch != nullptr ? 6 : 7;
}

int vhsort_return_record(char* buffer, int* length) {
  SortControl* c = control();
  SortReturnState* r = c->returnState;
  if (r == nullptr) vhinterr("VHSORT", 3);
  refillBatch(r);
  if (r->next >= r->top) {
    // The last batch is used up: the end of the data, now and later.
    if (r->spillFd >= 0) {
      close(r->spillFd);
      r->spillFd = -1;
    }
    r->finished = 1;
    *length = 0;
    return 0;
  }
  const unsigned char* data = r->batch[r->next];
  int32_t n = vhsort_record_length(r, data);
  int32_t copied = n;
  if (*length < n) {
    copied = vhsort_cut_to_buffer(*length, n, r->recordsOut + 1);
    ++r->recordsTruncated;
  }
  std::memmove(buffer, data, static_cast<size_t>(copied));
  ++r->next;
  // The statistics count what the caller got.
  vhsort_count_output(r, copied);
  *length = copied;
  return 1;
}

int32_t vhsort_cut_to_buffer(int32_t bufferLength, int32_t recordLength, int64_t recordNumber) {
  int32_t given = bufferLength < 0 ? 0 : bufferLength;
  char text[24];
  const int textLength =
      std::snprintf(text, sizeof text, "%lld", static_cast<long long>(recordNumber));
  vhperr(kMsgBufferSmall, 2, nullptr, 3, kInsertInteger, &given, 4, kInsertText, text, textLength,
         kInsertInteger, &recordLength, 4);
  return given;
}

namespace {

// Bytes the run's sortwork files hold: the highest block each handed out, or the compressed
// bytes of a compressed file.
double sortworkBytesUsed(const SortControl* c) {
  double used = 0;
  const SortworkDirectorySet* d = c->sortwork.directories;
  for (const SortworkFile* f = d != nullptr ? d->files : nullptr; f != nullptr; f = f->next)
    used += vhsw_file_bytes_used(f);
  return used;
}

}  // namespace

namespace {

// Mode 2 over the unnamed file of the return: every record not handed out yet (the rest of the
// batch, then the file behind it) as one set over the file mapped whole. The file is used up:
// its descriptor and the batch go. False when no record was left.
bool handRestOfFile(SortControl* c, const ReturnedRecordForm* form, ReturnedRecordSet* set,
                    const uint16_t** sources) {
  SortReturnState* r = c->returnState;
  const int32_t lengthBytes = r->variable != 0 ? 2 : 0;
  const int32_t header = (r->sourced != 0 ? 2 : 0) + lengthBytes;
  // The buffer holds the file's bytes from spillRead - spillHeld on; the first record not handed
  // out is the batch's next, else the first the buffer has not parsed.
  const int64_t inBuffer = r->next < r->top ? r->batch[r->next] - header - r->spillBuffer
                                            : r->spillParsed;
  const int64_t offset = r->spillRead - r->spillHeld + inBuffer;
  if (r->whole == nullptr) r->whole = sortZeroed<FileOutputSet>();
  // The file is read through its mapping from here on: the set's list takes the place of the
  // buffer and the batch.
  r->next = r->top = 0;
  r->exhausted = 1;
  r->spillHeld = r->spillParsed = 0;
  vhfrmef(reinterpret_cast<void**>(&r->spillBuffer));
  vhfrmef(reinterpret_cast<void**>(&r->batch));
  r->spillCapacity = 0;
  r->batchCapacity = 0;
  const int32_t n =
      vh_output_set_of_file(r->spillFd, r->spillSize, offset, r->variable, r->recordLength,
                            r->sourced, OutputSetRoom{c->setMemory, c->setMessage}, r->whole);
  close(r->spillFd);
  r->spillFd = -1;
  if (n == 0) return false;
  char** records = r->whole->records;
  for (int32_t i = 0; i < n; ++i) {
    const auto* data = reinterpret_cast<const unsigned char*>(records[i]) + lengthBytes;
    vhsort_count_output(r, vhsort_record_length(r, data));
  }
  if (sources != nullptr) *sources = r->whole->sources;
  set->records = nullptr;
  set->count = 0;
  vhrat2rs(records, n, form, set);
  return true;
}

}  // namespace

int vhsort_return_set(ReturnedRecordSet* set, int mode, int32_t count,
                      const uint16_t** sources, int32_t* stays) {
  SortControl* c = control();
  SortReturnState* r = c->returnState;
  if (r == nullptr || set == nullptr) vhinterr("VHSORT", 4);
  if (stays != nullptr) *stays = r->outputSet;
  // The last whole set lives until this call.
  if (r->whole != nullptr) vh_output_set_of_file_release(r->whole);
  const ReturnedRecordForm form{0, r->variable, r->recordLength, r->variable != 0 ? 32 : 8,
                                nullptr, nullptr};
  if (mode == 2 && r->spillFd >= 0 && handRestOfFile(c, &form, set, sources)) return 1;
  refillBatch(r);
  if (r->next >= r->top) {
    // The end of the data: an empty set, now and later.
    if (r->spillFd >= 0) {
      close(r->spillFd);
      r->spillFd = -1;
    }
    r->finished = 1;
    set->records = nullptr;
    set->count = 0;
    vhrat2rs(nullptr, 0, &form, set);
    if (sources != nullptr) *sources = nullptr;
    return 0;
  }
  if (mode == 2 && r->keptMerge != nullptr) keptRest(r);
  // Records the caller has not fetched one by one are handed out first: nothing is skipped.
  const int32_t left = r->top - r->next;
  // Mode 2: the output record set whole.
  const int32_t n = mode == 2 ? left : count < left ? (count > 0 ? count : 0) : left;
  if (n > r->setCapacity) {
    // The list comes from the general area, within the run's memory as every load of it.
    if (vh_output_set_list_fits(n, r->sourced, OutputSetRoom{c->setMemory, c->setMessage}) == 0) {
      vhperr_raise(c->setMessage, 1024, 0);
    }
    if (r->setAddresses != nullptr) {
      void* old = r->setAddresses;
      vhfrmef(&old);
    }
    r->setAddresses = static_cast<char**>(vhgtmef(static_cast<int64_t>(sizeof(char*)) * n));
    if (r->setSources != nullptr) vhfrmef(reinterpret_cast<void**>(&r->setSources));
    if (r->sourced != 0) {
      r->setSources = static_cast<uint16_t*>(vhgtmef(static_cast<int64_t>(sizeof(uint16_t)) * n));
    }
    r->setCapacity = n;
  }
  const int32_t lengthBytes = r->variable != 0 ? 2 : 0;
  for (int32_t i = 0; i < n; ++i) {
    unsigned char* data = r->batch[r->next + i];
    r->setAddresses[i] = reinterpret_cast<char*>(data - lengthBytes);
    vhsort_count_output(r, vhsort_record_length(r, data));
  }
  // Each record's input number lies in front of it.
  for (int32_t i = 0; r->sourced != 0 && i < n; ++i) {
    std::memcpy(&r->setSources[i], r->batch[r->next + i] - lengthBytes - 2, 2);
  }
  if (sources != nullptr) *sources = r->sourced != 0 ? r->setSources : nullptr;
  r->next += n;
  set->records = nullptr;
  set->count = 0;
  vhrat2rs(r->setAddresses, n, &form, set);
  return 1;
}

RunStatistics* vhsort_statistics() {
  SortControl* c = vhsortctl_current();
  if (c == nullptr) return nullptr;
  // The first input's counters as the run kept them: released records by the release area,
  // file records by phase 1 with the inputs' own byte counts.
  InputCounters first{};
  bool counted = false;
  if (const SortPhase1* p = vhs1_current(); p != nullptr) {
    // Records the key end discarded were read and never stored.
    first.recordsRead = static_cast<double>(p->recordsIn + p->recordsDiscarded);
    first.bytesRead = static_cast<double>(p->bytesIn + p->bytesDiscarded);
    first.recordsDiscarded = static_cast<double>(p->recordsDiscarded);
    first.bytesDiscarded = static_cast<double>(p->bytesDiscarded);
    first.longestRead = first.longestDelivered = p->longestIn;
    counted = true;
  }
  OutputStatistics caller{};
  const OutputStatistics* targets[1] = {nullptr};
  RunStatisticsInput run{nullptr, 1, targets, nullptr};
  const SortFileRun* f = c->fileRun;
  if (f != nullptr && f->run.inputs != nullptr) {
    first = InputCounters{};
    for (int32_t i = 0; i < f->run.inputs->count; ++i) {
      const RecLevelProcInfo* level = f->run.inputs->entries[i].recordLevel;
      const auto* in = static_cast<const InputCounters*>(level->counters);
      // Records the inputs discarded (too short for the minimum or for a key part) were read
      // and never reached phase 1.
      first.recordsDiscarded += in->recordsDiscarded;
      first.bytesDiscarded += in->bytesDiscarded;
      first.bytesRead += in->bytesRead;
      if (in->longestDelivered > first.longestDelivered) first.longestDelivered = in->longestDelivered;
      if (in->longestRead > first.longestRead) first.longestRead = in->longestRead;
    }
    // Records the selection dropped were read as well, and are deleted on input like them.
    first.recordsDiscarded += f->block.selection.recordsDropped;
    first.bytesDiscarded += f->block.selection.bytesDropped;
    first.recordsRead = static_cast<double>(f->run.recordsIn) + first.recordsDiscarded;
    if (first.longestRead < first.longestDelivered) first.longestRead = first.longestDelivered;
    counted = true;
  }
  std::vector<const OutputStatistics*> fileTargets;
  if (f != nullptr && f->outputCount > 0) {
    for (int32_t o = 0; o < f->outputCount; ++o)
      fileTargets.push_back(static_cast<const OutputStatistics*>(f->levels[o]->counters));
    run.targetCount = f->outputCount;
    run.targets = fileTargets.data();
  }
  if (const SortReturnState* r = c->returnState; r != nullptr) {
    caller.recordsWritten = static_cast<double>(r->recordsOut);
    caller.bytesWritten = static_cast<double>(r->bytesOut);
    caller.largestLength = r->longestOut;
    caller.recordsTruncated = static_cast<double>(r->recordsTruncated);
    targets[0] = &caller;
  }
  run.firstInput = counted ? &first : nullptr;
  const double sortwork = sortworkBytesUsed(c);
  if (c->inputOrder == 0) run.sortworkBytes = &sortwork;  // a copy has no sortwork description
  vhcmsta_get(&c->statistics, &run);
  return c->statistics;
}

void vhsort_end() {
  // The sort's memory goes with the invocation's areas; a file run's sortwork files go now.
  if (SortControl* c = vhsortctl_current(); c != nullptr) {
    if (c->fileRun != nullptr) closeFileRun(c->fileRun, false);
    if (c->returnState != nullptr && c->returnState->spillFd >= 0) {
      close(c->returnState->spillFd);
      c->returnState->spillFd = -1;
    }
    if (c->returnState != nullptr && c->returnState->whole != nullptr) {
      vh_output_set_of_file_release(c->returnState->whole);
    }
    if (SortPhase1* p = vhs1_current(); p != nullptr && p->core != nullptr) vh_sort_core_end(p->core);
  }
  vhs1_set_current(nullptr);
  vhsortctl_set_current(nullptr);
}

void vhsort_write_records(SortFileRun* run, KeyAddress* records, int32_t count) {
  writeStoredRecords(run, records, count, &run->run);
}

const KeyCompareContext* vhsort_run_keys(const SortFileRun* run) { return run->run.context; }
