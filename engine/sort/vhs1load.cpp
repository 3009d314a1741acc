// The memory loads of phase 1 as a cycle; see vhs1load.h.
#include "engine/sort/vhs1load.h"

#include <algorithm>
#include <cstring>

#include "engine/api/InvocationContext.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/sort/vhinmsrt.h"
#include "engine/sort/vhkeycmp.h"
#include "engine/sort/vhkeyref.h"
#include "engine/tasks/vhppctl.h"
#include "engine/sort/vhsrtcore.h"
#include "engine/sort/vhsrtpln.h"
#include "engine/sort/vhstep.h"
#include "engine/tasks/vhsum.h"

namespace {

// Parts compared by a routine may keep a private work area; such keys sort inline.
bool keysCopyable(const KeyCompareContext* context) {
  const KeyDescList* keys = context->keys;
  for (int16_t i = 0; i < keys->partCount; ++i) {
    if (keys->parts[i].workArea != nullptr) return false;
  }
  return true;
}

KeyCompareContext* newContextCopy(const KeyCompareContext* from) {
  auto* context = static_cast<KeyCompareContext*>(vhgtmef(sizeof(KeyCompareContext)));
  *context = *from;
  auto* keys = static_cast<KeyDescList*>(vhgtmef(sizeof(KeyDescList)));
  *keys = *from->keys;
  keys->parts = static_cast<KeyPart*>(vhgtmef(sizeof(KeyPart) * from->keys->partCount));
  context->keys = keys;
  context->dsort = nullptr;
  return context;
}

// Gives the load's context the run's key parts again (the last sort retyped them).
void refreshContext(KeyCompareContext* context, const KeyCompareContext* from) {
  KeyPart* parts = context->keys->parts;
  *context->keys = *from->keys;
  context->keys->parts = parts;
  std::memcpy(parts, from->keys->parts, sizeof(KeyPart) * from->keys->partCount);
  // The groups' parts that keep work areas get this context's own.
  vh_key_context_own_groups(context, from);
}

int indexOf(const LoadCycle* cycle, const RecordStorageArea* load) {
  if (cycle->loads[0] == load) return 0;
  if (cycle->loads[1] == load) return 1;
  vhinterr("VHS1LOAD", 1);
}

void prepareSort(LoadCycle* cycle, RecordStorageArea* load) {
  vh_load_sort_prepare(cycle->run, load,
                       cycle->loadCount < 2 ? nullptr : cycle->contexts[indexOf(cycle, load)]);
}

// The load is sorted and folded. A load of a folded run that kept most of its records gives the
// rest of the input to the loads of a run that does not fold: each load comes back from its write
// at their size (vh_plan_unfolded_loads, in the memory the cycle's loads leave).
void afterSort(LoadCycle* cycle, RecordStorageArea* load) {
  const int32_t stored = load->entryCount;
  vh_load_sort_after(cycle->run, load);
  if (cycle->folding == 0 || cycle->unfolded != 0 ||
      vh_load_folds_poorly(stored, load->entryCount) == 0) {
    return;
  }
  cycle->unfolded = 1;
  int64_t held = 0;
  for (int i = 0; i < cycle->loadCount; ++i) {
    held += cycle->loads[i]->recordBytes + 8 * int64_t{cycle->loads[i]->tableCapacity};
  }
  RsaLayout plain{};
  vh_plan_unfolded_loads(cycle->run, held, cycle->run->recordsIn, &plain);
  if (cycle->loadCount == 2) {
    // Two loads take turns: each takes half.
    plain.recordBytes = std::max<int64_t>(plain.recordBytes / 2 / 8 * 8, plain.minimumRecordBytes);
    plain.keyEntries = std::max<int32_t>(plain.keyEntries / 2, plain.minimumKeyEntries);
  }
  cycle->grown = plain;
}

void sortInline(LoadCycle* cycle, RecordStorageArea* load) {
  prepareSort(cycle, load);
  vh_run_phase1_step(kStepSort, load, vh_time_trace_table());
  int32_t type = 0;
  void* node = nullptr;
  vhPh1CpuCheck(vh_take_step_completion(), &type, &node);
  if (type != kStepSort || node != load) vhinterr("vhs1ctl", 652);
  afterSort(cycle, load);
}

void startSort(LoadCycle* cycle, RecordStorageArea* load) {
  prepareSort(cycle, load);
  cycle->step = vh_start_phase1_step(kStepSort, load);
  cycle->sorting = load;
}

// Waits for the sort in flight; answers its load.
RecordStorageArea* finishSort(LoadCycle* cycle) {
  RecordStorageArea* load = cycle->sorting;
  vh_wait_step(cycle->step);
  int32_t type = 0;
  void* node = nullptr;
  vhPh1CpuCheck(vh_take_step_completion(), &type, &node);
  if (type != kStepSort || node != load) vhinterr("vhs1ctl", 652);
  cycle->sorting = nullptr;
  cycle->step = nullptr;
  afterSort(cycle, load);
  return load;
}

void keep(LoadCycle* cycle, RecordStorageArea* load) { vh_load_keep(cycle->run, load); }

// Writes the load; it is filled again after (the input goes on).
void writeOut(LoadCycle* cycle, RecordStorageArea* load) {
  vh_load_write_out(cycle->run, cycle->writer, load);
  if (cycle->unfolded != 0) vh_load_regrow(&cycle->grown, load);
}

}  // namespace

