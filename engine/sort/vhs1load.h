// The memory loads of phase 1 as a cycle: a full load is sorted and then either written to
// sortwork as one string or, at the end of input, kept in memory for the merge.
//
// With CPU workers the phase works on two loads: while one load's sort step runs on a worker,
// the other fills; when that one is full its sort is started and the sorted load is written
// (its writes in flight on the I/O worker while the records are copied), emptied and filled
// again. Each load sorts with its own copy of the run's comparison context, so the per-load
// retyping of key parts and the distribution tables never meet between threads. Loads sorted
// when the input ends both stay in memory. Without workers one load is sorted inline.
#pragma once

#include <cstdint>

#include "engine/sort/vhrsa.h"

struct SortRunState;
struct SortworkStringWriter;
struct StepContext;
struct KeyCompareContext;

struct LoadCycle {
  SortRunState* run;
  SortworkStringWriter* writer;
  int32_t prefix;
  int32_t loadCount;               // 2 when sorts go to workers, else 1
  RecordStorageArea* loads[2];
  KeyCompareContext* contexts[2];  // the loads' own comparison contexts (two loads only)
  RecordStorageArea* sorting;      // the load whose sort step is in flight, or none
  StepContext* step;               // its step
  // A run whose loads phase 1 folds by its summary starts with the plan's small folded loads
  // (folding); once one keeps most of its records (unfolded), each load written comes back at
  // the size of grown, the loads a run that does not fold takes for the rest of its input.
  int32_t folding;
  int32_t unfolded;
  RsaLayout grown;
};

// The phase-1 layout to make the chain with: the planned one, or the planned memory cut into two
// loads when the run will spill to sortwork, its sorts can go to CPU workers and its keys can be
// copied per load.
RsaLayout vh_load_cycle_layout(const SortRunState* run);

// Starts the cycle over the chain made with that layout.
void vh_load_cycle_init(LoadCycle* cycle, SortRunState* run, SortworkStringWriter* writer,
                        RsaChain* chain);

// A load just written, before it is filled again: one smaller than the layout's record bytes is
// allocated again at the layout's size, empty; it stays as it is when that memory cannot be had.
void vh_load_regrow(const RsaLayout* layout, RecordStorageArea* load);

// Closes a full load (last: the input has ended); answers the empty load to fill next, or none
// after the last.
RecordStorageArea* vh_load_cycle_close(LoadCycle* cycle, RecordStorageArea* load, bool last);

// The end of input with the current load (which may be empty): every load with records becomes
// an in-memory string, the others give their memory back.
void vh_load_cycle_end(LoadCycle* cycle, RecordStorageArea* load);

// The pieces of a load's turn, shared by the cycle above and phase-1 control over a chain.
// Keys whose parts keep no private work area can be compared with a copy of the run's context.
bool vh_load_keys_copyable(const KeyCompareContext* context);
KeyCompareContext* vh_load_context_copy(const KeyCompareContext* from);
// A copy of the context with the run's key parts in it, for a step that compares beside the
// master (only for keys vh_load_keys_copyable accepts).
KeyCompareContext* vh_load_context_clone(const KeyCompareContext* from);
// Readies a load's sort: with its own context copy (refreshed from the run's), else the run's.
void vh_load_sort_prepare(SortRunState* run, RecordStorageArea* load, KeyCompareContext* own);
// After its sort: duplicate removal without fields, or the summary's fold, on the run's context.
void vh_load_sort_after(SortRunState* run, RecordStorageArea* load);
// Keeps a sorted load in memory as the run's next string.
void vh_load_keep(SortRunState* run, RecordStorageArea* load);
// The string record routine: the load's records in key order into the sortwork writer as the
// run's next string on sortwork; the load empties.
void vh_load_write_out(SortRunState* run, SortworkStringWriter* writer, RecordStorageArea* load);
