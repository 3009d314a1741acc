// Phase-1 record intake of the sort; see vhs1ctl.h.
#include "engine/sort/vhs1ctl.h"

#include "engine/api/InvocationContext.h"
#include "engine/api/vhintr.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/sort/vhbfral.h"
#include "engine/sort/vhcoresvc.h"
#include "engine/records/vhblksz.h"
#include "engine/records/vhrecproc.h"
#include "engine/tasks/vhrpini.h"
#include "engine/records/vhfrchk.h"
#include "engine/fields/RecordInstance.h"
#include "engine/sort/vhinmsrt.h"
#include "engine/sort/vhkeyarea.h"
#include "engine/sort/vhfbfc.h"
#include "engine/records/vhiobfov.h"
#include "engine/sort/vhrsa.h"
#include "engine/tasks/vhppctl.h"
#include "engine/sort/vhs1load.h"
#include "engine/sort/vhsin.h"
#include "engine/sort/vhsrcin.h"
#include "engine/sort/vhsplit.h"
#include "engine/sort/vhsrtcore.h"
#include "engine/sort/vhsrtpln.h"
#include "engine/sort/vhstep.h"
#include "engine/sort/vhswio.h"
#include "engine/sort/vhtagsrt.h"

#include <algorithm>

namespace {
constexpr int kRecordLengthOutOfRange = 270;  // PRLOR

// The file position of the current input's first record: behind its byte-order mark.
InputPosition startOfRecords(const FileInputList* inputs) {
  const int32_t skip =
      inputs->current < inputs->count ? inputs->entries[inputs->current].bomSkip : 0;
  return InputPosition{1, 1 + skip};
}
}  // namespace

namespace {

// Stores a record shorter than the key minimum: its length stays, the fill byte follows its data
// up to the minimum, so that the keys compared in place read the fill byte. Returns 0 when the
// area or the table has no room.
int storePadded(SortPhase1* p, const char* record, int length) {
  const int32_t held = p->keyMinimum;
  if (p->keyCount >= p->keyCapacity) return 0;
  const int64_t space = vhs1_record_space(p, held);
  if (p->areaEnd - p->areaNext < space) return 0;
  char* at = p->areaNext;
  p->keyTable[p->keyCount++] = static_cast<uint64_t>(at - p->areaStart);
  char* bytes = at + p->keyAreaLength;
  if (p->variable != 0) {
    bytes[0] = static_cast<char>((length >> 8) & 0xFF);
    bytes[1] = static_cast<char>(length & 0xFF);
    bytes += 2;
  }
  std::memcpy(bytes, record, static_cast<size_t>(length));
  std::memset(bytes + length, p->keyFill, static_cast<size_t>(held - length));
  p->areaNext = at + space;
  p->minimumFree = std::min<int64_t>(p->minimumFree, p->areaEnd - p->areaNext);
  ++p->recordsIn;
  p->bytesIn += length;
  p->longestIn = std::max(p->longestIn, length);
  return 1;
}

// Stores a record the fast intake declined (a full area or table, work pending, or a record
// short of the key minimum).
int storeReleased(SortPhase1* p, const char* record, int length) {
  if (length >= p->keyMinimum) return vhs1_store_record(p, record, length);
  if (p->workPending != 0) return 0;
  return storePadded(p, record, length);
}

}  // namespace

void vhs1_release(SortPhase1* p, const char* record, int length) {
  // Under an input reformat the record is reshaped first (its own length checked there).
  if (vhrpini_reshape_released(&record, &length) == 0) return;
  if (length < p->minimumLength || length > p->maximumLength) {
    vhperr_raise(kRecordLengthOutOfRange, 1024, 0);
  }
  int32_t group = 0;  // the task's group that took the record
  if (p->selecting != 0 && vhrpini_keep_released(record, length, &group) == 0) return;
  if (length < p->shortestKeyed) {
    // The record ends before a key part that may not be padded: it cannot be keyed.
    constexpr int kMsgShortKey = 189;  // SHKEY
    int32_t shown = length;
    vhperr(kMsgShortKey, 32, nullptr, 1, kInsertInteger, &shown, 4);
    ++p->recordsDiscarded;
    p->bytesDiscarded += length;
    return;
  }
  if (p->toCore != 0) {
    if (p->coreStarted == 0) {
      vh_phase1_push_begin(p->core);
      p->coreStarted = 1;
    }
    vh_phase1_push(p->core, reinterpret_cast<const unsigned char*>(record), length, group);
    ++p->recordsIn;
    p->bytesIn += length;
    p->longestIn = std::max(p->longestIn, length);
    return;
  }
  if (storeReleased(p, record, length) == 1) return;
  vhs1ctl(p);
  if (storeReleased(p, record, length) == 0)
    vh_raise_not_built("not built: a released record longer than a memory load");
}

void vhs1_send_to_core(SortPhase1* p) {
  if (p->core == nullptr) vhinterr("VHS1CTL", 1);
  p->toCore = 1;
}

void vhs1_set_key_end(SortPhase1* p, int32_t shortestKeyed, int32_t keyMinimum, uint8_t fill) {
  p->shortestKeyed = shortestKeyed;
  p->keyMinimum = keyMinimum;
  p->keyFill = fill;
  p->storedAsIs = std::max(p->minimumLength, keyMinimum);
}

