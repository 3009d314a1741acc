// The per-input reader tables of a merge over its own blocks; see vhmrgrd.h.
#include "engine/records/vhmrgrd.h"

#include <cstring>

#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/sort/vhfbfc.h"
#include "engine/sort/vhmrgip.h"
#include "engine/sort/vhsrcin.h"

namespace {

// Sets up, refills and releases the entries through which a merge reads its inputs. The build ties
// each entry to its list of sources and to the merge's read state of the same index. vhfdb then
// takes the entry from not read through reading to ended, counting blocks and records on the way.
// The table frees only itself and its source arrays; lists and merge are borrowed.
template <typename T>
T* zeroed(int32_t count) {
  // A count of 0 still gets one element, so an input without sources has a block too.
  const int64_t bytes = static_cast<int64_t>(sizeof(T)) * (count > 0 ? count : 1);
  auto* block = static_cast<T*>(vhgtmef(bytes));
  std::memset(static_cast<void*>(block), 0, static_cast<size_t>(bytes));
  return block;
}

template <typename T>
void release(T* block) {
  if (block == nullptr) return;
  void* p = block;
  vhfrmef(&p);
}

}  // namespace

MergeInputEntry* vhmerge_tables_build(DirectMerge* merge, FileInputList** inputs, int32_t count) {
  if (merge == nullptr || inputs == nullptr || count < 0) vhinterr("VHMRGTAB", 1);
  auto* table = zeroed<MergeInputEntry>(count);
  for (int32_t i = 0; i < count; ++i) {
    MergeInputEntry& e = table[i];
    FileInputList* list = inputs[i];
    // A null list counts as no sources, which keeps the loop below from touching its entries.
    e.sourceCount = list != nullptr ? list->count : 0;
    e.sourceKind = kMergeInputFiles;
    e.inputNode = list;
    e.state = kMergeInputNotRead;
    e.merge = merge;
    e.reader = &merge->inputs[i];
    e.sources = zeroed<MergeSourceEntry>(e.sourceCount);
    for (int32_t s = 0; s < e.sourceCount; ++s) {
      e.sources[s] = MergeSourceEntry{&e, 1, s, &list->entries[s]};
    }
  }
  return table;
}

void vhmerge_tables_free(int32_t count, MergeInputEntry* table) {
  if (table == nullptr) return;
  for (int32_t i = 0; i < count; ++i) {
    if (table[i].reader != nullptr) vh_end_input_reading(table[i].reader);
    release(table[i].sources);
  }
  release(table);
}

int32_t vhfdb(int32_t kind, MergeInputEntry* table, int32_t index, int32_t* ended) {
  if (kind == kMergeInputCallerRecords) {
    vh_raise_not_built("not built: a merge over its own blocks of records released by the calling program");
  }
  if (kind != kMergeInputFiles || table == nullptr || index < 0) vhinterr("VHFDB", 1);
  MergeInputEntry& e = table[index];
  *ended = 0;
  if (e.state == kMergeInputEnded) {
    *ended = 1;
    // The last block stayed readable when the input ended; its count is cleared now so that its
    // records are not taken twice.
    e.reader->block.count = 0;
    return 0;
  }
  e.state = kMergeInputReading;
  int32_t done = 0;
  int32_t count = 0;
  do {
    count = vhfbfc(e.reader, &done);
  } while (count == 0 && done == 0);
  if (count > 0) {
    ++e.blocksRead;
    e.recordsRead += count;
  }
  // Records and the end can come from the same call: the answer may be above 0 with *ended at 1,
  // so the caller must still use that block.
  if (done != 0) {
    // Every source has ended: its files are closed now, its last block stays readable.
    vh_close_input_files(e.inputNode);
    e.state = kMergeInputEnded;
    *ended = 1;
  }
  return count;
}