void vh_load_keep(SortRunState* run, RecordStorageArea* load) {
  SortString* kept = vh_add_sort_string(run, kPieceInMemory, load, nullptr, load->entryCount);
  if (run->keyRange != 0 && load->entryCount > 0) {
    // The load's records stay where they are until the merge has used them.
    kept->lowKey = load->tableStart[0];
    kept->highKey = load->tableStart[load->entryCount - 1];
  }
}

void vh_load_write_out(SortRunState* run, SortworkStringWriter* writer, RecordStorageArea* load) {
  const int32_t prefix = vh_record_prefix(run);
  for (int32_t i = 0; i < load->entryCount; ++i) {
    vh_prefetch_stored(load->tableStart, i, load->entryCount, prefix);
    const unsigned char* data = load->tableStart[i];
    vh_writer_put(writer, data - prefix, vh_stored_span(run, data));
  }
  SortworkString* string = vh_writer_finish(writer);
  SortString* written = vh_add_sort_string(run, kPieceOnSortwork, nullptr, string, load->entryCount);
  written->firstPiece->shortestRecord = load->shortestRecord;
  if (run->keyRange != 0 && load->entryCount > 0) {
    written->lowKey = vh_copy_stored_record(run, load->tableStart[0]);
    written->highKey = vh_copy_stored_record(run, load->tableStart[load->entryCount - 1]);
  }
  ++run->stringsWritten;
  vh_rsa_empty(load);
}

bool vh_load_keys_copyable(const KeyCompareContext* context) { return keysCopyable(context); }

KeyCompareContext* vh_load_context_copy(const KeyCompareContext* from) {
  return newContextCopy(from);
}

KeyCompareContext* vh_load_context_clone(const KeyCompareContext* from) {
  KeyCompareContext* context = newContextCopy(from);
  refreshContext(context, from);
  return context;
}

void vh_load_sort_prepare(SortRunState* run, RecordStorageArea* load, KeyCompareContext* own) {
  KeyCompareContext* context = run->context;
  load->nullKeyFlag = context->keys->nullablePartCount > 0 ? 1 : 0;
  if (own == nullptr) {
    load->keyWorkContext = nullptr;
    vh_dsort_state_get(nullptr, context);
    return;
  }
  refreshContext(own, context);
  // The master's own tables serve a sort that runs inline; a worker attaches its own.
  vh_dsort_state_get(nullptr, own);
  load->keyWorkContext = own;
}

void vh_load_sort_after(SortRunState* run, RecordStorageArea* load) {
  if (run->modes != nullptr && run->modes->summaryWithoutFields != 0) {
    vh_remove_equal_keys(load->tableStart, &load->entryCount, run->context);
  } else {
    // Behind the last record a partial input record may wait for its next bytes.
    vhsum_summarize_load(load, run->context, false);
  }
}

void vh_load_regrow(const RsaLayout* layout, RecordStorageArea* load) {
  if (load->recordBytes >= layout->recordBytes) return;
  unsigned char* start = nullptr;
  int64_t recordBytes = 0;
  KeyAddress* table = nullptr;
  int32_t entries = 0;
  unsigned char* extra = nullptr;
  int64_t extraBytes = 0;
  if (vh_rsa_allocate(layout->recordBytes, layout->recordBytes, layout->keyEntries,
                      layout->keyEntries, 1, &start, layout->extraShare, &recordBytes, &table,
                      &entries, &extra, &extraBytes) != 42) {
    return;
  }
  vh_rsa_free(load);
  load->areaStart = start;
  load->recordBytes = recordBytes;
  load->tableStart = table;
  load->tableCapacity = entries;
  load->extraStart = extra;
  load->extraBytes = extraBytes;
  vh_rsa_empty(load);
}