namespace {

// Hands the area's records, in release order, to the sort core's run and empties the area.
void handOver(SortPhase1* p) {
  SortRunState* run = p->core;
  if (p->coreStarted == 0) {
    // The loads are planned for records of the length released so far.
    if (p->variable != 0 && p->recordsIn > 0) {
      run->expectedLength = static_cast<int32_t>(std::max<int64_t>(p->bytesIn / p->recordsIn, 1));
    }
    vh_phase1_push_begin(run);
    p->coreStarted = 1;
  }
  const int64_t skip = static_cast<int64_t>(p->keyAreaLength) + (p->variable != 0 ? 2 : 0);
  for (int64_t i = 0; i < p->keyCount; ++i) {
    const auto* at = reinterpret_cast<const unsigned char*>(p->areaStart) + p->keyTable[i];
    const int32_t length = p->variable != 0 ? (at[p->keyAreaLength] << 8 | at[p->keyAreaLength + 1])
                                            : p->maximumLength;
    vh_phase1_push(run, at + skip, length);
  }
  vhs1_reset(p);
}

}  // namespace

void vhs1ctl(SortPhase1* p) {
  if (p->core == nullptr) vh_raise_not_built("not built: phase 1 without a sort core");
  handOver(p);
}

void vhs1_end_input(SortPhase1* p) {
  if (p->coreStarted != 0) {
    handOver(p);
    vh_phase1_push_end(p->core);
    p->sorted = nullptr;
    p->sortedCount = 0;
    p->workPending = 1;
    return;
  }
  KeyCompareContext* context = vhctx()->keyCompareContext;
  if (context == nullptr || p->keyCount > INT32_MAX)
    vh_raise_not_built("not built: phase 1 without a key comparison");
  // Each 8-byte entry turns from the record's offset into its data address, in place.
  auto* entries = reinterpret_cast<KeyAddress*>(p->keyTable);
  const int64_t skip = static_cast<int64_t>(p->keyAreaLength) + (p->variable != 0 ? 2 : 0);
  for (int64_t i = 0; i < p->keyCount; ++i) {
    uint64_t offset;
    std::memcpy(&offset, &p->keyTable[i], sizeof offset);
    KeyAddress data = reinterpret_cast<unsigned char*>(p->areaStart) + offset + skip;
    std::memcpy(&entries[i], &data, sizeof data);
  }
  vh_inmem_sort(entries, static_cast<int32_t>(p->keyCount), context);
  // Records are stored in the order they were released: records of equal keys go back into
  // that order, so that the sort is stable.
  for (int64_t first = 0; first < p->keyCount;) {
    int64_t last = first + 1;
    while (last < p->keyCount && vh_compare_records_by_keys(entries[first], entries[last], context) == 0) {
      ++last;
    }
    if (last - first > 1) std::sort(entries + first, entries + last);
    first = last;
  }
  p->sorted = entries;
  p->sortedCount = p->keyCount;
  p->workPending = 1;
}

SortPhase1* vhs1_new(int64_t areaSize, int64_t keyCapacity, int variable, int minimumLength,
                     int maximumLength, int alignment) {
  auto* p = static_cast<SortPhase1*>(vhgtmef(sizeof(SortPhase1)));
  std::memset(p, 0, sizeof(SortPhase1));
  p->areaStart = static_cast<char*>(vhgtmef(areaSize));
  vh_advise_large_pages(p->areaStart, areaSize);
  p->areaEnd = p->areaStart + areaSize;
  p->keyTable = static_cast<uint64_t*>(vhgtmef(keyCapacity * static_cast<int64_t>(sizeof(uint64_t))));
  p->keyCapacity = keyCapacity;
  p->variable = variable;
  p->minimumLength = minimumLength;
  p->maximumLength = maximumLength;
  p->alignment = alignment;
  p->storedAsIs = minimumLength;
  vhs1_reset(p);
  return p;
}

void vhs1_reset(SortPhase1* p) {
  p->areaNext = p->areaStart;
  p->minimumFree = p->areaEnd - p->areaStart;
  p->keyCount = 0;
}

SortPhase1* vhs1_current() { return static_cast<SortPhase1*>(vhctx()->sortPhase1); }

void vhs1_set_current(SortPhase1* p) { vhctx()->sortPhase1 = p; }

// ---- Phase 1 of a sort with file inputs --------------------------------------------------

