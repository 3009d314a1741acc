// Record movement services; see vhrecmove.h.
#include "engine/sort/vhrecmove.h"

#include "engine/api/vherrframe.h"
#include "engine/sort/vhkeycmp.h"

// Supports merging and record procedures with three separate services: ordering merge inputs by
// their highest key, running per-record routines over a batch, and collecting record addresses
// into a returned set. The ordering links the caller's own input heads into two lists, so the
// array must outlive them. The batch service finishes all field routines before any derived-value
// routine starts. The collector carries its state from call to call and stores addresses, so
// collected records must stay in place while the set is used.
void vh_order_inputs_by_high_key(MergeInputHead* inputs, int32_t count,
                                 const KeyCompareContext* context, OrderedMergeInputs* lists) {
  *lists = OrderedMergeInputs{};
  // Pointing at the last link appends without a walk and keeps these inputs in array order.
  MergeInputHead** unorderedTail = &lists->unordered;
  for (int32_t i = 0; i < count; ++i) {
    MergeInputHead* input = &inputs[i];
    input->next = nullptr;
    if (input->highest == nullptr) {
      *unorderedTail = input;
      unorderedTail = &input->next;
      ++lists->unorderedCount;
      continue;
    }
    MergeInputHead** at = &lists->ordered;
    // The walk stops at an equal key, so of two inputs with equal highest records the later one is
    // linked first.
    while (*at != nullptr && vh_compare_records_by_keys((*at)->highest, input->highest,
                                                        context) < 0) {
      at = &(*at)->next;
    }
    input->next = *at;
    *at = input;
    ++lists->orderedCount;
  }
}

namespace {

int32_t bigEndian16(const unsigned char* p) { return p[0] * 256 + p[1]; }

int32_t bigEndian32(const unsigned char* p) {
  return static_cast<int32_t>((static_cast<uint32_t>(p[0]) << 24) |
                              (static_cast<uint32_t>(p[1]) << 16) |
                              (static_cast<uint32_t>(p[2]) << 8) | p[3]);
}

}  // namespace

void vh_batch_record_routines(const BatchProcedureSet* set, unsigned char* const* entries,
                              int32_t count) {
  if (set->fieldRoutine != nullptr) {
    for (int32_t i = 0; i < count; ++i) {
      unsigned char* data = entries[i] + set->prefix;
      int32_t length = set->fixedLength;
      if (set->layoutKind == 1) {
        length = bigEndian16(data);
        data += 2;
      }
      // The offset counts back from the data, after any length was skipped: with prefix 8, a
      // 2-byte length and offset 4, the data is at 10 and the word at 6.
      const int32_t word = set->wordOffset > 0 ? bigEndian16(data - set->wordOffset) : 0;
      set->fieldRoutine(set->fieldContext, data, length, word);
    }
  }
  if (set->chains == nullptr) return;
  for (int32_t i = 0; i < count; ++i) {
    unsigned char* record = entries[i];
    int32_t group = 0;
    if (set->groupOffset >= 0) group = bigEndian32(record + set->groupOffset);
    // Checked before indexing; a group number with its top bit set reads as negative and is caught
    // here too.
    if (group < 0 || group >= set->chainCount) vhinterr("VHBATRTN", 1);
    const DerivedValueChain& chain = set->chains[group];
    for (int32_t r = 0; r < chain.count; ++r) {
      const DerivedValueRoutine& routine = chain.routines[r];
      const unsigned char* switchRecord = record;
      if (routine.previousRecord != 0) {
        if (i == 0) continue;  // the first record of a batch has none before it
        // The previous record's own routines have already run, so its switch byte is read as they
        // left it.
        switchRecord = entries[i - 1];
      }
      if (switchRecord[routine.switchOffset] != 1) continue;
      routine.routine(record + routine.offset, routine.length, routine.parameter);
    }
  }
}

int vh_record_to_rat_callback(RatCollector* collector, char* record, int32_t length) {
  if (collector->made == 0) {
    // The table's control comes from the record layout of the first record.
    collector->form = ReturnedRecordForm{};
    collector->form.prefixLength = collector->prefixLength;
    collector->form.variable = collector->layoutKind == 1 ? 1 : 0;
    collector->form.recordLength = collector->recordLength;
    collector->form.outputCode = collector->layoutKind == 1 ? 32 : 8;
    collector->made = 1;
  }
  // A full table returns before the count, the bytes or the set change.
  if (collector->count >= collector->capacity) return 1;
  collector->records[collector->count++] = record;
  collector->bytes += length;
  // Describing the set again after each record keeps its count current, since no closing call does
  // it.
  vhrat2rs(collector->records, collector->count, &collector->form, collector->set);
  return 42;
}