RsaLayout vh_load_cycle_layout(const SortRunState* run) {
  RsaLayout layout = run->plan->phase1Layout;
  const bool spills = run->modes == nullptr || run->modes->sortworkMode != 1;
  if (!spills || vhppctl_cpu_workers() < 1 || !keysCopyable(run->context)) return layout;
  const int64_t span = vh_record_prefix(run) + run->recordLength + run->keyVariableLongest;
  const int64_t halfBytes = layout.recordBytes / 2 / 8 * 8;
  const int32_t halfEntries = layout.keyEntries / 2;
  // Each load must still hold a useful number of records.
  if (halfEntries < 64 || halfBytes < 64 * span) return layout;
  layout.areaCount = 2;
  layout.largestCount = 2;
  layout.recordBytes = halfBytes;
  layout.keyEntries = halfEntries;
  layout.minimumRecordBytes = std::max<int64_t>(halfBytes / 2 / 8 * 8, (span + 7) / 8 * 8);
  layout.minimumKeyEntries = std::max<int32_t>(halfEntries / 2, 1);
  layout.firstAreaLimit = halfBytes;
  return layout;
}

void vh_load_cycle_init(LoadCycle* cycle, SortRunState* run, SortworkStringWriter* writer,
                        RsaChain* chain) {
  *cycle = LoadCycle{};
  cycle->run = run;
  cycle->writer = writer;
  cycle->prefix = vh_record_prefix(run);
  cycle->loads[0] = chain->firstArea;
  cycle->loadCount = 1;
  cycle->folding = vh_plan_folds_loads(run) != 0 &&
                           (run->modes == nullptr || run->modes->sortworkMode != 1)
                       ? 1
                       : 0;
  if (chain->areaCount >= 2 && chain->firstArea->next != nullptr) {
    cycle->loads[1] = chain->firstArea->next;
    cycle->loadCount = 2;
    cycle->contexts[0] = newContextCopy(run->context);
    cycle->contexts[1] = newContextCopy(run->context);
    vh_rsa_empty(cycle->loads[1]);
  }
}

RecordStorageArea* vh_load_cycle_close(LoadCycle* cycle, RecordStorageArea* load, bool last) {
  if (load->entryCount == 0) return last ? nullptr : load;
  if (last) {
    vh_load_cycle_end(cycle, load);
    return nullptr;
  }
  if (cycle->loadCount < 2) {
    sortInline(cycle, load);
    writeOut(cycle, load);
    return load;
  }
  // The full load's sort starts first, so that it runs while the older load is written.
  RecordStorageArea* older = cycle->sorting;
  StepContext* olderStep = cycle->step;
  startSort(cycle, load);
  if (older == nullptr) return cycle->loads[1 - indexOf(cycle, load)];
  RecordStorageArea* justStarted = cycle->sorting;
  StepContext* justStartedStep = cycle->step;
  cycle->sorting = older;
  cycle->step = olderStep;
  finishSort(cycle);
  cycle->sorting = justStarted;
  cycle->step = justStartedStep;
  writeOut(cycle, older);
  return older;
}

void vh_load_cycle_end(LoadCycle* cycle, RecordStorageArea* load) {
  // Oldest first: the load whose sort is in flight, then the current one.
  if (cycle->sorting != nullptr) {
    RecordStorageArea* older = cycle->sorting;
    StepContext* olderStep = cycle->step;
    if (load != nullptr && load->entryCount > 0) startSort(cycle, load);
    RecordStorageArea* current = cycle->sorting != older ? cycle->sorting : nullptr;
    StepContext* currentStep = cycle->step;
    cycle->sorting = older;
    cycle->step = olderStep;
    keep(cycle, finishSort(cycle));
    if (current != nullptr) {
      cycle->sorting = current;
      cycle->step = currentStep;
      keep(cycle, finishSort(cycle));
    } else if (load != nullptr && load != older) {
      vh_rsa_free(load);
    }
    return;
  }
  if (load != nullptr && load->entryCount > 0) {
    sortInline(cycle, load);
    keep(cycle, load);
  } else if (load != nullptr) {
    vh_rsa_free(load);
  }
  // The second load of a cycle that never needed it.
  for (int i = 0; i < cycle->loadCount; ++i) {
    RecordStorageArea* other = cycle->loads[i];
    if (other != load && other->areaStart != nullptr && other->entryCount == 0) vh_rsa_free(other);
  }
}