namespace {

constexpr int32_t kBatch = 1024;

struct LoadSlot;

// The state of phase-1 control over the chain of loads.
struct Phase1Loop {
  Phase1ReadControl ring;
  LoadSlot* slots;
  int32_t slotCount;
  int32_t slotCapacity;
  int32_t ownContexts;     // 1: each load sorts with its own context copy, on a worker
  int32_t sortworkMode;
  int64_t remainingInput;  // -1 while input remains to be cut, 0 once all is cut
  // A run whose loads phase 1 folds by its summary starts with the plan's small folded loads
  // (folding); once one keeps most of its records (unfolded), the rest of the input goes to the
  // loads of a run that does not fold: kept with one more load for the rest when it fits in
  // memory, else each load written comes back at the size of grown.
  int32_t folding;
  int32_t unfolded;
  RsaLayout grown;
};

struct Phase1Loop;

struct Phase1State {
  SortRunState* run;
  Phase1Loop* loop;  // phase-1 control over the chain (file inputs), else the load cycle
  RsaChain chain;
  RecordStorageArea* load;
  SortworkStringWriter writer;
  LoadCycle cycle;
  int32_t prefix;
  int32_t longest;
  int32_t fixed;  // the fixed record length, 0 for variable records
  int64_t minimumLength;
  uint16_t cutSource;  // the number of the source whose records are being stored
  const Phase1LoadFold* fold;  // full loads go to it instead of their sorts, or none
};

// Sorts the full load and writes it to sortwork, or keeps it in memory as the last string; the
// next load to fill becomes current (vhs1load.h).
void nextLoad(Phase1State* p);

// Hands the load's records, in input order, to the fold and empties it for the next ones.
void foldLoad(Phase1State* p) {
  RecordStorageArea* load = p->load;
  if (load->entryCount > 0) p->fold->records(p->fold->owner, load->tableStart, load->entryCount);
  vh_rsa_empty(load);
}

void closeLoad(Phase1State* p, bool last) {
  if (p->fold != nullptr) {
    foldLoad(p);
    return;
  }
  if (p->loop != nullptr) {
    nextLoad(p);
    return;
  }
  p->load = vh_load_cycle_close(&p->cycle, p->load, last);
}

// Stores one record in the load, closing the full load first. Padded: a record shorter than
// the run's key minimum is padded with the key fill byte up to it.
template <bool kPadded = false>
inline void storeRecord(Phase1State* p, const unsigned char* data, int32_t length,
                        int32_t group = 0) {
  if (length > p->longest || (p->fixed != 0 && length != p->fixed)) {
    vhperr_raise(kMsgRecordLength, 1024, 0);
  }
  int32_t stored = length;
  if constexpr (kPadded) stored = std::max(length, p->run->keyMinimum);
  int64_t space = p->prefix + stored;
  const KeyAreaPlan* area = p->run->keyArea;
  uint64_t sequence = p->run->nextSequence;
  const auto number = static_cast<double>(sequence + 1);
  // Key values without a length of their own follow the data; their evaluation gives their
  // bytes. The longest section stored sizes the merge's rooms.
  int32_t section = 0;
  if (area != nullptr && area->variableCount > 0) {
    section = vh_stage_key_area_variable(area, data, length, p->cutSource, number);
    SortRunState* run = p->run;
    if (section > run->keyVariableLongest)
      run->keyVariableLongest =
          vh_key_area_variable_room(section, run->keyVariableLongest, run->keyVariableMost);
    space += section;
  }
  RecordStorageArea* load = p->load;
  if (load->entryCount >= load->tableCapacity ||
      load->recordCursor + space > load->areaStart + load->recordBytes) {
    closeLoad(p, false);
    load = p->load;
    if (load->recordCursor + space > load->areaStart + load->recordBytes) {
      if (section > 0) vh_raise_key_area_variable_beyond_load();
      vhinterr("SMRSALI", 2);
    }
  }
  unsigned char* at = load->recordCursor;
  ++p->run->nextSequence;
  for (int i = 7; i >= 0; --i) {
    at[i] = static_cast<unsigned char>(sequence);
    sequence >>= 8;
  }
  at += kSequenceBytes;
  unsigned char* keys = at;
  if (area != nullptr) {
    vh_build_key_area(area, at, data, length, p->cutSource, number);
    vh_key_area_set_group(area, at, group);
    vh_key_area_set_source(area, at, p->cutSource);
    at += area->length;
  }
  if (p->fixed == 0) {
    at[0] = static_cast<unsigned char>(length >> 8);
    at[1] = static_cast<unsigned char>(length);
    at += 2;
  }
  std::memcpy(at, data, static_cast<size_t>(length));
  if constexpr (kPadded) {
    if (stored > length) {
      std::memset(at + length, p->run->keyFill, static_cast<size_t>(stored - length));
    }
  }
  if (area != nullptr && area->variableCount > 0)
    vh_place_key_area_variable(area, keys, at, at + stored);
  load->tableStart[load->entryCount++] = at;
  load->recordCursor += space;
  if (length < load->shortestRecord) load->shortestRecord = length;
  ++p->run->recordsIn;
}

// Stores the records of a batch whose result is not -1 under the run's key end: records too
// short for a key part that may not be padded are discarded first (counted on counters, when
// given), and with a key minimum the short ones are padded. Without a key end each record is
// stored as it is, with no test of its length.
void storeSelected(Phase1State* p, InputCounters* counters, const unsigned char* const* data,
                   const int32_t* lengths, int32_t* results, int32_t n) {
  const SortRunState* run = p->run;
  if (run->shortestKeyed > 0) vh_discard_unkeyed_records(run, counters, lengths, results, n);
  if (run->keyMinimum > 0) {
    for (int32_t i = 0; i < n; ++i) {
      if (results[i] != -1) storeRecord<true>(p, data[i], lengths[i], results[i]);
    }
    return;
  }
  for (int32_t i = 0; i < n; ++i) {
    if (results[i] != -1) storeRecord(p, data[i], lengths[i], results[i]);
  }
}

// Makes the loads of phase 1 and the sortwork write buffer; the input buffer is the caller's.
void beginLoads(Phase1State* p, SortRunState* run, bool writer) {
  vhctx()->keyCompareContext = run->context;
  if (run->plan->phase1Layout.areaCount == 0) vh_plan_sort_run(run);
  p->run = run;
  p->prefix = vh_record_prefix(run);
  p->longest = run->recordLength;
  p->fixed = run->variable != 0 ? 0 : run->recordLength;
  vh_rsa_chain_create_or_fail(&run->plan->phase1Layout, 1, &p->chain);
  if (p->chain.areaCount < 1) vhinterr("SMRSALI", 1);
  p->load = p->chain.firstArea;
  vh_rsa_empty(p->load);
  const int64_t b = vh_block_size();
  const int64_t writeSize = std::max<int64_t>(run->plan->outputPlan.recordBufferSize / b * b, b);
  p->writer.capacity = writeSize;
  p->writer.directories = run->sortwork != nullptr ? run->sortwork->directories : nullptr;
  if (writer) {
    void* buffer = nullptr;
    int64_t obtained = 0;
    vh_allocate_buffer(writeSize, writeSize, 1, &buffer, &obtained);
    p->writer.buffer = static_cast<unsigned char*>(buffer);
  }
  // The loads take turns through the load cycle, as in phase 1 over files.
  vh_load_cycle_init(&p->cycle, run, &p->writer, &p->chain);
}

// Frees the sortwork write buffer. A split buffer swaps its halves at every write, so the
// allocation starts at whichever half lies lower.
void freeWriteBuffer(Phase1State* p) {
  unsigned char* start = p->writer.buffer;
  if (p->writer.spare != nullptr && p->writer.spare < start) start = p->writer.spare;
  void* buffer = start;
  vh_free_buffer(&buffer);
  p->writer.buffer = nullptr;
  p->writer.spare = nullptr;
}

// Sorts the last load into the last string (kept in memory) and frees the write buffer.
void endLoads(Phase1State* p) {
  if (p->load != nullptr) {
    if (p->load->entryCount > 0) {
      closeLoad(p, true);
    } else {
      vh_rsa_chain_free(p->chain.firstArea);
    }
  }
  freeWriteBuffer(p);
  vhmem_update_peak_rss();
}

// Cuts [begin, end) of the source numbered sourceNumber into records of the run's source;
// returns the bytes of a partial record left at the end.
int64_t cutRecords(Phase1State* p, const unsigned char* begin, const unsigned char* end,
                   uint16_t sourceNumber) {
  SortRunState* run = p->run;
  RecordSource* source = run->source;
  const auto* block = static_cast<const RecordSourceBlock*>(source->block);
  SelectionBlock* selection = vhselct_source_block(source);
  const unsigned char* records[kBatch];
  const unsigned char* data[kBatch];
  int32_t lengths[kBatch];
  int32_t results[kBatch];
  const bool format1 = source->kind == kSourcePrefixed && block->format == 1;
  const int64_t prefix = block->prefix;
  const unsigned char* at = begin;
  for (;;) {
    int32_t n = 0;
    while (n < kBatch) {
      int64_t left = end - at;
      int64_t span;
      if (format1) {
        if (left < prefix + 2) break;
        int32_t length = at[prefix] * 256 + at[prefix + 1];
        if (length > p->longest) vhperr_raise(kMsgRecordLength, 1024, 0);
        span = prefix + 2 + length;
      } else {
        span = prefix + block->fixedLength;
      }
      if (left < span) break;
      records[n++] = at;
      at += span;
    }
    if (n == 0) break;
    p->cutSource = sourceNumber;
    vhslctr(source, records, n, nullptr, selection, results, data, lengths, sourceNumber);
    storeSelected(p, nullptr, data, lengths, results, n);
    if (n < kBatch) break;
  }
  return end - at;
}

// What the split of one buffer needs: the phase, and the input the buffer was read from when
// its records are cut by the input's record procedure (none: by the run's record source); the
// number of the source the buffer was read from either way.
struct SplitContext {
  Phase1State* phase;
  FileInputEntry* entry;
  uint16_t sourceNumber;
};

// Stores the records of a batch of the split's input that pass the run's source selection.
void selectAndStore(void* context, const unsigned char** data, int32_t* lengths, int32_t n) {
  auto* c = static_cast<SplitContext*>(context);
  Phase1State* p = c->phase;
  RecordSource* source = p->run->source;
  SelectionBlock* selection = vhselct_source_block(source);
  const unsigned char* kept[kCutBatch];
  int32_t keptLengths[kCutBatch];
  int32_t results[kCutBatch];
  vhslctr(source, data, n, lengths, selection, results, kept, keptLengths,
          c->entry->sourceNumber);
  p->cutSource = c->entry->sourceNumber;
  TagSortRun* tag = p->run->tag;
  auto* counters = static_cast<InputCounters*>(c->entry->recordLevel->counters);
  if (tag == nullptr) {
    storeSelected(p, counters, kept, keptLengths, results, n);
    return;
  }
  // A tag record pads every key part; one that may not be padded still needs its record.
  if (p->run->shortestKeyed > 0) {
    vh_discard_unkeyed_records(p->run, counters, keptLengths, results, n);
  }
  for (int32_t i = 0; i < n; ++i) {
    if (results[i] == -1) continue;
    storeRecord(p, vh_tag_run_record(tag, kept[i], keptLengths[i]), tag->recordLength);
  }
}

int64_t splitBuffer(void* context, unsigned char* begin, unsigned char* end, int ended) {
  auto* c = static_cast<SplitContext*>(context);
  if (c->entry == nullptr) return cutRecords(c->phase, begin, end, c->sourceNumber);
  TagSortRun* tag = c->phase->run->tag;
  if (tag != nullptr) {
    vh_tag_run_range(tag, begin, end,
                     static_cast<int32_t>(c->entry - c->phase->run->inputs->entries));
  }
  int64_t left = vh_cut_input_range(c->entry, begin, end, selectAndStore, c);
  if (ended != 0 && c->entry->stopAfter < 0) {
    // The input's own stop-after count ended it: what it left unfinished lies past its last
    // kept record and is dropped with the rest, not repaired as a last record.
    left = 0;
  } else if (ended != 0) {
    // The input has ended: what it left unfinished is its last record, repaired or not.
    if (tag != nullptr) vh_tag_run_rest(tag, end - left);
    vh_finish_input_range(c->entry, end - left, left, selectAndStore, c);
    left = 0;
  }
  return left;
}

// Input buffers of the phase-1 file loop: one is cut while the next is read.
constexpr int32_t kInputBuffers = 2;

// ---- Phase-1 control over the chain of loads -------------------------------------------

// A load of the chain with its own comparison context (when sorts may run on workers) and its
// sort step while one is in flight.
struct LoadSlot {
  RecordStorageArea* load;
  KeyCompareContext* context;
  StepContext* step;
  int32_t finished;  // its step's completion has been taken
};

void initSlots(Phase1State* p, const RsaLayout& layout) {
  Phase1Loop* loop = p->loop;
  // A run that gives its folded loads up adds the plain ones: two at most.
  loop->slotCapacity =
      std::max(std::max(layout.largestCount, layout.areaCount), p->chain.areaCount) + 1 +
      (loop->folding != 0 ? 2 : 0);
  loop->slots = static_cast<LoadSlot*>(vhgtmef(sizeof(LoadSlot) * loop->slotCapacity));
  std::memset(loop->slots, 0, sizeof(LoadSlot) * loop->slotCapacity);
  loop->ownContexts = p->chain.areaCount >= 2 && vhppctl_cpu_workers() >= 1 &&
                      vh_load_keys_copyable(p->run->context);
}

LoadSlot* slotOf(Phase1Loop* loop, const SortRunState* run, RecordStorageArea* load) {
  for (int32_t i = 0; i < loop->slotCount; ++i) {
    if (loop->slots[i].load == load) return &loop->slots[i];
  }
  if (loop->slotCount >= loop->slotCapacity) vhinterr("SMRSALI", 3);
  LoadSlot* slot = &loop->slots[loop->slotCount++];
  slot->load = load;
  slot->context = loop->ownContexts ? vh_load_context_copy(run->context) : nullptr;
  return slot;
}

void freeSlots(Phase1Loop* loop) {
  vhfrmef(reinterpret_cast<void**>(&loop->slots));
  loop->slotCount = 0;
}

void ensureWriteBuffer(Phase1State* p) {
  if (p->writer.buffer != nullptr) return;
  void* buffer = nullptr;
  int64_t obtained = 0;
  vh_allocate_buffer(p->writer.capacity, p->writer.capacity, 1, &buffer, &obtained);
  p->writer.buffer = static_cast<unsigned char*>(buffer);
}

// Starts the sort of a full load: on a CPU worker when it has its own comparison context and the
// run has workers, else inline (then it is already posted).
void startLoadSort(Phase1State* p, RecordStorageArea* load) {
  Phase1Loop* loop = p->loop;
  LoadSlot* slot = slotOf(loop, p->run, load);
  vh_load_sort_prepare(p->run, load, slot->context);
  slot->finished = 0;
  if (slot->context != nullptr) {
    slot->step = vh_start_phase1_step(kStepSort, load);
  } else {
    slot->step = nullptr;
    vh_run_phase1_step(kStepSort, load, vh_time_trace_table());
  }
}

// A load kept most of its records: the rest of the input goes to the loads the plan gives a run
// that does not fold, in the memory the loads made so far leave (vh_plan_unfolded_loads), cut as
// the plain plan's are (two taking turns when sorts go to workers). When the rest fits in them,
// the sorted loads are kept and the plain loads are made at once; otherwise each load comes back
// from its write at the plain size.
void unfoldLoads(Phase1State* p) {
  Phase1Loop* loop = p->loop;
  loop->unfolded = 1;
  int64_t held = 0;
  for (const RecordStorageArea* a = p->chain.firstArea; a != nullptr; a = a->next) {
    held += a->recordBytes + 8 * int64_t{a->tableCapacity};
  }
  RsaLayout plain{};
  const int fits = vh_plan_unfolded_loads(p->run, held, p->run->recordsIn, &plain);
  loop->grown = vh_load_cycle_layout(p->run);
  if (fits == 0) return;
  RsaLayout& planned = p->run->plan->phase1Layout;
  planned = loop->grown;
  for (int32_t i = 0; i < loop->grown.areaCount; ++i) {
    if (vh_add_phase1_area(&planned, &loop->ring, &p->chain) == 0) break;
  }
  planned.largestCount = p->chain.areaCount;
  loop->sortworkMode = 1;
}

// A load just written, before it goes back to the input: after the run gave up its folded loads,
// one smaller than the plain loads is allocated again at their size.
void regrowWrittenLoad(Phase1State* p, RecordStorageArea* load) {
  if (p->loop->unfolded == 0 || p->loop->remainingInput == 0) return;
  vh_load_regrow(&p->loop->grown, load);
}

// Takes completions until the oldest sorting load's sort is done; a step that completes out of
// order is marked on its own load first. Then the load is sorted and the write decision runs.
void completeOldestSort(Phase1State* p) {
  Phase1Loop* loop = p->loop;
  RsaChain* chain = &p->chain;
  RecordStorageArea* load = chain->sortedCursor;
  LoadSlot* slot = slotOf(loop, p->run, load);
  if (slot->finished == 0 && slot->step != nullptr) vh_wait_step(slot->step);
  while (slot->finished == 0) {
    StepContext* done = vh_take_step_completion();
    if (done == nullptr) vhinterr("vhs1ctl", 651);
    int32_t type = 0;
    void* node = nullptr;
    vhPh1CpuCheck(done, &type, &node);
    if (type != kStepSort) vhinterr("vhs1ctl", 652);
    slotOf(loop, p->run, static_cast<RecordStorageArea*>(node))->finished = 1;
  }
  slot->step = nullptr;
  const int32_t stored = load->entryCount;
  vh_load_sort_after(p->run, load);
  chain->sortedCursor = load->next;
  if (loop->folding != 0 && loop->unfolded == 0 && loop->remainingInput != 0 &&
      vh_load_folds_poorly(stored, load->entryCount) != 0) {
    unfoldLoads(p);
  }
  vh_decide_write(loop->remainingInput, loop->sortworkMode, p->run->plan, chain, &loop->ring);
}

// Writes the load at the fifth cursor to sortwork as a string and hands it back for input.
void writeOldestChosen(Phase1State* p) {
  ensureWriteBuffer(p);
  vh_load_write_out(p->run, &p->writer, p->chain.writeCursor);
  regrowWrittenLoad(p, p->chain.writeCursor);
  vh_phase1_ring_return(&p->loop->ring, &p->chain);
}

// The cycle of phase-1 control: full loads get their sorts, chosen sorted loads are written,
// sorts complete oldest first. Returns once a load is free for input, or, at the end (final),
// once every sort has completed and every chosen load is written.
void drivePhase1(Phase1State* p, bool final) {
  Phase1Loop* loop = p->loop;
  RsaChain* chain = &p->chain;
  for (;;) {
    while (chain->sortCursor != chain->fillCursor) {
      RecordStorageArea* full = chain->sortCursor;
      chain->sortCursor = full->next;
      startLoadSort(p, full);
    }
    if (chain->writeCursor != chain->keepCursor) {
      writeOldestChosen(p);
      continue;
    }
    if (!final && chain->fillCursor != nullptr) return;
    if (chain->sortedCursor != chain->sortCursor) {
      completeOldestSort(p);
      continue;
    }
    if (final) return;
    // Every load is sorted and kept: one must be written (or a load added) before input goes on.
    RecordStorageArea* before = chain->keepCursor;
    vh_decide_write(loop->remainingInput, loop->sortworkMode, p->run->plan, chain, &loop->ring);
    if (chain->fillCursor != nullptr) continue;
    if (chain->keepCursor == before) {
      if (chain->keepCursor == chain->sortedCursor) vhinterr("SMRSALI", 2);
      chain->keepCursor = chain->keepCursor->next;
    }
  }
}

// The load being filled is full: it waits for its sort and the next free load becomes current.
void nextLoad(Phase1State* p) {
  RsaChain* chain = &p->chain;
  chain->fillCursor = chain->fillCursor->next;
  drivePhase1(p, false);
  p->load = chain->fillCursor;
}

// The end of input: the last load is sorted with the others; the sorted loads not chosen for
// writing stay in memory as strings (in chain order); the free loads give their memory back.
void endPhase1Loop(Phase1State* p) {
  Phase1Loop* loop = p->loop;
  RsaChain* chain = &p->chain;
  if (p->load != nullptr && p->load->entryCount > 0) chain->fillCursor = p->load->next;
  loop->remainingInput = 0;
  drivePhase1(p, true);
  for (RecordStorageArea* a = chain->keepCursor; a != chain->sortedCursor; a = a->next) {
    vh_load_keep(p->run, a);
  }
  for (RecordStorageArea* a = chain->fillCursor; a != nullptr; a = a->next) vh_rsa_free(a);
  p->load = nullptr;
  freeSlots(loop);
}

// The cut routine of the ring's read buffers: the read state cuts what its last read placed.
int64_t cutReadBuffer(void* context, unsigned char*, unsigned char*, int) {
  return vh_split_buffer(static_cast<InputReadState*>(context));
}

}  // namespace

void vh_phase1_push_begin(SortRunState* run) {
  auto* p = static_cast<Phase1State*>(vhgtmef(sizeof(Phase1State)));
  std::memset(p, 0, sizeof(Phase1State));
  beginLoads(p, run, true);
  run->pushState = p;
}

void vh_phase1_push(SortRunState* run, const unsigned char* data, int32_t length,
                    int32_t group) {
  auto* p = static_cast<Phase1State*>(run->pushState);
  if (p == nullptr) vhinterr("SMRSAFT", 3);
  if (run->keyMinimum > 0) {
    storeRecord<true>(p, data, length, group);
  } else {
    storeRecord(p, data, length, group);
  }
}

void vh_phase1_push_end(SortRunState* run) {
  auto* p = static_cast<Phase1State*>(run->pushState);
  if (p == nullptr) vhinterr("SMRSAFT", 3);
  endLoads(p);
  // Every load is sorted: the merge gets the memory of the distribution tables.
  vh_dsort_release_tables(vhctx()->dsortState);
  run->pushState = nullptr;
  vhfrmef(reinterpret_cast<void**>(&p));
}

int vh_phase1_files_readable(const SortRunState* run) {
  if (run->source == nullptr || run->inputs == nullptr) return 0;
  // Inputs with an input record procedure are cut by it; the others by the source's kind.
  const bool byProcedure = run->inputs->count > 0 && run->inputs->entries[0].recordLevel != nullptr;
  return byProcedure || run->source->kind == kSourceFixed || run->source->kind == kSourcePrefixed
             ? 1
             : 0;
}

namespace {

// The most record bytes of the load of a folded phase 1: it goes to the fold and is filled
// again, and a small load stays in the caches between the two.
constexpr int64_t kFoldedLoadBytes = int64_t{1} << 20;

// The planned layout cut to one load of at most kFoldedLoadBytes (at least one record of the
// longest length with the most key values it may carry), its key entries in the same share.
RsaLayout foldedLayout(RsaLayout layout, const SortRunState* run) {
  const int64_t span = (vh_record_prefix(run) + run->recordLength + run->keyVariableMost + 7) / 8 * 8;
  const int64_t bytes = std::max(kFoldedLoadBytes, span);
  layout.areaCount = 1;
  layout.largestCount = 1;
  if (layout.recordBytes > bytes) {
    const double share = static_cast<double>(bytes) / static_cast<double>(layout.recordBytes);
    layout.keyEntries =
        std::max<int32_t>(static_cast<int32_t>(layout.keyEntries * share), 1);
    layout.recordBytes = bytes;
    layout.minimumRecordBytes = std::min(layout.minimumRecordBytes, bytes);
    layout.minimumKeyEntries = std::min(layout.minimumKeyEntries, layout.keyEntries);
  }
  layout.firstAreaLimit = layout.recordBytes;
  return layout;
}

// Phase 1 over the file inputs: full loads are sorted (written to sortwork while input remains,
// the last kept for the merge), or with a fold handed to it.
void phase1Files(SortRunState* run, const Phase1LoadFold* fold) {
  if (run->source == nullptr || run->inputs == nullptr) vhinterr("SMRSAFT", 1);
  const bool byProcedure = run->inputs->count > 0 && run->inputs->entries[0].recordLevel != nullptr;
  if (vh_phase1_files_readable(run) == 0) vhinterr("SMRSAFT", 2);
  vhctx()->keyCompareContext = run->context;
  if (run->plan->phase1Layout.areaCount == 0) vh_plan_sort_run(run);
  Phase1State p{};
  p.run = run;
  p.fold = fold;
  p.prefix = vh_record_prefix(run);
  p.longest = run->recordLength;
  p.fixed = run->variable != 0 ? 0 : run->recordLength;
  const RsaLayout layout =
      fold != nullptr ? foldedLayout(vh_load_cycle_layout(run), run) : vh_load_cycle_layout(run);
  vh_rsa_chain_create_or_fail(&layout, 1, &p.chain);
  if (p.chain.areaCount < 1) vhinterr("SMRSALI", 1);
  // Buffers: the input buffer with a carry area in front, the sortwork write buffer.
  const int64_t b = vh_block_size();
  const int64_t alignment = vh_buffer_alignment();
  const auto* block = static_cast<const RecordSourceBlock*>(run->source->block);
  int64_t inputRecord = block->prefix + run->recordLength +
                        (run->source->kind == kSourcePrefixed && block->format == 1 ? 2 : 0);
  if (byProcedure) {
    for (int32_t i = 0; i < run->inputs->count; ++i) {
      inputRecord = std::max(inputRecord, vh_input_longest_record(run->inputs->entries[i].recordLevel));
    }
  }
  const int64_t carry = vh_carry_offset(inputRecord, alignment);
  int64_t room = std::max<int64_t>(run->plan->bufferPlan.inputBufferSize / b * b, b);
  // Plain files smaller than the planned read take buffers of their size (and room for a record
  // longer than they are, should they grow): the first touch of a large page of the buffer
  // zeroes it whole, 2 MiB for a file of a few records.
  const int64_t fileBytes = vh_input_file_bytes(run->inputs);
  if (fileBytes >= 0) {
    const int64_t fitted = std::max((fileBytes + b) / b * b, (inputRecord + b - 1) / b * b + b);
    room = std::min(room, fitted);
  }
  // Two input buffers: while one is cut, the next read fills the other (on the inputs' I/O
  // worker when the run has one).
  void* inputBuffers[kInputBuffers] = {};
  int64_t obtained = 0;
  // Each read fills a buffer whole: large pages take its first touch in a few faults.
  for (void*& buffer : inputBuffers) {
    vh_allocate_buffer(carry + room, carry + room, 1, &buffer, &obtained);
    vh_advise_large_pages(buffer, carry + room);
  }
  const int64_t writeSize = std::max<int64_t>(run->plan->outputPlan.recordBufferSize / b * b, b);
  p.writer.capacity = writeSize;
  p.writer.directories = run->sortwork != nullptr ? run->sortwork->directories : nullptr;
  // The loads go round the chain under phase-1 control; the input is read through the ring.
  Phase1Loop loop{};
  p.loop = &loop;
  loop.remainingInput = -1;
  loop.sortworkMode = run->modes != nullptr ? run->modes->sortworkMode : 2;
  loop.folding = fold == nullptr && loop.sortworkMode == 2 && vh_plan_folds_loads(run) != 0;
  if (loop.sortworkMode != 1) ensureWriteBuffer(&p);
  vh_writer_split(&p.writer, p.prefix + p.longest);
  Phase1InputBuffer input[kInputBuffers];
  for (int32_t i = 0; i < kInputBuffers; ++i) {
    input[i] = Phase1InputBuffer{i + 1 < kInputBuffers ? &input[i + 1] : nullptr,
                                 static_cast<unsigned char*>(inputBuffers[i]), carry + room, 0};
  }
  vh_phase1_ring_init(&loop.ring, &p.chain, input, kInputBuffers, 2);
  initSlots(&p, layout);
  p.load = p.chain.fillCursor;
  // Each buffer is read after the carry area that takes the unfinished record of the one before.
  SplitContext split{&p, nullptr, 0};
  InputReadState reading{};
  reading.procedure = splitBuffer;
  reading.procedureContext = &split;
  reading.position = InputPosition{1, 1};
  if (run->tag != nullptr) {
    if (!byProcedure)
      vh_raise_not_built(
          "not built: tag sorts of records not read by the inputs' record procedures");
    vh_tag_run_follow(run->tag, &reading);
  }
  vhsinit(run->inputs);
  reading.position = startOfRecords(run->inputs);
  // The read lives in the invocation's memory: after a failure a worker may still complete it
  // until the sort core ends its workers.
  auto* pending = static_cast<InputRead*>(vhgtmef(sizeof(InputRead)));
  std::memset(static_cast<void*>(pending), 0, sizeof(InputRead));
  InputRead& read = *pending;
  Phase1RingNode* node = vh_phase1_ring_start_read(&loop.ring);
  if (node == nullptr) vhinterr("vhs1ctl", 1);
  int32_t readInput = run->inputs->current;
  vh_input_read_start(run->inputs, &read, node->buffer + carry, room);
  for (;;) {
    if (vhintr_poll() != 0) {
      vh_input_read_abandon(&read);
      vhperr_raise(77, 1024, 0);  // an interrupt stops the run here
    }
    int64_t bytes = 0;
    const int result = vh_input_read_finish(run->inputs, &read, &bytes);
    FileInputEntry* readEntry =
        readInput < run->inputs->count ? &run->inputs->entries[readInput] : nullptr;
    split.entry = byProcedure ? readEntry : nullptr;
    split.sourceNumber = readEntry != nullptr ? readEntry->sourceNumber : 0;
    vh_place_carry(&reading, node->buffer, node->capacity, inputRecord, bytes, result);
    vh_input_read_done(node, reading.dataStart, reading.dataLength, result, run->inputs,
                       &loop.ring);
    // The buffer the carried record came from is free: the next read fills it while this one
    // is cut.
    node = nullptr;
    if (result != kAllInputEnded) {
      node = vh_phase1_ring_start_read(&loop.ring);
      if (node == nullptr) vhinterr("vhs1ctl", 2);
      readInput = run->inputs->current;
      vh_input_read_start(run->inputs, &read, node->buffer + carry, room);
    }
    vhsiprc(run->source, &loop.ring, cutReadBuffer, &reading);
    if (result != 42) reading.position = startOfRecords(run->inputs);  // the next input afresh
    if (result == kAllInputEnded) break;
    // Once a stop-after count has run out no later record is kept: the rest is not read.
    SelectionBlock* selection = vhselct_source_block(run->source);
    if (selection != nullptr && (selection->preStopAfter < 0 || selection->postStopAfter < 0)) {
      vh_input_read_abandon(&read);
      break;
    }
  }
  vhfrmef(reinterpret_cast<void**>(&pending));
  if (fold != nullptr) {
    // The last load goes to the fold too; no load becomes a string.
    foldLoad(&p);
    vh_rsa_chain_free(p.chain.firstArea);
    p.load = nullptr;
    freeSlots(&loop);
  } else {
    endPhase1Loop(&p);
  }
  vh_phase1_inputs_close(run->inputs, &loop.ring, input, kInputBuffers);
  freeWriteBuffer(&p);
  vhmem_update_peak_rss();
}

}  // namespace

void vh_phase1_files(SortRunState* run) { phase1Files(run, nullptr); }

void vh_phase1_files_folded(SortRunState* run, const Phase1LoadFold& fold) {
  phase1Files(run, &fold);
}

void vh_run_phase1_by_plan(SortRunState* run) {
  // Every sort plans kind 1 (memory loads and the event loop); 0 is a run not planned yet.
  if (run->modes != nullptr && run->modes->planKind != 1 && run->modes->planKind != 0) {
    vhinterr("SMRSAFT", 8);
  }
  vh_phase1_files(run);
}
