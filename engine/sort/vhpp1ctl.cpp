// Parallel phase 1 of a sort over files; see vhpp1ctl.h.
//
// Everything here but the step bodies runs on the thread that drives the invocation: the queues,
// the loads, the read buffers and the sortwork bookkeeping are touched by it alone. A buffer, its
// partition and its load belong to the 'K' step from its start until its completion is taken; a
// load belongs to its 'S' step the same way.
#include "engine/sort/vhpp1ctl.h"

#include "engine/sort/vhkeyarea.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cstdio>

#include "engine/api/InvocationContext.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhintr.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhqueue.h"
#include "engine/api/vhswitch.h"
#include "engine/fields/RecordInstance.h"
#include "engine/sort/vhbfral.h"
#include "engine/sort/vhchkliv.h"
#include "engine/sort/vhdasrsa.h"
#include "engine/sort/vhfbfc.h"
#include "engine/records/vhblksz.h"
#include "engine/records/vhfrchk.h"
#include "engine/sort/vhinmsrt.h"
#include "engine/sort/vhkeyfit.h"
#include "engine/sort/vhkeyref.h"
#include "engine/sort/vhmrgpass.h"
#include "engine/sort/vhmpptype.h"
#include "engine/sort/vhntgso.h"
#include "engine/sort/vhOutputRecordSet.h"
#include "engine/sort/vhp1plan.h"
#include "engine/sort/vhpp1mem.h"
#include "engine/sort/vhppagg.h"
#include "engine/tasks/vhppctl.h"
#include "engine/tasks/vhrpini.h"
#include "engine/sort/vhrsa.h"
#include "engine/sort/vhsrcin.h"
#include "engine/sort/vhsrtpln.h"
#include "engine/sort/vhstep.h"
#include "engine/sort/vhswdir.h"
#include "engine/sort/vhswio.h"
#include "engine/sort/vhswpar.h"
#include "engine/sort/vhplcahead.h"
#include "engine/sort/vhworker.h"
#include "engine/tasks/vhsum.h"

namespace {

// Records one call of an input record procedure or one selection pass handles.
constexpr int32_t kBatch = 1024;
// Table entries kept back for the repaired last record of an input.
constexpr int32_t kRepairReserve = 64;
// A record table entry: the record's address and its length.
constexpr int64_t kTableBytesPerEntry = sizeof(unsigned char*) + sizeof(int32_t);
constexpr int kMsgNotMaximized = 1501;
constexpr int kMsgMoreMemoryForCpus = 1404;
// The size an input of unknown size is planned at: the least data size the parallel control takes.
constexpr int64_t kUnsizedDataBytes = 104857600;
// The most record bytes of a load that carries records to an aggregation: loads go round and
// round, and each is cleared by the system once, when first touched (four loads of 8 MiB took
// about a tenth of a 10M-record aggregation's CPU in that clearing).
constexpr int64_t kAggregatedLoadBytes = int64_t{1} << 20;
// A stretch one 'T' step touches ahead of the records: two large pages, so that a key-building
// step that finds every worker touching waits little for one.
constexpr int64_t kPrefaultBytes = int64_t{4} << 20;

// Scratch of the cut on the control's thread.
struct CutScratch {
  char* pointers[kBatch];
  int32_t lengths[kBatch];
  const unsigned char* records[kBatch];
  const unsigned char* data[kBatch];
  int32_t dataLengths[kBatch];
  int32_t results[kBatch];
};

// Parts compared by a routine may keep a private work area: such keys cannot sort in several
// loads at once.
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
  std::memcpy(keys->parts, from->keys->parts, sizeof(KeyPart) * from->keys->partCount);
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

CountedList* queue(ParallelPhase1Control* c, int n) { return &c->queues[n]; }

// 1 while records may still arrive for the loads.
bool inputContinues(const ParallelPhase1Control* c) {
  return c->allInputEnded == 0 || c->cutting != nullptr ||
         c->queues[kQueueSplitBuffers].count > 0 || c->keysInFlight > 0;
}

// 1 while the started read has not completed on the I/O worker.
bool readInFlight(const ParallelPhase1Control* c) {
  return c->reading != nullptr && c->read->io != nullptr &&
         std::atomic_ref<int32_t>(c->read->io->completed).load(std::memory_order_acquire) == 0;
}

// 1 when the started read can be booked: it has completed and the buffer cut before it has given
// up its partial last record.
bool readBookable(const ParallelPhase1Control* c) {
  return c->reading != nullptr && c->cutting == nullptr && !readInFlight(c);
}

// ---- Cutting (step 'R') ---------------------------------------------------------------------

// 1 when the selection keeps every record as it is: no blank dropping, skip or stop-after count
// and no condition.
bool selectionIdle(const SelectionBlock* selection) {
  return selection == nullptr ||
         (selection->dropBlank == 0 && selection->preSkip == 0 && selection->preStopAfter == 0 &&
          selection->postSkip == 0 && selection->postStopAfter == 0 &&
          selection->condition == nullptr);
}

// Appends the records of a batch that pass the source's selection to the buffer's table;
// records too short for a key part that may not be padded are discarded here, on the control's
// thread, as the serial phase 1 does.
void selectInto(ParallelPhase1Control* c, Phase1ReadBuffer* b, CutScratch* s,
                const unsigned char* const* records, const int32_t* lengths, int32_t n) {
  RecordSource* source = c->run->source;
  SelectionBlock* selection = vhselct_source_block(source);
  // Without anything to select each record is its cut data and length (no results: all kept).
  const unsigned char* const* data = records;
  const int32_t* dataLengths = lengths;
  const int32_t* results = nullptr;
  if (source->kind != kSourceLengthArray || lengths == nullptr || !selectionIdle(selection) ||
      c->run->shortestKeyed != 0) {
    vhslctr(source, records, n, lengths, selection, s->results, s->data, s->dataLengths,
            b->entry != nullptr ? b->entry->sourceNumber : 0);
    if (c->run->shortestKeyed > 0) {
      RecLevelProcInfo* level = b->entry != nullptr ? b->entry->recordLevel : nullptr;
      auto* counters = level != nullptr ? static_cast<InputCounters*>(level->counters) : nullptr;
      vh_discard_unkeyed_records(c->run, counters, s->dataLengths, s->results, n);
    }
    data = s->data;
    dataLengths = s->dataLengths;
    results = s->results;
  }
  int32_t at = b->count;
  for (int32_t i = 0; i < n; ++i) {
    if (results != nullptr && results[i] == -1) continue;
    const int32_t length = dataLengths[i];
    // Checked here, on the control's thread, so that a worker never meets a bad length.
    if (length > c->longest || (c->fixed != 0 && length != c->fixed) || length < 0) {
      vhperr_raise(kMsgRecordLength, 1024, 0);
    }
    b->data[at] = data[i];
    b->lengths[at] = length;
    b->groups[at] = results != nullptr ? results[i] : 0;
    ++at;
  }
  b->count = at;
}

// Cuts [cursor, cursor + left) by the run's record source kind; stops when the table is full.
void cutBySource(ParallelPhase1Control* c, Phase1ReadBuffer* b, CutScratch* s, int32_t limit) {
  RecordSource* source = c->run->source;
  const auto* block = static_cast<const RecordSourceBlock*>(source->block);
  const bool format1 = source->kind == kSourcePrefixed && block->format == 1;
  const int64_t prefix = block->prefix;
  const unsigned char* at = b->cursor;
  const unsigned char* end = b->cursor + b->left;
  for (;;) {
    const int32_t room = std::min(kBatch, limit - b->count);
    if (room <= 0) break;
    int32_t n = 0;
    while (n < room) {
      const int64_t left = end - at;
      int64_t span;
      if (format1) {
        if (left < prefix + 2) break;
        const int32_t length = at[prefix] * 256 + at[prefix + 1];
        if (length > c->longest) vhperr_raise(kMsgRecordLength, 1024, 0);
        span = prefix + 2 + length;
      } else {
        span = prefix + block->fixedLength;
      }
      if (left < span) break;
      s->records[n++] = at;
      at += span;
    }
    if (n > 0) selectInto(c, b, s, s->records, nullptr, n);
    if (n < room) break;
  }
  b->left = end - at;
  b->cursor = const_cast<unsigned char*>(at);
}

// Cuts the bytes through the input's record procedure; stops when the table is full.
void cutByProcedure(ParallelPhase1Control* c, Phase1ReadBuffer* b, CutScratch* s, int32_t limit,
                    FileInputEntry* e, unsigned char* begin, int64_t bytes, unsigned char** rest) {
  RecLevelProcInfo* info = e->recordLevel;
  auto procedure = reinterpret_cast<InputRecordProcedure>(info->inputRecordProcedure);
  const auto* counters = static_cast<const InputCounters*>(info->counters);
  int32_t prefix = 0;
  int32_t fixedLength = 0;
  if (info->code == kLevelInputFixed) {
    const auto* f = static_cast<const FixedInputFormat*>(info->format);
    prefix = f->prefixLength;
    fixedLength = f->recordLength;
  } else if (info->code == kLevelInputVariable) {
    prefix = static_cast<const VariableInputFormat*>(info->format)->prefixLength;
  }
  char* cursor = reinterpret_cast<char*>(begin);
  char* end = reinterpret_cast<char*>(begin) + bytes;
  for (;;) {
    const int32_t room = std::min(kBatch, limit - b->count);
    if (room <= 0) break;
    int32_t count = room;
    char* start = cursor;
    // The records' input positions serve tags only, which the parallel control never has.
    procedure(&e->recordPosition, info, e->record, nullptr, end - cursor, s->pointers,
              s->lengths, nullptr, &cursor, &count);
    vh_advance_position(&e->recordPosition, cursor - start);
    e->record->recordsReadBefore = counters->recordsRead;
    for (int32_t i = 0; i < count; ++i) {
      const auto* at = reinterpret_cast<const unsigned char*>(s->pointers[i]);
      switch (info->code) {
        case kLevelInputFixed:
          s->records[i] = at + prefix;
          s->lengths[i] = fixedLength;
          break;
        case kLevelInputStream:
          s->records[i] = at;
          break;
        default:  // variable records arrive in the internal form: a 2-byte length first
          s->lengths[i] = at[0] << 8 | at[1];
          s->records[i] = at + 2 + prefix;
          break;
      }
    }
    const int32_t cut = count;
    if (e->dropBlank != 0 || e->stopAfter != 0) {
      count = vh_keep_within_input_limits(e, s->records, s->lengths, count);
    }
    if (count > 0) selectInto(c, b, s, s->records, s->lengths, count);
    if (cut < room) break;
  }
  *rest = reinterpret_cast<unsigned char*>(cursor);
}

// Cuts the buffer's uncut bytes into its table. When the table fills first, the buffer keeps the
// rest for the next cut; else the partial record at the end is carried in front of the next read,
// or, at the end of its input, reported and repaired.
void cutBuffer(ParallelPhase1Control* c, Phase1ReadBuffer* b) {
  auto* s = static_cast<CutScratch*>(c->cutScratch);
  b->first = 0;
  b->count = 0;
  b->sequence = c->run->nextSequence;
  const int32_t limit = b->capacity - kRepairReserve;
  const int64_t cutStart = b->left;
  FileInputEntry* e = b->entry;
  if (c->byProcedure && e != nullptr) {
    unsigned char* rest = nullptr;
    cutByProcedure(c, b, s, limit, e, b->cursor, b->left, &rest);
    b->left -= rest - b->cursor;
    b->cursor = rest;
  } else {
    cutBySource(c, b, s, limit);
  }
  b->moreToCut = b->count >= limit && b->left > 0 ? 1 : 0;
  b->cutBytes = cutStart - b->left;
  if (b->moreToCut == 0) {
    if (b->readResult != 42) {
      // The input has ended: what it left unfinished is its last record, repaired or not; when
      // its own stop-after count ended it, those bytes lie past its last kept record and are
      // dropped with the rest.
      if (c->byProcedure && e != nullptr) {
        if (b->left > 0 && e->stopAfter >= 0) {
          char* block = nullptr;
          int64_t length = 0;
          vhlrinc(e->record, nullptr, reinterpret_cast<char*>(b->cursor), b->left, &block, &length,
                  e->recordLevel);
          if (block != nullptr && length > 0) {
            b->repaired = block;
            unsigned char* rest = nullptr;
            cutByProcedure(c, b, s, b->capacity, e, reinterpret_cast<unsigned char*>(block),
                           length, &rest);
          } else if (block != nullptr) {
            vhfrmef(reinterpret_cast<void**>(&block));
          }
        } else if (b->left <= 0 && e->stopAfter >= 0) {
          // Every byte was cut; an over-long last record may still wait for its terminator.
          vhCompleteLastRecord(e->recordLevel, e->record, 0);
        }
      } else if (b->left > 0) {
        // A record cut short by the end of its input file.
        vhperr_raise(kMsgRecordLength, 1024, 0);
      }
      b->cursor += b->left;
      b->left = 0;
    } else {
      if (b->left > b->carryRoom) vhinterr("SMSPART", 1);
      std::memcpy(c->carry, b->cursor, static_cast<size_t>(b->left));
      c->carryLength = b->left;
      b->cursor += b->left;
      b->left = 0;
    }
  }
  c->run->nextSequence += static_cast<uint64_t>(b->count);
  c->run->recordsIn += b->count;
}

void recycleBuffer(ParallelPhase1Control* c, Phase1ReadBuffer* b) {
  if (b->repaired != nullptr) vhfrmef(reinterpret_cast<void**>(&b->repaired));
  b->partition = nullptr;
  b->area = nullptr;
  b->count = 0;
  b->first = 0;
  vh_list_append(queue(c, kQueueFreeBuffers), b);
}

void startStep(ParallelPhase1Control* c, int32_t type, void* node);
void startPlacedAhead(ParallelPhase1Control* c);
void planVaryingPrefaults(ParallelPhase1Control* c, const Phase1ReadBuffer* b);

// Without CPU workers a buffer is cut and stored in one step (step 2, on this thread) when a
// partition of the filling load is free and no cut buffer waits for one: the records go from the
// read buffer to the load without waiting in the buffer's table. Answers false to leave the
// buffer to the cut and key-building steps.
bool cutAndBuildAtOnce(ParallelPhase1Control* c, Phase1ReadBuffer* b) {
  if (vhppctl_steps_to_workers() != 0 || c->aggregation != nullptr || c->keepOrder != 0 ||
      c->queues[kQueueSplitBuffers].count > 0) {
    return false;
  }
  if (c->filling == nullptr) {
    auto* load = static_cast<Phase1Load*>(vh_list_take_first(queue(c, kQueueFreeLoads)));
    if (load == nullptr) return false;
    vh_rsa_empty(load->area);
    vhPartitionKatAndRsa(load->area, c->queues, c->partitions);
    c->filling = load;
  }
  auto* part = static_cast<KatPartition*>(vh_list_take_first(queue(c, kKatFreePartitionQueue)));
  if (part == nullptr) return false;
  b->partition = part;
  b->area = c->filling->area;
  ++c->keysInFlight;
  // The reading waits until the step's completion has been taken: the step carries the buffer's
  // partial last record.
  c->cutting = b;
  startStep(c, kStepCutAndBuild, b);
  return true;
}

// A buffer was cut (step 'R' done): its records wait for key building; an empty one is free
// again. A buffer with bytes left to cut holds the reading back until it is cut to its end.
void vhpp1_read_split(ParallelPhase1Control* c, Phase1ReadBuffer* b) {
  c->cutting = b->moreToCut != 0 ? b : nullptr;
  if (c->prefaultPending != 0 && b->count > 0 && b->cutBytes > 0) planVaryingPrefaults(c, b);
  if (b->moreToCut != 0 && c->growthSettled == 0 && c->entryRatio == 0 && b->cutBytes > 0) {
    c->entryRatio = static_cast<double>(b->cutBytes) / (b->capacity - kRepairReserve);
  }
  if (b->count > 0) {
    vh_list_append(queue(c, kQueueSplitBuffers), b);
  } else if (b->moreToCut == 0) {
    recycleBuffer(c, b);
  }
}

// Event 1: a buffer was filled by its read (the carried partial record already in front of its
// data): it is cut at once (step 'R').
void vhpp1_start_read(ParallelPhase1Control* c, Phase1ReadBuffer* b) {
  if (c->entryRatio > 0 || (c->grownCapacity > b->capacity && b->count == 0)) {
    vh_grow_source_buffer(c, b);
  }
  if (cutAndBuildAtOnce(c, b)) return;
  vh_trace_begin(c->trace, 'R');
  cutBuffer(c, b);
  vh_trace_end(c->trace);
  vhpp1_read_split(c, b);
}

// Once a stop-after count has run out no later record is kept: the rest is not read.
bool selectionStopped(const ParallelPhase1Control* c) {
  SelectionBlock* selection = vhselct_source_block(c->run->source);
  return selection != nullptr && (selection->preStopAfter < 0 || selection->postStopAfter < 0);
}

// ---- Loads -----------------------------------------------------------------------------------

void startStep(ParallelPhase1Control* c, int32_t type, void* node) {
  StepContext* step = vh_start_phase1_step(type, node);
  ++c->outstanding;
  if (step->onWorker != 0) {
    if (c->inFlightCount == c->inFlightCapacity) vhinterr("VHPP1CTL", 1);
    c->inFlight[c->inFlightCount++] = step;
  }
}

void closeFilling(ParallelPhase1Control* c);

// Makes a free load, emptied and cut into the partitions, the one being filled; false when no
// load is free.
bool openFillingLoad(ParallelPhase1Control* c) {
  auto* load = static_cast<Phase1Load*>(vh_list_take_first(queue(c, kQueueFreeLoads)));
  if (load == nullptr) return false;
  vh_rsa_empty(load->area);
  vhPartitionKatAndRsa(load->area, c->queues, c->partitions);
  c->filling = load;
  c->carvedBytes = 0;
  c->carvedEntries = 0;
  c->fillingFull = 0;
  return true;
}

// The records of the buffer, from its first not yet stored, that the rest of the filling load
// holds (bytes and table entries as vh_store_into_partition stores them), and their bytes.
int32_t recordsTheLoadHolds(const ParallelPhase1Control* c, const Phase1ReadBuffer* b,
                            int64_t* bytes) {
  const RecordStorageArea* area = c->filling->area;
  const int64_t room = area->recordBytes - c->carvedBytes;
  const int32_t most = std::min(b->count, area->tableCapacity - c->carvedEntries);
  const int32_t keyMinimum = c->run->keyMinimum;
  const int32_t* lengths = b->lengths + b->first;
  int64_t used = 0;
  int32_t n = 0;
  for (; n < most; ++n) {
    const int64_t space = c->prefix + std::max(lengths[n], keyMinimum);
    if (used + space > room) break;
    used += space;
  }
  *bytes = used;
  return n;
}

// Event 2 for loads that keep input order: the first cut buffer gets a free partition whose
// slice starts where the slice paired before it ends and holds what of the buffer the load
// still holds. Once a buffer does not fit whole, the load takes no further buffer and closes
// when its last step is done; the buffer's rest (or the whole buffer, when nothing more fits)
// opens the next load.
void pairInOrder(ParallelPhase1Control* c) {
  while (c->queues[kQueueSplitBuffers].count > 0) {
    if (c->filling == nullptr && !openFillingLoad(c)) return;
    if (c->fillingFull != 0) return;
    auto* part = static_cast<KatPartition*>(vh_list_take_first(queue(c, kKatFreePartitionQueue)));
    if (part == nullptr) return;
    auto* b = static_cast<Phase1ReadBuffer*>(vh_list_take_first(queue(c, kQueueSplitBuffers)));
    int64_t bytes = 0;
    const int32_t held = recordsTheLoadHolds(c, b, &bytes);
    if (held < b->count) c->fillingFull = 1;
    if (held == 0) {
      // Not one record more fits (an empty load holds at least a record of the longest length).
      if (c->carvedEntries == 0) vhinterr("VHPP1CTL", 363);
      vh_list_push(queue(c, kQueueSplitBuffers), b);
      vh_list_push(queue(c, kKatFreePartitionQueue), part);
      if (c->keysInFlight == 0) closeFilling(c);
      continue;
    }
    RecordStorageArea* area = c->filling->area;
    part->sliceTableStart = area->tableStart + c->carvedEntries;
    part->sliceEntries = held;
    part->sliceTableCursor = part->sliceTableStart;
    part->filledCount = 0;
    part->sliceRecordStart = area->areaStart + c->carvedBytes;
    part->sliceRecordBytes = bytes;
    part->sliceRecordCursor = part->sliceRecordStart;
    c->carvedBytes += bytes;
    c->carvedEntries += held;
    b->partition = part;
    b->area = area;
    ++c->keysInFlight;
    ++c->stepsIssued;
    startStep(c, kStepBuildKeys, b);
  }
}

// Event 2: pairs cut buffers with free partitions of the load being filled.
void vhpp1_pair_areas(ParallelPhase1Control* c) {
  if (c->keepOrder != 0) {
    pairInOrder(c);
    return;
  }
  while (c->queues[kQueueSplitBuffers].count > 0) {
    if (c->filling == nullptr && !openFillingLoad(c)) return;
    auto* part = static_cast<KatPartition*>(vh_list_take_first(queue(c, kKatFreePartitionQueue)));
    if (part == nullptr) return;
    auto* b = static_cast<Phase1ReadBuffer*>(vh_list_take_first(queue(c, kQueueSplitBuffers)));
    b->partition = part;
    b->area = c->filling->area;
    ++c->keysInFlight;
    ++c->stepsIssued;
    startStep(c, kStepBuildKeys, b);
  }
}

// The filling load is full or the input has ended: its partitions' tables join and it waits for
// its sort.
void closeFilling(ParallelPhase1Control* c) {
  Phase1Load* load = c->filling;
  c->filling = nullptr;
  while (vh_list_take_first(queue(c, kKatFreePartitionQueue)) != nullptr) {
  }
  if (c->keepOrder != 0) {
    // The slices lie one after the other from the table's and the record area's starts, each
    // filled to its end: the table is whole as it stands.
    RecordStorageArea* area = load->area;
    int32_t shortest = kRsaNoShortestRecord;
    int32_t nullKey = 0;
    for (const KatPartition* part = area->partitions; part != nullptr; part = part->next) {
      shortest = std::min(shortest, part->shortestRecord);
      nullKey = nullKey != 0 || part->nullKeyFlag != 0 ? 1 : 0;
    }
    area->entryCount = c->carvedEntries;
    area->tableCursor = area->tableStart + c->carvedEntries;
    area->shortestRecord = shortest;
    area->nullKeyFlag = nullKey;
    area->recordCursor = area->areaStart + c->carvedBytes;
    c->fillingFull = 0;
  } else {
    vh_close_partitioned_area(load->area);
  }
  if (c->aggregation != nullptr && load->area->entryCount > 0) {
    vhpp1_area_filled(c->aggregation, load);
    return;
  }
  vh_list_append(queue(c, kQueueFullLoads), load);
}

// An aggregated load is free for the reading again.
void recycleAggregated(void* owner, Phase1Load* load) {
  auto* c = static_cast<ParallelPhase1Control*>(owner);
  vh_rsa_empty(load->area);
  vh_list_append(queue(c, kQueueFreeLoads), load);
}

// The aggregation slots' steps on workers that have finished post their completions.
void settleAggregationSteps(ParallelPhase1Control* c) {
  AggregationControl* a = c->aggregation;
  if (a == nullptr) return;
  for (int32_t i = 0; i < a->slotCount; ++i) {
    AggregationSlot* slot = &a->slots[i];
    StepContext* step = slot->step;
    if (step == nullptr ||
        std::atomic_ref<int32_t>(step->done.completed).load(std::memory_order_acquire) == 0) {
      continue;
    }
    slot->step = nullptr;
    vh_wait_step(step);
  }
}

// The aggregation cycle's hooks: the control recycles aggregated loads itself, the caller
// finishes its outputs and takes the aggregated records.
struct AggregationRelay {
  ParallelPhase1Control* control;
  const AggregationHooks* caller;
};

void relayRecycle(void* owner, Phase1Load* load) {
  recycleAggregated(static_cast<AggregationRelay*>(owner)->control, load);
}

void relayFinishOutputs(void* owner) {
  const AggregationHooks* h = static_cast<AggregationRelay*>(owner)->caller;
  if (h->finishOutputs != nullptr) h->finishOutputs(h->owner);
}

void relayDeliver(void* owner, AggregationSlot* slot) {
  const AggregationHooks* h = static_cast<AggregationRelay*>(owner)->caller;
  // The aggregation table, the only caller with an aggregation, takes its results itself.
  if (h->deliver == nullptr) vhinterr("VHPP1CTL", 368);
  h->deliver(h->owner, slot);
}

// 1 while an aggregation step runs on a worker (inline ones have posted their completion).
bool aggregationOnWorkers(const ParallelPhase1Control* c) {
  if (c->aggregation == nullptr) return false;
  for (int32_t i = 0; i < c->aggregation->slotCount; ++i) {
    if (c->aggregation->slots[i].step != nullptr) return true;
  }
  return false;
}

// After a buffer's records went into its partition: a buffer with records left waits for
// another partition (this one is full); else the partition is free again and the buffer reads
// on or is recycled. The filling load closes once no partition is free and no key step runs.
void releasePartition(ParallelPhase1Control* c, Phase1ReadBuffer* b) {
  KatPartition* part = b->partition;
  b->partition = nullptr;
  b->area = nullptr;
  if (c->keepOrder != 0) {
    // The slice was sized to the records it took; the partition takes the next slice. A buffer
    // with records left filled the load: they open the next one.
    if (part->filledCount != part->sliceEntries) vhinterr("VHPP1CTL", 364);
    vh_list_push(queue(c, kKatFreePartitionQueue), part);
    if (b->count > 0) {
      vh_list_push(queue(c, kQueueSplitBuffers), b);
    } else if (b->moreToCut != 0) {
      vhpp1_start_read(c, b);
    } else {
      recycleBuffer(c, b);
    }
    if (c->filling != nullptr && c->fillingFull != 0 && c->keysInFlight == 0) closeFilling(c);
    return;
  }
  if (b->count > 0) {
    vh_list_push(queue(c, kQueueSplitBuffers), b);
  } else {
    // Behind the free ones: the buffers go round the partitions, which fill alike (the touch
    // ahead of a load's last records counts on it).
    vh_list_append(queue(c, kKatFreePartitionQueue), part);
    if (b->moreToCut != 0) {
      vhpp1_start_read(c, b);
    } else {
      recycleBuffer(c, b);
    }
  }
  if (c->filling != nullptr && c->queues[kKatFreePartitionQueue].count == 0 &&
      c->keysInFlight == 0) {
    closeFilling(c);
  }
}

// The aggregation's part of the control loop: the end of the input once every load is handed
// over, and the cycle's events.
void driveAggregation(ParallelPhase1Control* c, bool inputDone) {
  AggregationControl* a = c->aggregation;
  if (a == nullptr) return;
  if (inputDone && c->aggregationInputEnded == 0) {
    c->aggregationInputEnded = 1;
    vhpp1_aggregation_input_ended(a);
  }
  vhpp1_run_aggregation_events(a);
}

// Step 2 done: the buffer was cut and its records stored while its partition had room. Records
// left over wait for another partition; a buffer whose table filled before its bytes were cut is
// cut again; an emptied buffer is free for reading.
void vhpp1_split_done(ParallelPhase1Control* c, Phase1ReadBuffer* b) {
  --c->keysInFlight;
  c->cutting = b->moreToCut != 0 ? b : nullptr;
  if (b->moreToCut != 0 && c->growthSettled == 0 && c->entryRatio == 0 && b->cutBytes > 0) {
    c->entryRatio = static_cast<double>(b->cutBytes) / (b->capacity - kRepairReserve);
  }
  releasePartition(c, b);
}

// Step 'K' done for a buffer.
void vhpp1_keys_built(ParallelPhase1Control* c, Phase1ReadBuffer* b) {
  --c->keysInFlight;
  releasePartition(c, b);
}

// Lends a load's sort a spare set of distribution tables, made when none is spare.
void lendSortTables(ParallelPhase1Control* c, Phase1Load* load) {
  DistributionSortState* tables = nullptr;
  if (c->spareTableCount > 0) {
    tables = c->spareTables[--c->spareTableCount];
  } else {
    if (c->sortTableCount >= c->loadCapacity) vhinterr("VHPP1CTL", 363);
    tables = static_cast<DistributionSortState*>(vhgtmef(sizeof(DistributionSortState)));
    *tables = DistributionSortState{};
    tables->enabled = 1;
    tables->lent = 1;
    c->sortTables[c->sortTableCount++] = tables;
  }
  const int16_t kind = load->context->keys->parts[0].kind;
  tables->lengthFirst = kind == kKeyLengthFirst32 || kind == kKeyLengthFirst16 ? 1 : 0;
  // Records that stay in their mappings leave the load's own record area unused: its sort
  // carries the entries' key bytes there.
  RecordStorageArea* area = load->area;
  const bool roomFree = c->mapped != 0 && area->recordCursor == area->areaStart &&
                        reinterpret_cast<uintptr_t>(area->areaStart) % alignof(uint64_t) == 0;
  tables->prefixes = roomFree ? reinterpret_cast<uint64_t*>(area->areaStart) : nullptr;
  tables->prefixRoom = roomFree ? area->recordBytes / int64_t{sizeof(uint64_t)} : 0;
  load->context->dsort = tables;
  load->tables = tables;
}

// A sorted load gives its distribution tables back for the next load's sort. One set is kept
// spare at most, and none once every load has started its sort: a set beyond that is freed, so
// that the sets held are those of the sorts running and one more.
void returnSortTables(ParallelPhase1Control* c, Phase1Load* load) {
  DistributionSortState* tables = load->tables;
  if (tables == nullptr) return;
  load->context->dsort = nullptr;
  load->tables = nullptr;
  const bool sortsToCome = inputContinues(c) || c->filling != nullptr ||
                           c->queues[kQueueFullLoads].count > 0;
  if (c->spareTableCount == 0 && sortsToCome) {
    c->spareTables[c->spareTableCount++] = tables;
    return;
  }
  vh_dsort_release_tables(tables);
  for (int32_t i = 0; i < c->sortTableCount; ++i) {
    if (c->sortTables[i] != tables) continue;
    c->sortTables[i] = c->sortTables[--c->sortTableCount];
    break;
  }
  vhfrmef(reinterpret_cast<void**>(&tables));
}

// Frees every set of distribution tables (phase 1 has sorted its last load: the merge gets the
// memory they took).
void freeSortTables(ParallelPhase1Control* c) {
  for (int32_t i = 0; i < c->sortTableCount; ++i) {
    vh_dsort_release_tables(c->sortTables[i]);
    vhfrmef(reinterpret_cast<void**>(&c->sortTables[i]));
  }
  for (int32_t i = 0; i < c->loadCount; ++i) {
    if (c->loads[i].tables != nullptr) c->loads[i].context->dsort = nullptr;
    c->loads[i].tables = nullptr;
  }
  c->sortTableCount = 0;
  c->spareTableCount = 0;
}

}  // namespace

// One range of a shared sort: the range's entries as an area of their own for the sort step
// (only its table, count, shortest record and comparison context are read) and its distribution
// tables (its own buckets; scratch and links are the range's part of the load's lent set).
struct Phase1SortShare {
  RecordStorageArea area;
  DistributionSortState tables;
};

namespace {

// The most ranges a shared sort deals its load into, and the fewest entries a load must hold
// for its sort to be shared.
constexpr int32_t kMostSortShares = 8;
constexpr int32_t kLeastSharedEntries = 65536;

// Maps the pages of bytes from start at once on the CPU workers and this thread, `stretches`
// stretches of about equal size (at most kMostSortShares), each a step of its own but the first,
// which this thread maps: the system clears a fresh page when it is first written, and the
// whole of a shared sort's scratch array is written by this thread. Returns once every step has
// been taken (the control's own steps are all taken before a sort is shared out).
void mapPagesOnWorkers(unsigned char* start, int64_t bytes, int32_t stretches) {
  Phase1Prefault parts[kMostSortShares];
  StepContext* steps[kMostSortShares] = {};
  stretches = std::clamp(stretches, 1, kMostSortShares);
  for (int32_t k = 0; k < stretches; ++k) {
    const int64_t from = bytes * k / stretches;
    parts[k] = Phase1Prefault{start + from, bytes * (k + 1) / stretches - from};
  }
  for (int32_t k = 1; k < stretches; ++k) steps[k] = vh_start_phase1_step(kStepPrefault, &parts[k]);
  vh_prefault_pages(parts[0].start, parts[0].bytes);
  // A step on a worker is posted once its wait has ended; one run inline was posted at once.
  for (int32_t k = 1; k < stretches; ++k) vh_wait_step(steps[k]);
  for (int32_t k = 1; k < stretches; ++k) {
    StepContext* done = vh_take_step_completion();
    if (done == nullptr) vhinterr("VHPP1CTL", 366);
    int32_t type = 0;
    void* node = nullptr;
    vhPh1CpuCheck(done, &type, &node);
    if (type != kStepPrefault) vhinterr("VHPP1CTL", 367);
  }
}

inline uint32_t leadingDigit(KeyAddress key) {
  return (static_cast<uint32_t>(key[0]) << 8) | key[1];
}

// Shares the sort of a load that fills when the input has ended (or of any load dealt by key
// range, which all fill at once) among the CPU workers and this thread: its entries are dealt by
// their first two key bytes into up to one range for each, in key order; the first range sorts
// here, each other on a step of its own. Only keys of fixed bytes from the record's start in
// ascending order qualify (the order of the first two bytes is then the keys' order), without
// null values. The dealing goes through the load's lent tables (made here when they are not yet,
// as the load's own sort would make them). Answers false, the load untouched but for its key
// parts typed for its records as its own sort types them, when the sort is not shared.
bool shareSort(ParallelPhase1Control* c, Phase1Load* load) {
  RecordStorageArea* area = load->area;
  DistributionSortState* lent = load->tables;
  const int32_t n = area->entryCount;
  // The CPU workers and this thread, which has nothing else to do until the load is sorted; but
  // the workers that write sorted loads ahead (a range waiting for one would double the sort).
  const int32_t workers =
      std::min(vhppctl_cpu_workers() + 1 - __builtin_popcount(c->aheadRunning), kMostSortShares);
  if (workers < 3 || vhppctl_steps_to_workers() == 0 || c->aggregation != nullptr ||
      c->sharedLoad != nullptr || inputContinues(c) || c->filling != nullptr ||
      (c->queues[kQueueFullLoads].count > 0 && c->dealt == 0) || n < kLeastSharedEntries ||
      area->nullKeyFlag != 0 ||
      lent == nullptr || lent->enabled == 0) {
    return false;
  }
  KeyCompareContext* context = load->context;
  if (context->distributionPlanned != 1) return false;
  context->keys->nullablePartCount = 0;
  vh_key_parts_fit_records(area->shortestRecord, context);
  const KeyPart& first = context->keys->parts[0];
  if (vh_key_class(context->keys) != kKeyClassFixedBytes || first.offset != 0 ||
      first.length < 2 || first.descending != 0 || area->shortestRecord < 2) {
    return false;
  }
  // The tables the load's own sort would make (a set made for an earlier load has them). The
  // scratch array is written whole below: its pages are mapped on the workers first; the links
  // are written by the ranges' sorts, each its own part.
  if (lent->buckets == nullptr || lent->capacity < n) {
    lent->pagesLeft = 1;
    vh_dsort_prepare(n, lent);
    lent->pagesLeft = 0;
    if (lent->enabled == 0 || lent->buckets == nullptr || lent->capacity < n) return false;
    mapPagesOnWorkers(reinterpret_cast<unsigned char*>(lent->scratch),
                      int64_t{sizeof(KeyAddress)} * n, workers);
  }
  // Each entry's digit (in the lent links), and how many entries each digit has.
  KeyAddress* entries = area->tableStart;
  auto* counts = static_cast<int32_t*>(vhgtmef(int64_t{sizeof(int32_t)} * kDsortBuckets));
  // A load dealt by key range has them from the deal.
  const uint16_t* digits = load->leading;
  std::memset(counts, 0, sizeof(int32_t) * kDsortBuckets);
  if (digits != nullptr) {
    for (int32_t i = 0; i < n; ++i) ++counts[digits[i]];
  } else {
    uint16_t* read = lent->links;
    for (int32_t i = 0; i < n; ++i) {
      if (i + 8 < n) __builtin_prefetch(entries[i + 8]);
      const uint32_t g = leadingDigit(entries[i]);
      read[i] = static_cast<uint16_t>(g);
      ++counts[g];
    }
    digits = read;
  }
  // Ranges of whole digits, each about an equal part of the entries; counts[g] becomes the
  // range of digit g.
  int32_t starts[kMostSortShares + 1];
  int32_t ranges = 0;
  int64_t taken = 0;
  starts[0] = 0;
  for (int32_t g = 0; g < kDsortBuckets; ++g) {
    const int32_t size = counts[g];
    if (size > 0 && taken >= int64_t{n} * (ranges + 1) / workers && ranges + 1 < workers) {
      starts[++ranges] = static_cast<int32_t>(taken);
    }
    counts[g] = ranges;
    taken += size;
  }
  starts[++ranges] = n;
  if (ranges < 2) {
    vhfrmef(reinterpret_cast<void**>(&counts));
    return false;
  }
  // The entries dealt range after range into the lent scratch array, then back into the table.
  int32_t next[kMostSortShares];
  std::memcpy(next, starts, sizeof(int32_t) * static_cast<size_t>(ranges));
  KeyAddress* dealt = lent->scratch;
  for (int32_t i = 0; i < n; ++i) dealt[next[counts[digits[i]]]++] = entries[i];
  std::memcpy(entries, dealt, sizeof(KeyAddress) * static_cast<size_t>(n));
  vhfrmef(reinterpret_cast<void**>(&counts));
  // Each range sorts on a step of its own with a copy of the load's context; the lent set's
  // scratch and links are cut among the ranges, each gets buckets of its own.
  auto* shares = static_cast<Phase1SortShare*>(
      vhgtmef(static_cast<int64_t>(sizeof(Phase1SortShare)) * ranges));
  std::memset(static_cast<void*>(shares), 0, sizeof(Phase1SortShare) * static_cast<size_t>(ranges));
  c->sharedLoad = load;
  c->shares = shares;
  c->shareCount = ranges;
  c->sharesLeft = ranges;
  for (int32_t r = 0; r < ranges; ++r) {
    Phase1SortShare& share = shares[r];
    share.area.tableStart = entries + starts[r];
    share.area.entryCount = starts[r + 1] - starts[r];
    share.area.shortestRecord = area->shortestRecord;
    share.area.nullKeyFlag = 0;
    KeyCompareContext* own = newContextCopy(context);
    share.area.keyWorkContext = own;
    DistributionSortState& tables = share.tables;
    tables = *lent;
    tables.buckets = static_cast<int32_t*>(
        vh_dsort_allocators.large(static_cast<int64_t>(kDsortBuckets) * 4));
    tables.scratch = lent->scratch + starts[r];
    tables.links = lent->links + starts[r];
    // Each range's numbers in its part of the load's room.
    tables.prefixes = lent->prefixes != nullptr ? lent->prefixes + starts[r] : nullptr;
    tables.prefixRoom = lent->prefixes != nullptr ? share.area.entryCount : 0;
    tables.capacity = share.area.entryCount;
    tables.lowestBucket = 0;
    tables.highestBucket = kDsortBuckets - 1;
    tables.depth = 0;
    tables.lent = 1;
    own->dsort = &tables;
  }
  // The first range sorts here while the workers sort the others; its completion is counted
  // at once (the last range's comes back from a worker).
  for (int32_t r = 1; r < ranges; ++r) startStep(c, kStepSort, &shares[r].area);
  vh_sort_load(&shares[0].area);
  --c->sharesLeft;
  return true;
}

// A share of the shared sort done; the last one ends the load's sort. Answers false for a step
// that sorted a load of its own.
bool shareDone(ParallelPhase1Control* c, const RecordStorageArea* node, Phase1Load** sorted) {
  if (c->sharedLoad == nullptr) return false;
  Phase1SortShare* shares = c->shares;
  int32_t r = 0;
  while (r < c->shareCount && &shares[r].area != node) ++r;
  if (r == c->shareCount) return false;
  *sorted = nullptr;
  if (--c->sharesLeft > 0) return true;
  for (int32_t k = 0; k < c->shareCount; ++k) {
    DistributionSortState& tables = shares[k].tables;
    // A share disabled by a memory failure disables the lent set: the message came once.
    if (tables.enabled == 0) c->sharedLoad->tables->enabled = 0;
    vh_dsort_allocators.freeLarge(reinterpret_cast<void**>(&tables.buckets));
    KeyCompareContext* own = shares[k].area.keyWorkContext;
    vhfrmef(reinterpret_cast<void**>(&own->keys->parts));
    vhfrmef(reinterpret_cast<void**>(&own->keys));
    vhfrmef(reinterpret_cast<void**>(&own));
  }
  vhfrmef(reinterpret_cast<void**>(&c->shares));
  *sorted = c->sharedLoad;
  c->sharedLoad = nullptr;
  c->shareCount = 0;
  return true;
}

// 1 when the load is one of the small folded loads a run that no longer folds gives up: while
// larger loads can still be made in their place.
bool loadGivenUp(const ParallelPhase1Control* c, const Phase1Load* load) {
  return c->unfolded != 0 && c->loadsStopped == 0 &&
         load->area->recordBytes < c->layout.recordBytes;
}

// The load holds no record any more: it is free for the input again, or, a small folded load
// once the run has given them up, gives its memory back (its slot stays, empty).
void freeLoad(ParallelPhase1Control* c, Phase1Load* load) {
  load->kept = 0;
  load->leading = nullptr;
  RecordStorageArea* area = load->area;
  if (!loadGivenUp(c, load)) {
    vh_rsa_empty(area);
    vh_list_append(queue(c, kQueueFreeLoads), load);
    return;
  }
  vh_rsa_free(area);
  area->recordBytes = 0;
  area->tableCapacity = 0;
  area->entryCount = 0;
}

int64_t carryRoomOf(const SortRunState* run);

// A load kept most of its records: the rest of the input goes to loads of the size the plan
// gives a run that does not fold, in the memory the loads in use leave. The loads still free give
// their memory back now, the others once they are free again (vh_plan_unfolded_loads).
void unfoldLoads(ParallelPhase1Control* c) {
  const int32_t free = c->queues[kQueueFreeLoads].count;
  int64_t held = 0;
  for (int32_t i = 0; i < c->loadCount; ++i) {
    const RecordStorageArea* area = c->loads[i].area;
    held += area->recordBytes + 8 * int64_t{area->tableCapacity};
  }
  for (const Phase1Load* load = static_cast<const Phase1Load*>(queue(c, kQueueFreeLoads)->first);
       load != nullptr; load = load->queueLink) {
    held -= load->area->recordBytes + 8 * int64_t{load->area->tableCapacity};
  }
  // Records cut into the read buffers wait for a load still.
  int64_t waiting = 0;
  for (int32_t i = 0; i < c->bufferCount; ++i) waiting += c->buffers[i].count;
  SortMemoryPlan* plan = c->run->plan;
  const RsaLayout folded = plan->phase1Layout;
  const int64_t foldedMemory = plan->loadMemory;
  RsaLayout plain{};
  vh_plan_unfolded_loads(c->run, held, std::max<int64_t>(c->run->recordsIn - waiting, 0), &plain);
  Phase1BufferPlan fresh{};
  RsaLayout layout{};
  c->unfolded = 1;
  if (vh_plan_parallel_phase1(100, c->run, carryRoomOf(c->run), &fresh, &layout) == 0 ||
      layout.recordBytes <= c->layout.recordBytes) {
    // The plain loads would be no larger: the folded ones go on.
    plan->phase1Layout = folded;
    plan->loadMemory = foldedMemory;
    return;
  }
  c->layout = layout;
  c->largestLoads = std::min(c->loadCount + fresh.loadCount, c->loadCapacity);
  c->wantedLoads = c->loadCount + fresh.wantedLoads;
  for (int32_t i = 0; i < free; ++i) {
    freeLoad(c, static_cast<Phase1Load*>(vh_list_take_first(queue(c, kQueueFreeLoads))));
  }
}

// Event 3: full loads start their sorts; a load that received no record is free again.
void sortLoads(ParallelPhase1Control* c) {
  // Loads dealt by key range wait while the sort of the one before is shared out.
  while (c->dealt == 0 || c->sharedLoad == nullptr) {
    auto* load = static_cast<Phase1Load*>(vh_list_take_first(queue(c, kQueueFullLoads)));
    if (load == nullptr) break;
    RecordStorageArea* area = load->area;
    if (area->entryCount == 0) {
      freeLoad(c, load);
      continue;
    }
    if (c->outputSets != nullptr) {
      vh_output_sets_load_filled(c, load);
      continue;
    }
    KeyCompareContext* context = c->run->context;
    area->nullKeyFlag = area->nullKeyFlag != 0 || context->keys->nullablePartCount > 0 ? 1 : 0;
    refreshContext(load->context, context);
    lendSortTables(c, load);
    area->keyWorkContext = load->context;
    const int64_t use = (area->recordCursor - area->areaStart) + 8 * int64_t{area->entryCount};
    if (use > area->peakUse) area->peakUse = use;
    if (shareSort(c, load)) continue;
    startStep(c, kStepSort, area);
  }
}

// Every load is in use and records still come: one more load while the memory's largest count
// allows; at that count, when the memory (not the plan's choice) kept the loads below what the
// CPU workers could use and every worker is busy, warning 1404 once.
void addLoadsWhenFull(ParallelPhase1Control* c) {
  if (c->aggregation != nullptr || c->filling != nullptr ||
      c->queues[kQueueFreeLoads].count > 0 || !inputContinues(c)) {
    return;
  }
  if (c->loadCount < c->largestLoads) {
    if (c->loadsStopped == 0 && vh_make_storage_area(c) == 0) c->loadsStopped = 1;
    return;
  }
  if (c->loadsWarned != 0 || c->loadsStopped != 0 || c->run->plan->growthWord != 0) return;
  if (c->largestLoads >= c->wantedLoads || c->largestLoads >= vhppctl_cpu_workers() + 1) return;
  if (c->inFlightCount == 0 || vhppctl_active_workers() != c->inFlightCount) return;
  c->loadsWarned = 1;
  vhppctl_warn(kMsgMoreMemoryForCpus);
}

// 1 while the writer has no transfer in flight, or the one in flight has completed.
bool writeSettled(const ParallelPhase1Control* c) {
  if (c->writer.inFlight == 0 || c->writer.pending.io == nullptr) return true;
  return std::atomic_ref<int32_t>(c->writer.pending.io->completed).load(std::memory_order_acquire) != 0;
}

// The written load's string joins the run's strings and the load is free again.
void loadWritten(ParallelPhase1Control* c, Phase1Load* load) {
  SortRunState* run = c->run;
  RecordStorageArea* area = load->area;
  SortworkString* string = c->writer.string;
  c->writer.string = nullptr;
  SortString* written = vh_add_sort_string(run, kPieceOnSortwork, nullptr, string, area->entryCount);
  written->firstPiece->shortestRecord = area->shortestRecord;
  if (run->keyRange != 0 && area->entryCount > 0) {
    written->lowKey = vh_copy_stored_record(run, area->tableStart[0]);
    written->highKey = vh_copy_stored_record(run, area->tableStart[area->entryCount - 1]);
  }
  ++run->stringsWritten;
  freeLoad(c, load);
}

// The longest records of one length the copy into the write buffer asks for whole.
constexpr int64_t kWholePrefetchBytes = 256;

// Copies the records of the load being written, in key order from where the last buffer ended,
// into the writer's buffer until it is full or the load ends; a record may end in the next one.
// The records lie anywhere in their load: each copy asks for one a few entries ahead (the whole
// of it when they are short and all of one length).
void fillWriteBuffer(ParallelPhase1Control* c) {
  SortRunState* run = c->run;
  RecordStorageArea* area = c->writing->area;
  SortworkStringWriter* w = &c->writer;
  const int32_t prefix = c->prefix;
  // Short records of one length are asked for whole (the lines of a longer one follow each
  // other: the processor fetches them ahead itself).
  const int64_t stored = prefix + std::max(run->recordLength, run->keyMinimum);
  const int64_t fixedSpan = run->variable == 0 && stored <= kWholePrefetchBytes ? stored : 0;
  const int32_t count = area->entryCount;
  while (c->writeNext < count && w->used < w->capacity) {
    if (fixedSpan == 0) {
      vh_prefetch_stored(area->tableStart, c->writeNext, count, prefix);
    } else {
      vh_prefetch_stored_span(area->tableStart, c->writeNext, count, prefix, fixedSpan);
    }
    const unsigned char* data = area->tableStart[c->writeNext];
    const int64_t span = vh_stored_span(run, data);
    const int64_t n = std::min(span - c->writePartial, w->capacity - w->used);
    std::memcpy(w->buffer + w->used, data - prefix + c->writePartial, static_cast<size_t>(n));
    w->used += n;
    c->writePartial += n;
    if (c->writePartial == span) {
      c->writePartial = 0;
      ++c->writeNext;
    }
  }
}

// Writes the full write buffer as the next extent of the load's string, the extent taken from
// the run's sortwork need; with two halves the write stays in flight while the other fills.
void flushWriteBuffer(ParallelPhase1Control* c) {
  SortworkStringWriter* w = &c->writer;
  if (w->used == 0) return;
  vh_writer_settle(w);
  SortworkDirectorySet* d = w->directories;
  vhsw_get_extent_parallel(w->used, &w->string, c->run->sortwork, &c->sortworkExhausted);
  if (w->spare == nullptr) {
    vhswrt(w->buffer, w->used, w->string->last, &w->pending, d);
    vhsw_check_write(d, w->string, &w->pending);
    w->used = 0;
    return;
  }
  vhswrt_start(w->buffer, w->used, w->string->last, &w->pending, d);
  w->inFlight = 1;
  unsigned char* filled = w->buffer;
  w->buffer = w->spare;
  w->spare = filled;
  w->used = 0;
}

// Writes sorted loads to sortwork one after the other, each as one string, without waiting for
// a transfer: the buffer fills while the other one's write is in flight, and whatever must wait
// for that write is taken up again once it has completed. The sortwork bookkeeping keeps one
// write in flight, booked before the next extent is taken.
void advanceWriting(ParallelPhase1Control* c) {
  // The buffer and the load's place belong to the write-out step until it is taken back.
  if (c->writeOutBusy != 0) return;
  for (;;) {
    if (c->writing == nullptr) {
      c->writing = static_cast<Phase1Load*>(vh_list_take_first(queue(c, kQueueSortedLoads)));
      if (c->writing == nullptr) return;
      if (c->writer.directories == nullptr)
        vh_raise_not_built("not built: writing sorted loads without sortwork");
      c->writeNext = 0;
      c->writePartial = 0;
    }
    SortworkStringWriter* w = &c->writer;
    const bool copied = c->writeNext >= c->writing->area->entryCount;
    if (w->used == w->capacity || (copied && w->used > 0)) {
      if (!writeSettled(c)) return;
      flushWriteBuffer(c);
      continue;
    }
    if (!copied) {
      // The copy is a write-out step, on a CPU worker when the run has one; the writing goes on
      // when its completion is taken.
      c->writeOutBusy = 1;
      startStep(c, kStepWriteOut, c);
      return;
    }
    if (!writeSettled(c)) return;
    vh_writer_settle(w);
    Phase1Load* load = c->writing;
    c->writing = nullptr;
    loadWritten(c, load);
  }
}

// Event 4: sorted loads are written once the data is known to exceed memory (records wait and
// every load is sorted or sorting); every load kept so far goes too then.
void writeLoads(ParallelPhase1Control* c) {
  if (c->spill == 0) {
    // Records wait and no load can take them: the data does not fit memory.
    const bool stuck = c->filling == nullptr && c->queues[kQueueFreeLoads].count == 0 &&
                       c->queues[kQueueSplitBuffers].count > 0;
    bool anyKept = false;
    for (int32_t i = 0; i < c->loadCount; ++i) anyKept = anyKept || c->loads[i].kept != 0;
    if (!(anyKept && stuck)) return;
    c->spill = 1;
    for (int32_t i = 0; i < c->loadCount; ++i) {
      if (c->loads[i].kept != 0) vh_list_append(queue(c, kQueueSortedLoads), &c->loads[i]);
    }
  }
  advanceWriting(c);
}

// A phase-1 processor of a multi-process run hands each sorted load to the MPP outputs as one
// batch (each record at its internal form's start) and takes the load for the input again: its
// strings are merged by the next stage, not here.
void handLoadToMpp(ParallelPhase1Control* c, Phase1Load* load) {
  SortRunState* run = c->run;
  RecordStorageArea* area = load->area;
  const int32_t back = run->variable != 0 ? 2 : 0;
  for (int32_t i = 0; i < area->entryCount; ++i) area->tableStart[i] -= back;
  vh_mpp_output_batch(reinterpret_cast<char**>(area->tableStart), area->entryCount, run->variable,
                      run->recordLength, run->recordLength);
  run->recordsOut += area->entryCount;
  load->kept = 0;
  vh_rsa_empty(area);
  vh_list_append(queue(c, kQueueFreeLoads), load);
}

// Step 'S' done.
void sortDone(ParallelPhase1Control* c, Phase1Load* load) {
  SortRunState* run = c->run;
  RecordStorageArea* area = load->area;
  area->keyWorkContext = nullptr;
  returnSortTables(c, load);
  if (run->modes != nullptr && run->modes->summaryWithoutFields != 0) {
    vh_remove_equal_keys(area->tableStart, &area->entryCount, run->context);
  } else {
    // The loads hold whole records alone: the record area behind the last one is free.
    const int32_t stored = area->entryCount;
    vhsum_summarize_load(area, run->context, true);
    if (c->folding != 0 && c->unfolded == 0 && inputContinues(c) &&
        vh_load_folds_poorly(stored, area->entryCount) != 0) {
      unfoldLoads(c);
    }
  }
  if (vh_get_mpp_type() == kMppPhase1Processor) {
    handLoadToMpp(c, load);
    return;
  }
  load->kept = 1;
  if (c->spill != 0 && inputContinues(c)) {
    vh_list_append(queue(c, kQueueSortedLoads), load);
  }
  if (PlacedAhead* ahead = c->ahead; ahead != nullptr) {
    vh_placed_ahead_sorted(ahead, area->tableStart);
    // Once every load is sorted, the final pass writes the rest on every worker.
    if (vh_placed_ahead_all_sorted(ahead)) ahead->stop.store(true);
    startPlacedAhead(c);
  }
}

Phase1Load* loadOf(ParallelPhase1Control* c, const RecordStorageArea* area) {
  for (int32_t i = 0; i < c->loadCount; ++i) {
    if (c->loads[i].area == area) return &c->loads[i];
  }
  vhinterr("VHPP1CTL", 3);
}

// Takes every finished step and hands it to its handler.
void takeCompletions(ParallelPhase1Control* c) {
  settleAggregationSteps(c);
  for (int32_t i = 0; i < c->inFlightCount;) {
    StepContext* step = c->inFlight[i];
    if (std::atomic_ref<int32_t>(step->done.completed).load(std::memory_order_acquire) == 0) {
      ++i;
      continue;
    }
    vh_wait_step(step);
    c->inFlight[i] = c->inFlight[--c->inFlightCount];
  }
  while (StepContext* done = vh_take_step_completion()) {
    int32_t type = 0;
    void* node = nullptr;
    vhPh1CpuCheck(done, &type, &node);
    if (type == kStepAggregate || type == kStepAggregatePrepare || type == kStepAggregatePath) {
      // Counted by the aggregation, not among the control's outstanding steps.
      if (c->aggregation == nullptr) vhinterr("VHPP1CTL", 284);
      vhpp1_aggregation_step_done(c->aggregation, type, node);
      continue;
    }
    --c->outstanding;
    switch (type) {
      case kStepBuildKeys: vhpp1_keys_built(c, static_cast<Phase1ReadBuffer*>(node)); break;
      case kStepCutAndBuild: vhpp1_split_done(c, static_cast<Phase1ReadBuffer*>(node)); break;
      case kStepSort: {
        auto* area = static_cast<RecordStorageArea*>(node);
        Phase1Load* shared = nullptr;
        if (!shareDone(c, area, &shared)) {
          sortDone(c, loadOf(c, area));
        } else if (shared != nullptr) {
          sortDone(c, shared);
        }
        break;
      }
      case kStepWriteOut: c->writeOutBusy = 0; break;
      case kStepPrefault: --c->prefaultsInFlight; break;
      case kStepPlaceAhead:
        c->aheadRunning &= ~(1 << (static_cast<PlacedAheadStep*>(node) - c->ahead->steps));
        startPlacedAhead(c);
        break;
      case kStepOutputSet: vh_output_set_done(c, static_cast<OutputRecordSet*>(node)); break;
      default: vhinterr("VHPP1CTL", 284);
    }
  }
}

int anyStepDone(void* argument, void*) {
  auto* c = static_cast<ParallelPhase1Control*>(argument);
  if (AggregationControl* a = c->aggregation; a != nullptr) {
    for (int32_t i = 0; i < a->slotCount; ++i) {
      const StepContext* step = a->slots[i].step;
      if (step != nullptr &&
          std::atomic_ref<int32_t>(const_cast<StepContext*>(step)->done.completed)
                  .load(std::memory_order_acquire) != 0) {
        return 1;
      }
    }
  }
  for (int32_t i = 0; i < c->inFlightCount; ++i) {
    if (std::atomic_ref<int32_t>(c->inFlight[i]->done.completed).load(std::memory_order_acquire) != 0) {
      return 1;
    }
  }
  return readBookable(c) ? 1 : 0;
}

// ---- Start and end ---------------------------------------------------------------------------

void makeBuffers(ParallelPhase1Control* c, const Phase1BufferPlan& plan, int64_t carryRoom) {
  c->bufferCount = plan.inputBufferCount;
  c->buffers = static_cast<Phase1ReadBuffer*>(vhgtmef(sizeof(Phase1ReadBuffer) * c->bufferCount));
  std::memset(static_cast<void*>(c->buffers), 0, sizeof(Phase1ReadBuffer) * c->bufferCount);
  const int64_t room = plan.inputBufferSize;
  const int32_t capacity = plan.recordsPerBuffer + kRepairReserve;
  for (int32_t i = 0; i < c->bufferCount; ++i) {
    Phase1ReadBuffer* b = &c->buffers[i];
    void* allocation = nullptr;
    int64_t got = 0;
    vh_allocate_buffer(carryRoom + room, carryRoom + room, 1, &allocation, &got);
    b->allocation = static_cast<unsigned char*>(allocation);
    b->carryRoom = carryRoom;
    b->room = room;
    b->capacity = capacity;
    b->control = c;
    b->data = static_cast<const unsigned char**>(vhgtmef(sizeof(unsigned char*) * capacity));
    b->lengths = static_cast<int32_t*>(vhgtmef(sizeof(int32_t) * capacity));
    b->groups = static_cast<int32_t*>(vhgtmef(sizeof(int32_t) * capacity));
    vh_list_append(queue(c, kQueueFreeBuffers), b);
  }
  c->carry = static_cast<unsigned char*>(vhgtmef(carryRoom > 0 ? carryRoom : 8));
  c->cutScratch = vhgtmef(sizeof(CutScratch));
}

void freeBuffers(ParallelPhase1Control* c) {
  for (int32_t i = 0; i < c->bufferCount; ++i) {
    Phase1ReadBuffer* b = &c->buffers[i];
    if (b->repaired != nullptr) vhfrmef(reinterpret_cast<void**>(&b->repaired));
    void* allocation = b->allocation;
    vh_free_buffer(&allocation);
    b->allocation = nullptr;
  }
}

// The run's loads that are still sorted in memory become its in-memory strings; unused loads
// give their memory back.
void endLoads(ParallelPhase1Control* c) {
  SortRunState* run = c->run;
  for (int32_t i = 0; i < c->loadCount; ++i) {
    Phase1Load* load = &c->loads[i];
    RecordStorageArea* area = load->area;
    if (load->kept != 0 && area->entryCount > 0) {
      SortString* kept = vh_add_sort_string(run, kPieceInMemory, area, nullptr, area->entryCount);
      if (run->keyRange != 0) {
        kept->lowKey = area->tableStart[0];
        kept->highKey = area->tableStart[area->entryCount - 1];
      }
    } else {
      vh_rsa_free(area);
    }
  }
}

// The bytes of the longest record as an input holds it.
int64_t longestInputRecord(const SortRunState* run) {
  const auto* block = static_cast<const RecordSourceBlock*>(run->source->block);
  int64_t inputRecord = block->prefix + run->recordLength +
                        (run->source->kind == kSourcePrefixed && block->format == 1 ? 2 : 0);
  if (run->inputs->entries[0].recordLevel != nullptr) {
    for (int32_t i = 0; i < run->inputs->count; ++i) {
      inputRecord = std::max(inputRecord, vh_input_longest_record(run->inputs->entries[i].recordLevel));
    }
  }
  return inputRecord;
}

// The longest record as an input holds it: the room carried in front of each read.
int64_t carryRoomOf(const SortRunState* run) {
  return vh_carry_offset(longestInputRecord(run), vh_buffer_alignment());
}

// The records of span bytes an area cut into the partitions holds, each partition filled while a
// record fits (as vhPartitionKatAndRsa cuts it).
int64_t recordsTheAreaHolds(const RecordStorageArea* area, int32_t partitions, int64_t span) {
  int64_t total = 0;
  for (int32_t k = 0; k < partitions; ++k) {
    const PartitionShare part = vh_partition_share(area, partitions, k);
    total += std::min(part.recordBytes / span, part.entries);
  }
  return total;
}

// Lists the stretches of the loads the run starts with that `records` records of span bytes
// each write, the loads filled one after the other in chain order, each to what its partitions
// hold.
void layPrefaults(ParallelPhase1Control* c, int64_t span, int64_t records) {
  if (span <= 0 || records <= 0) return;
  int64_t capacity = 0;
  for (int32_t i = 0; i < c->loadCount; ++i) {
    const RecordStorageArea* area = c->loads[i].area;
    capacity += (area->recordBytes + 8 * int64_t{area->tableCapacity}) / kPrefaultBytes +
                2 * int64_t{c->partitions} + 2;
  }
  capacity = std::min<int64_t>(capacity, INT32_MAX / static_cast<int64_t>(sizeof(Phase1Prefault)));
  c->prefaults = static_cast<Phase1Prefault*>(
      vhgtmef(static_cast<int64_t>(sizeof(Phase1Prefault)) * capacity));
  for (int32_t i = 0; i < c->loadCount && records > 0; ++i) {
    const RecordStorageArea* area = c->loads[i].area;
    const int64_t held = std::min(records, recordsTheAreaHolds(area, c->partitions, span));
    c->prefaultCount += vh_plan_load_prefault(
        area, c->partitions, held, span, kPrefaultBytes, c->prefaults + c->prefaultCount,
        static_cast<int32_t>(capacity - c->prefaultCount));
    records -= held;
  }
}

// Plans the touch ahead of the loads the run starts with, when CPU workers are left over beside
// the partitions' key building and a sort, for inputs of known size kept whole (no selection,
// limit or discard, so that every record read is stored). Fixed records are counted as the
// inputs' size over their longest record, never more than come: no page is touched that the
// records would not write. Records of varying length wait for the first cut buffer.
void planPrefaults(ParallelPhase1Control* c) {
  SortRunState* run = c->run;
  c->prefaultLimit = vhppctl_cpu_workers() - c->partitions - 1;
  if (c->prefaultLimit <= 0 || vhppctl_steps_to_workers() == 0) return;
  if (c->aggregation != nullptr || c->outputSets != nullptr || c->keepOrder != 0 ||
      run->plan->dataSize <= 0 || run->shortestKeyed != 0 ||
      !selectionIdle(vhselct_source_block(run->source))) {
    return;
  }
  for (int32_t i = 0; i < run->inputs->count; ++i) {
    const FileInputEntry& e = run->inputs->entries[i];
    if (e.dropBlank != 0 || e.stopAfter != 0 || e.inputReformat != nullptr) return;
  }
  if (c->fixed == 0) {
    c->prefaultPending = 1;
    return;
  }
  layPrefaults(c, c->prefix + std::max(c->fixed, run->keyMinimum),
               run->plan->dataSize / std::max<int64_t>(longestInputRecord(run), 1));
}

// Records of varying length: the first cut buffer gives the bytes an input spends on a record,
// the records are counted from it with a twentieth held back (a first buffer of shorter records
// than the rest would count too many), and each is taken to store its input bytes whole beside
// its prefix (its terminator is not stored), so that the stretches stay within what is written.
void planVaryingPrefaults(ParallelPhase1Control* c, const Phase1ReadBuffer* b) {
  c->prefaultPending = 0;
  const double perRecord = static_cast<double>(b->cutBytes) / b->count;
  const auto records =
      static_cast<int64_t>(0.95 * static_cast<double>(c->run->plan->dataSize) / perRecord);
  const double stored = std::max(perRecord, static_cast<double>(c->run->keyMinimum));
  layPrefaults(c, c->prefix + static_cast<int64_t>(std::ceil(stored)), records);
}

// The records a load of the control holds, as its partitions would store them span bytes each.
int64_t recordsOfLoad(const ParallelPhase1Control* c, const RecordStorageArea* area, int64_t span) {
  return std::min<int64_t>(area->tableCapacity, recordsTheAreaHolds(area, c->partitions, span));
}

// Makes the loads that hold every one of records records of span bytes, when the memory gives
// them: every record must find a load, and the merge must take every load in one pass: neither a
// load nor a pass can go to sortwork, whose records would lack the sequence numbers their input
// order needs. The merge is planned at half its memory, as under memory pressure.
bool fitMappedRecords(ParallelPhase1Control* c, int64_t records, int64_t span) {
  SortRunState* run = c->run;
  int64_t held = 0;
  int64_t loadBytes = 0;
  for (int32_t i = 0; i < c->loadCount; ++i) {
    const RecordStorageArea* area = c->loads[i].area;
    held += recordsOfLoad(c, area, span);
    loadBytes += area->recordBytes + 8 * int64_t{area->tableCapacity} + area->extraBytes;
  }
  if (c->loadCount < 1 || held <= 0) return false;
  const RecordStorageArea* last = c->loads[c->loadCount - 1].area;
  const int64_t perLoad = recordsOfLoad(c, last, span);
  const int64_t added = records > held ? (records - held + perLoad - 1) / perLoad : 0;
  if (c->loadCount + added > c->largestLoads) return false;
  MergePassPlan merge{};
  vhsmpln(run, static_cast<int32_t>(c->loadCount + added), 0,
          loadBytes + added * (last->recordBytes + 8 * int64_t{last->tableCapacity} + last->extraBytes),
          50, &merge);
  if (merge.finalPass == 0) return false;
  while (held < records) {
    if (vh_make_storage_area(c) == 0) return false;
    held += recordsOfLoad(c, c->loads[c->loadCount - 1].area, span);
  }
  return true;
}

// The key's end in a record: no part reads past it.
int32_t keyEnd(const KeyDescList* keys) {
  int32_t end = 0;
  for (int16_t i = 0; i < keys->partCount - keys->hiddenPartCount; ++i) {
    end = std::max(end, keys->parts[i].offset + keys->parts[i].length);
  }
  return end;
}

// Maps the inputs when their records can stay where the files' pages hold them: a plain sort of
// fixed records or text lines by keys of plain bytes (no summary, duplicate removal, tie-break
// routine, merge option, key area or groups), kept whole (no selection, limits or padding),
// whose records all fit the loads the memory gives, which are made now. Lines are counted in
// their mappings first: every one must reach past the key (none is padded) and come through
// the record procedure whole. The loads keep the records' addresses; the rest of the run (the
// loads' sorts, the merge) goes on as for stored records.
bool mapWhenTheyFit(ParallelPhase1Control* c) {
  SortRunState* run = c->run;
  const RunModes* modes = run->modes;
  const KeyDescList* keys = run->context->keys;
  const bool lines = run->variable != 0;
  if (run->mapAllowed == 0 || c->aggregation != nullptr || c->outputSets != nullptr ||
      c->keepOrder != 0 || c->byProcedure == 0 || (lines ? run->lineMapAllowed == 0 : c->fixed <= 0) ||
      vh_get_mpp_type() != 0 || vhsum_current_control() != nullptr ||
      (modes != nullptr && (modes->summaryWithoutFields != 0 || modes->callerRoutine != nullptr ||
                            modes->mergeSwitch != 0)) ||
      run->keyArea != nullptr || run->keyAreaLength != 0 || run->tag != nullptr ||
      (!lines && (run->shortestKeyed != 0 || run->keyMinimum > c->fixed)) ||
      run->source->kind != kSourceLengthArray ||
      !selectionIdle(vhselct_source_block(run->source)) || keys->groups != nullptr ||
      keys->copyCount != 0 || keys->hiddenPartCount != 1 || keys->partCount < 2 ||
      keys->nullablePartCount != 0) {
    return false;
  }
  for (int16_t i = 0; i < keys->partCount; ++i) {
    const KeyPart& part = keys->parts[i];
    // A part of lines may reach the end of a line: each is counted to reach past every part.
    const bool bytes = part.kind == kKeyBytes || (lines && part.kind == kKeyBytesToEnd);
    if (!bytes || part.nullIndicatorKind != 0) return false;
  }
  int64_t records = 0;
  int64_t span = c->prefix + c->fixed;
  c->mapShortest = c->fixed;
  if (lines) {
    const int32_t terminator = vh_mappable_line_inputs(run);
    if (terminator < 0 || !vh_map_phase1_inputs(run)) return false;
    run->mappedTerminator = static_cast<uint8_t>(terminator);
    MappedLineCount count{};
    const int32_t shortest =
        std::max({keyEnd(keys), run->keyMinimum, run->shortestKeyed, int32_t{1}});
    if (!vh_count_mapped_lines(run, shortest, &count)) {
      vh_end_mapped_inputs(run, false);
      return false;
    }
    records = count.lines;
    span = c->prefix + (count.bytes + count.lines - 1) / count.lines;
    c->mapShortest = count.shortest;
    run->mappedLongest = count.longest;
    run->mappedShortest = count.shortest;
  } else {
    records = vh_mappable_input_records(run);
  }
  if (records <= 0 || !fitMappedRecords(c, records, span) ||
      (!lines && !vh_map_phase1_inputs(run))) {
    vh_end_mapped_inputs(run, false);
    return false;
  }
  vh_order_mapped_by_address(run);
  if (lines) run->mappedLines = 1;
  c->prefix = vh_record_prefix(run);
  c->mapSpan = lines ? span : c->prefix + c->fixed;
  c->mapped = 1;
  c->mapCursor = MappedRecordCursor{0, 0};
  return true;
}

// Every load of the control while all of them are free, taken from the free loads at once to
// be filled together: the lists that go with them are blocks of the general area, given back
// however the fill ends.
struct FreeLoadSet {
  int32_t count = 0;
  Phase1Load** loads = nullptr;
  KeyAddress** tables = nullptr;
  int64_t* capacities = nullptr;
  int32_t* held = nullptr;
  int64_t room = 0;   // the records they hold in all

  FreeLoadSet() = default;
  FreeLoadSet(const FreeLoadSet&) = delete;
  FreeLoadSet& operator=(const FreeLoadSet&) = delete;
  ~FreeLoadSet() {
    for (void* p : {static_cast<void*>(loads), static_cast<void*>(tables),
                    static_cast<void*>(capacities), static_cast<void*>(held)}) {
      if (p != nullptr) vhfrmef(&p);
    }
  }
};

// Takes every load into set, emptied, with its table and the records it holds; false, with none
// taken, when fewer than least loads are free, a load is not free or the lists cannot be had.
bool takeFreeLoads(ParallelPhase1Control* c, int32_t least, FreeLoadSet* set) {
  CountedList* free = queue(c, kQueueFreeLoads);
  const int32_t count = free->count;
  if (count < least || count != c->loadCount) return false;
  set->loads = static_cast<Phase1Load**>(vhgtmef_try(int64_t{sizeof(Phase1Load*)} * count));
  set->tables = static_cast<KeyAddress**>(vhgtmef_try(int64_t{sizeof(KeyAddress*)} * count));
  set->capacities = static_cast<int64_t*>(vhgtmef_try(int64_t{sizeof(int64_t)} * count));
  set->held = static_cast<int32_t*>(vhgtmef_try(int64_t{sizeof(int32_t)} * count));
  if (set->loads == nullptr || set->tables == nullptr || set->capacities == nullptr ||
      set->held == nullptr) {
    return false;
  }
  set->count = count;
  for (int32_t j = 0; j < count; ++j) {
    Phase1Load* load = static_cast<Phase1Load*>(vh_list_take_first(free));
    set->loads[j] = load;
    vh_rsa_empty(load->area);
    set->tables[j] = load->area->tableStart;
    set->capacities[j] = recordsOfLoad(c, load->area, c->mapSpan);
    set->held[j] = 0;
    set->room += set->capacities[j];
  }
  return true;
}

// Gives the loads of set back: with filled, each that holds records (held) goes to the full
// loads, its shortest record `shortest` bytes, and the input has ended; the rest, and every one
// without filled, to the free loads.
void returnLoads(ParallelPhase1Control* c, const FreeLoadSet& set, bool filled, int32_t shortest) {
  for (int32_t j = 0; j < set.count; ++j) {
    Phase1Load* load = set.loads[j];
    if (!filled || set.held[j] == 0) {
      vh_list_append(queue(c, kQueueFreeLoads), load);
      continue;
    }
    RecordStorageArea* area = load->area;
    area->entryCount = set.held[j];
    area->tableCursor = area->tableStart + set.held[j];
    area->shortestRecord = shortest;
    area->nullKeyFlag = 0;
    vh_list_append(queue(c, kQueueFullLoads), load);
  }
  if (filled) c->allInputEnded = 1;
}

// The places of the leading values a deal gives beside the entries of the loads of set, where
// their sorts can be shared out: c->dealtLeading, one block for them all, values[j] its part for
// table j (null each, the deal going on without them, when the block cannot be had). Null when
// the list itself cannot be had.
uint16_t** leadingPlaces(ParallelPhase1Control* c, const FreeLoadSet& set) {
  auto* values = static_cast<uint16_t**>(vhgtmef_try(int64_t{sizeof(uint16_t*)} * set.count));
  if (values == nullptr) return nullptr;
  c->dealtLeading = vhppctl_cpu_workers() >= 2
                        ? static_cast<uint16_t*>(vhgtmef_try(int64_t{sizeof(uint16_t)} * set.room))
                        : nullptr;
  for (int64_t j = 0, at = 0; j < set.count; at += set.capacities[j++]) {
    values[j] = c->dealtLeading != nullptr ? c->dealtLeading + at : nullptr;
  }
  return values;
}

// After a deal (dealt) each load of set that holds records keeps its leading values; without
// one their block goes. The list of places goes either way.
void keepLeading(ParallelPhase1Control* c, const FreeLoadSet& set, uint16_t** values, bool dealt) {
  if (values == nullptr) return;
  for (int32_t j = 0; j < set.count && dealt; ++j) {
    if (set.held[j] != 0) set.loads[j]->leading = values[j];
  }
  vhfrmef(reinterpret_cast<void**>(&values));
  if (!dealt && c->dealtLeading != nullptr) vhfrmef(reinterpret_cast<void**>(&c->dealtLeading));
}

// Loads dealt by key range whose records reach plain files as they stand are written there,
// each once it and the loads before it are sorted, by the writer's steps on CPU workers while
// the loads after them sort (vhplcahead.h): fixed records, and text lines left in their
// mappings, whose bytes the deal counted. Not with fewer than two loads: the final pass's
// writes of the last one then go on alone.
void planPlacedAhead(ParallelPhase1Control* c, const FreeLoadSet& set) {
  const SortRunState* run = c->run;
  int32_t held = 0;
  for (int32_t j = 0; j < set.count; ++j) held += set.held[j] > 0 ? 1 : 0;
  const bool lines = run->mappedLines != 0;
  if (held < 2 || (run->variable != 0 && !lines) || run->keyArea != nullptr ||
      run->tag != nullptr || vhppctl_steps_to_workers() == 0 || vhppctl_cpu_workers() < 2) {
    return;
  }
  c->ahead = lines ? vh_placed_ahead_make_lines(run, set.count, set.tables, set.held)
                   : vh_placed_ahead_make(run, c->fixed, set.count, set.tables, set.held);
}

// The writer's steps go out while records of sorted loads wait for them, each that is not out
// already (aheadRunning: one bit for each); at most one for every two CPU workers, so that most
// of them sort.
void startPlacedAhead(ParallelPhase1Control* c) {
  if (c->ahead == nullptr) return;
  const int32_t steps = std::clamp(vhppctl_cpu_workers() / 2, 1, kPlacedAheadSteps);
  for (int32_t k = 0; k < steps && vh_placed_ahead_waits(c->ahead); ++k) {
    if ((c->aheadRunning & (1 << k)) != 0) continue;
    c->aheadRunning |= 1 << k;
    startStep(c, kStepPlaceAhead, &c->ahead->steps[k]);
  }
}

// The free loads (every load, before the first is fed) take the records dealt by key range
// (vh_deal_mapped_records), each load a range of keys above the one before it: the sorted loads
// then follow one another in key order, and the final merge finds nothing to merge. Answers
// false, the loads still free and nothing cut, when the records cannot be dealt so.
bool dealMappedLoads(ParallelPhase1Control* c) {
  FreeLoadSet set;
  bool done = false;
  if (takeFreeLoads(c, 2, &set)) {
    uint16_t** values = leadingPlaces(c, set);
    done = values != nullptr &&
           vh_deal_mapped_records(c->run, &c->mapCursor, set.tables, set.capacities, set.count,
                                  set.held, c->dealtLeading != nullptr ? values : nullptr);
    keepLeading(c, set, values, done);
  }
  if (done) planPlacedAhead(c, set);
  returnLoads(c, set, done, c->fixed);
  if (done) c->dealt = 1;
  return done;
}

// The free loads (every load, before the first is fed) take every mapped line at once, on the
// CPU workers beside this thread: dealt by key range where they can be (vh_deal_mapped_lines),
// as dealMappedLoads deals fixed records, else in input order one load after the other as they
// would be cut a load a turn (vh_cut_mapped_lines). Answers false, the loads still free and
// nothing cut, when the lines cannot be cut so.
bool cutMappedLineLoads(ParallelPhase1Control* c) {
  FreeLoadSet set;
  bool dealt = false;
  bool done = false;
  if (takeFreeLoads(c, 1, &set)) {
    if (set.count >= 2) {
      uint16_t** values = leadingPlaces(c, set);
      dealt = values != nullptr &&
              vh_deal_mapped_lines(c->run, &c->mapCursor, set.tables, set.capacities, set.count,
                                   set.held, c->dealtLeading != nullptr ? values : nullptr,
                                   c->mapShortest);
      keepLeading(c, set, values, dealt);
      if (dealt) planPlacedAhead(c, set);
    }
    done = dealt || vh_cut_mapped_lines(c->run, &c->mapCursor, set.tables, set.capacities,
                                        set.count, set.held);
  }
  returnLoads(c, set, done, c->mapShortest);
  if (dealt) c->dealt = 1;
  return done;
}

// Each free load takes the addresses of the next records it holds and waits for its sort. Lines
// are cut into every load at once where they can be, else one load a turn, so that the loads cut
// before sort on the workers meanwhile.
void feedMappedLoads(ParallelPhase1Control* c) {
  if (c->allInputEnded == 0 && c->mapCursor.input == 0 && c->mapCursor.byte == 0 &&
      (c->run->mappedLines != 0 ? cutMappedLineLoads(c) : dealMappedLoads(c))) {
    return;
  }
  while (c->allInputEnded == 0) {
    auto* load = static_cast<Phase1Load*>(vh_list_take_first(queue(c, kQueueFreeLoads)));
    if (load == nullptr) return;
    // An interrupt stops the run before the next load, as before the next read.
    if (vhintr_poll() != 0) vhperr_raise(77, 1024, 0);
    RecordStorageArea* area = load->area;
    vh_rsa_empty(area);
    const auto holds = static_cast<int32_t>(recordsOfLoad(c, area, c->mapSpan));
    const int32_t n = vh_cut_mapped_records(c->run, &c->mapCursor, area->tableStart, holds);
    area->entryCount = n;
    area->tableCursor = area->tableStart + n;
    area->shortestRecord = n > 0 ? c->mapShortest : kRsaNoShortestRecord;
    area->nullKeyFlag = 0;
    if (n < holds) c->allInputEnded = 1;
    vh_list_append(queue(c, kQueueFullLoads), load);
    if (c->run->mappedLines != 0) return;
  }
}

// Mapped lines wait to be cut into a free load: the control goes on without waiting for a reply.
bool mappedLoadWaits(const ParallelPhase1Control* c) {
  return c->mapped != 0 && c->allInputEnded == 0 && c->queues[kQueueFreeLoads].count > 0;
}

// Starts the touch of further stretches on spare workers while the input goes on.
void startPrefaults(ParallelPhase1Control* c) {
  while (c->prefaultNext < c->prefaultCount && c->prefaultsInFlight < c->prefaultLimit &&
         c->allInputEnded == 0) {
    ++c->prefaultsInFlight;
    startStep(c, kStepPrefault, &c->prefaults[c->prefaultNext++]);
  }
}

}  // namespace

void vh_make_area_context(ParallelPhase1Control* c, Phase1Load* load, RecordStorageArea* area) {
  load->area = area;
  load->context = newContextCopy(c->run->context);
  load->kept = 0;
  load->leading = nullptr;
  vh_rsa_empty(area);
  vh_list_append(queue(c, kQueueFreeLoads), load);
}

int vh_make_storage_area(ParallelPhase1Control* c) {
  if (c->loadCount >= c->largestLoads) return 0;
  RsaLayout one = c->layout;
  one.areaCount = 1;
  one.firstAreaLimit = one.recordBytes;
  RsaChain made{};
  if (vh_rsa_chain_create_tolerant(&one, 1, &made) != 42 || made.firstArea == nullptr) return 0;
  RecordStorageArea* area = made.firstArea;
  RecordStorageArea** link = &c->chain.firstArea;
  while (*link != nullptr) link = &(*link)->next;
  *link = area;
  ++c->chain.areaCount;
  vh_make_area_context(c, &c->loads[c->loadCount++], area);
  return 1;
}

int vh_grow_source_buffer(ParallelPhase1Control* c, Phase1ReadBuffer* b) {
  if (c->growthSettled == 0) {
    if (c->entryRatio <= 0) return 0;
    const int32_t capacity = b->capacity - kRepairReserve;
    const double wanted = static_cast<double>(b->left) / capacity;
    if (wanted <= c->entryRatio) return 0;  // this buffer's records fit its table
    c->growthSettled = 1;
    const double grown = capacity * (wanted / c->entryRatio) * 1.05;
    const int64_t entries = static_cast<int64_t>(std::min(grown, 1.0e9)) + kRepairReserve;
    // The loads and buffers held now, and what every buffer's larger table adds to them.
    int64_t held = 0;
    for (int32_t i = 0; i < c->loadCount; ++i) {
      const RecordStorageArea* area = c->loads[i].area;
      held += area->recordBytes + 8 * int64_t{area->tableCapacity};
    }
    for (int32_t i = 0; i < c->bufferCount; ++i) {
      held += c->buffers[i].carryRoom + c->buffers[i].room +
              kTableBytesPerEntry * int64_t{c->buffers[i].capacity};
    }
    const int64_t growth = kTableBytesPerEntry * (entries - b->capacity) * c->bufferCount;
    if (entries > INT32_MAX || c->run->plan->memory - held < growth) {
      c->entryRatio = -1;
      vhppctl_warn(kMsgNotMaximized);
      return 0;
    }
    c->entryRatio = 0;
    c->grownCapacity = static_cast<int32_t>(entries);
  }
  if (c->grownCapacity <= b->capacity || b->count != 0) return 0;
  auto* data = static_cast<const unsigned char**>(
      vhgtmef_try(static_cast<int64_t>(sizeof(unsigned char*)) * c->grownCapacity));
  auto* lengths = static_cast<int32_t*>(
      vhgtmef_try(static_cast<int64_t>(sizeof(int32_t)) * c->grownCapacity));
  auto* groups = static_cast<int32_t*>(
      vhgtmef_try(static_cast<int64_t>(sizeof(int32_t)) * c->grownCapacity));
  if (data == nullptr || lengths == nullptr || groups == nullptr) {
    vhfrmef(reinterpret_cast<void**>(&data));
    vhfrmef(reinterpret_cast<void**>(&lengths));
    vhfrmef(reinterpret_cast<void**>(&groups));
    if (c->entryRatio != -1) vhppctl_warn(kMsgNotMaximized);
    c->entryRatio = -1;
    c->grownCapacity = 0;
    return 0;
  }
  vhfrmef(reinterpret_cast<void**>(&b->data));
  vhfrmef(reinterpret_cast<void**>(&b->lengths));
  vhfrmef(reinterpret_cast<void**>(&b->groups));
  b->data = data;
  b->lengths = lengths;
  b->groups = groups;
  b->capacity = c->grownCapacity;
  return 1;
}

int32_t vh_parallel_input_count(int32_t wanted, int allowed) {
  // A signed decimal setting: 0 and negative values count as 1.
  const char* text = std::getenv("VARNHOLT_PARALLEL_INPUT");
  char* end = nullptr;
  const long value = text != nullptr && *text != '\0' ? std::strtol(text, &end, 10) : 0;
  if (end != nullptr && *end == '\0') {
    return static_cast<int32_t>(std::clamp<long>(value, 1, std::max(wanted, 1)));
  }
  return allowed != 0 ? std::max(wanted, 1) : 1;
}

namespace {

// Who asks for the parallel control: a sort (large inputs on several processors), a run that
// only a load's aggregation can serve (inputs of any size), or a hash table that folds the loads
// (large inputs, on any number of processors and within any memory limit).
enum class Phase1Reach { kSort, kAnySize, kTable };

// The decision of vh_parallel_phase1_wanted and its companions.
int phase1Wanted(SortRunState* run, Phase1Reach reach) {
  const bool anySize = reach == Phase1Reach::kAnySize;
  if (run->source == nullptr || run->inputs == nullptr || run->inputs->count < 1) return 0;
  if (run->context == nullptr || !keysCopyable(run->context)) return 0;
  if (run->modes != nullptr && run->modes->summaryWithoutFields != 0) return 0;
  if (run->tag != nullptr) return 0;  // tags take their input positions from the serial reads
  // Records an input reformat reshapes are reshaped as the serial readers cut them; this control
  // would store them as read.
  const RecordProcessingControl* control = vhrpini_get_control();
  if (control != nullptr && control->inputReformats != nullptr) return 0;
  // Values computed into the key area are evaluated through nodes that keep their results, and
  // values kept in a record's variable section behind its data (vh_stage_key_area_variable) are
  // staged as the serial phase 1 stores each record.
  if (run->keyArea != nullptr &&
      (run->keyArea->computedCount > 0 || run->keyArea->variableCount > 0))
    return 0;
  const bool byProcedure = run->inputs->entries[0].recordLevel != nullptr;
  if (!byProcedure && run->source->kind != kSourceFixed && run->source->kind != kSourcePrefixed) {
    return 0;
  }
  // The plan gives the data size and the memory the decision needs.
  if (run->plan->phase1Layout.areaCount == 0) vh_plan_sort_run(run);
  const SortMemoryPlan* plan = run->plan;
  int32_t ultra = 1;
  if (vhgetenv_int("VARNHOLT_ULTRA", &ultra) == 0) ultra = 1;
  if (ultra == 0) return 0;
  // An input of unknown size (a pipe) is planned as a large one: the serial phase 1 makes a large
  // input several times slower, while a small one loses little under the parallel control.
  int64_t dataSize = plan->dataSize;
  if (dataSize == 0 && vh_inputs_unsized(run->inputs) != 0) dataSize = kUnsizedDataBytes;
  if (!anySize && ultra != 1234 && dataSize < vh_min_parallel_data_size() * 1024) return 0;
  // A table's fold needs no sort workers nor the memory of a large sort: the control runs its
  // steps on the calling thread when there is no worker.
  const bool planned = reach == Phase1Reach::kSort
                           ? vh_plan_ultra(plan->memory, 1, 0, dataSize) != 0
                           : vh_plan_ultra_any_size(1, 0) != 0;
  if (!planned) return 0;
  // Memory too small to cut into loads and partitions leaves the sort to the serial phase 1.
  Phase1BufferPlan trial{};
  RsaLayout layout{};
  return vh_plan_parallel_phase1(100, run, carryRoomOf(run), &trial, &layout);
}

}  // namespace

int vh_parallel_phase1_wanted(SortRunState* run) { return phase1Wanted(run, Phase1Reach::kSort); }

int vh_parallel_phase1_possible(SortRunState* run) {
  return phase1Wanted(run, Phase1Reach::kAnySize);
}

int vh_parallel_phase1_feeds_table(SortRunState* run) {
  return phase1Wanted(run, Phase1Reach::kTable);
}

int vh_parallel_input_read_done(ParallelPhase1Control* c, Phase1ReadBuffer* b, int64_t bytes) {
  ++c->readsDone;
  unsigned char* room = b->allocation + b->carryRoom;
  b->cursor = room - c->carryLength;
  std::memcpy(b->cursor, c->carry, static_cast<size_t>(c->carryLength));
  b->left = c->carryLength + bytes;
  c->carryLength = 0;
  if (b->readResult == kAllInputEnded) c->allInputEnded = 1;
  return c->allInputEnded;
}

namespace {

// Starts the read of the current input into a free buffer when none is started and reading is
// allowed.
void startInputRead(ParallelPhase1Control* c) {
  if (c->reading != nullptr || c->allInputEnded != 0 || c->queues[kQueueFreeBuffers].count == 0) {
    return;
  }
  // An interrupt stops the run before the next read, as in the serial phase 1.
  if (vhintr_poll() != 0) vhperr_raise(77, 1024, 0);
  auto* b = static_cast<Phase1ReadBuffer*>(vh_list_take_first(queue(c, kQueueFreeBuffers)));
  FileInputList* inputs = c->run->inputs;
  b->entry = inputs->current < inputs->count ? &inputs->entries[inputs->current] : nullptr;
  vh_trace_begin(c->trace, 'I');
  // A read step of the buffer: the cut takes its records while they are still in the caches.
  // Larger than the copy's: each read here is cut and stored by steps of their own, and each
  // read and step wakes a thread at its start and another at its end, which a virtual machine
  // pays with a signal between processors (a 1 GB sort switched threads about 12,000 times at
  // 512 KiB a read, about 4,500 times at 2 MiB).
  constexpr int64_t kPhase1ReadStep = 2 * 1024 * 1024;
  vh_input_read_start(inputs, c->read, b->allocation + b->carryRoom,
                      vh_read_step(b->room, kPhase1ReadStep));
  vh_trace_end(c->trace);
  c->reading = b;
}

}  // namespace

int vh_input_read_awaited(const ParallelPhase1Control* c) {
  return readInFlight(c) && c->cutting == nullptr ? 1 : 0;
}

void vhIssueInputReads(ParallelPhase1Control* c) {
  startInputRead(c);
  while (readBookable(c)) {
    Phase1ReadBuffer* b = c->reading;
    c->reading = nullptr;
    int64_t bytes = 0;
    b->readResult = vh_input_read_finish(c->run->inputs, c->read, &bytes);
    vh_parallel_input_read_done(c, b, bytes);
    startInputRead(c);
    vhpp1_start_read(c, b);
    if (selectionStopped(c)) {
      // Nothing later is kept: a read started meanwhile is given up.
      c->allInputEnded = 1;
      if (c->reading != nullptr) {
        vh_input_read_abandon(c->read);
        recycleBuffer(c, c->reading);
        c->reading = nullptr;
      }
    }
  }
}

namespace {

// The control over the run's inputs; with an aggregation, filled loads go to it.
void runControl(SortRunState* run, AggregationObject* object, const AggregationHooks* hooks) {
  if (run->source == nullptr || run->inputs == nullptr) vhinterr("SMRSAFT", 1);
  vhctx()->keyCompareContext = run->context;
  if (run->plan->phase1Layout.areaCount == 0) vh_plan_sort_run(run);
  auto* c = static_cast<ParallelPhase1Control*>(vhgtmef(sizeof(ParallelPhase1Control)));
  std::memset(static_cast<void*>(c), 0, sizeof *c);
  c->run = run;
  c->byProcedure = run->inputs->entries[0].recordLevel != nullptr ? 1 : 0;
  c->prefix = vh_record_prefix(run);
  c->longest = run->recordLength;
  c->fixed = run->variable != 0 ? 0 : run->recordLength;
  c->trace = vh_time_trace_table();
  const int64_t carryRoom = carryRoomOf(run);
  // Memory: read buffers and loads, planned and allocated together.
  Phase1BufferPlan bufferPlan{};
  // An aggregation folds every load and hands it back for the reading: small loads stay warm.
  if (object != nullptr) bufferPlan.loadLimit = kAggregatedLoadBytes;
  vhallocatefiltermem(run, carryRoom, &bufferPlan, &c->chain, &c->layout);
  c->partitions = bufferPlan.partitions;
  c->loadCount = c->chain.areaCount;
  c->largestLoads = std::max(c->layout.largestCount, c->loadCount);
  c->wantedLoads = bufferPlan.wantedLoads;
  // Folded loads that fold poorly make way for as many as the plain plan holds.
  c->folding = object == nullptr && hooks == nullptr && vh_get_mpp_type() != kMppPhase1Processor &&
                       vh_plan_folds_loads(run) != 0
                   ? 1
                   : 0;
  c->loadCapacity = c->largestLoads + (c->folding != 0 ? kMostPhase1Loads : 0);
  c->loads = static_cast<Phase1Load*>(vhgtmef(sizeof(Phase1Load) * c->loadCapacity));
  std::memset(static_cast<void*>(c->loads), 0, sizeof(Phase1Load) * c->loadCapacity);
  const auto tableSlots = sizeof(DistributionSortState*) * static_cast<size_t>(c->loadCapacity);
  c->sortTables = static_cast<DistributionSortState**>(vhgtmef(static_cast<int64_t>(tableSlots)));
  c->spareTables = static_cast<DistributionSortState**>(vhgtmef(static_cast<int64_t>(tableSlots)));
  RecordStorageArea* area = c->chain.firstArea;
  for (int32_t i = 0; i < c->loadCount; ++i, area = area->next) {
    vh_make_area_context(c, &c->loads[i], area);
  }
  makeBuffers(c, bufferPlan, carryRoom);
  c->read = static_cast<InputRead*>(vhgtmef(sizeof(InputRead)));
  std::memset(static_cast<void*>(c->read), 0, sizeof(InputRead));
  c->inFlightCapacity =
      c->bufferCount + c->loadCapacity + kMostSortShares + 4 + kPlacedAheadSteps;
  c->inFlight = static_cast<StepContext**>(vhgtmef(sizeof(StepContext*) * c->inFlightCapacity));
  // The sortwork writer, with its two halves when transfers go to the I/O worker.
  const int64_t b = vh_block_size();
  const int64_t writeSize = std::max<int64_t>(run->plan->outputPlan.recordBufferSize / b * b, b);
  int64_t obtained = 0;
  vh_allocate_buffer(writeSize, writeSize, 1, &c->writeBuffer, &obtained);
  c->writer.buffer = static_cast<unsigned char*>(c->writeBuffer);
  c->writer.capacity = writeSize;
  c->writer.directories = run->sortwork != nullptr ? run->sortwork->directories : nullptr;
  vh_writer_split(&c->writer, c->prefix + c->longest);
  AggregationControl aggregation{};
  AggregationRelay relay{c, hooks};
  OutputRecordSets outputSets{};
  if (object == nullptr && hooks != nullptr) {
    // Records for the outputs in input order: one partition per load keeps each load's records
    // in the order they were read, and the loads close in that order.
    c->partitions = 1;
    vh_output_sets_init(&outputSets, run);
    c->outputSets = &outputSets;
  }
  if (object == nullptr && hooks == nullptr) {
    // A summary folded in phase 1 folds each load's groups apart and their partial records again
    // at the merge, in the order of their first records: every load must hold a stretch of the
    // input of its own, or a group's LAST value comes from a record that is not its last.
    const SummaryControl* summary = vhsum_current_control();
    if (summary != nullptr && summary->integratedSummary != 0) c->keepOrder = 1;
  }
  if (object != nullptr) {
    // An aggregation folds its records in input order (a group keeps its first record, LAST
    // takes its last one): loads keep the order.
    c->keepOrder = 1;
    vh_aggregation_control_init(
        &aggregation, object, nullptr,
        AggregationHooks{relayRecycle, relayFinishOutputs, relayDeliver, &relay});
    c->aggregation = &aggregation;
  }
  if (!mapWhenTheyFit(c)) {
    planPrefaults(c);
    vhsinit(run->inputs);
  }
  for (;;) {
    if (c->mapped != 0) {
      feedMappedLoads(c);
    } else {
      vhIssueInputReads(c);
      vhpp1_pair_areas(c);
    }
    if (c->filling != nullptr && !inputContinues(c)) closeFilling(c);
    sortLoads(c);
    startPrefaults(c);
    addLoadsWhenFull(c);
    writeLoads(c);
    const bool inputDone = !inputContinues(c) && c->filling == nullptr;
    driveAggregation(c, inputDone);
    const bool aggregationBusy = c->aggregation != nullptr &&
                                 (c->aggregation->stepsInFlight > 0 ||
                                  c->aggregation->events.count > 0);
    const bool readWaits = vh_input_read_awaited(c) != 0;
    if (c->outstanding == 0 && c->writing == nullptr && !aggregationBusy && !readWaits) {
      // Nothing runs: either the input is done and every load sorted, or some work can start.
      if (inputDone && c->queues[kQueueFullLoads].count == 0) {
        if (c->aggregation != nullptr && c->aggregation->finished == 0) vhinterr("VHPP1CTL", 360);
        break;
      }
      // The last load fills no further: it is closed at the loop's start.
      if (c->filling != nullptr && !inputContinues(c)) continue;
      const bool canRead = c->allInputEnded == 0 && c->cutting == nullptr &&
                           (c->queues[kQueueFreeBuffers].count > 0 || c->reading != nullptr);
      const bool canPair = c->queues[kQueueSplitBuffers].count > 0 &&
                           (c->filling != nullptr || c->queues[kQueueFreeLoads].count > 0);
      if (!canRead && !canPair && c->queues[kQueueFullLoads].count == 0 &&
          c->queues[kQueueSortedLoads].count == 0) {
        vhinterr("VHPP1CTL", 359);
      }
      continue;
    }
    // Something runs elsewhere and nothing of it has finished: wait for a reply.
    // The writer cannot go on while its transfer runs or its write-out step fills it.
    const bool writerBusy =
        c->writing == nullptr || c->writeOutBusy != 0 || !writeSettled(c);
    const bool writeWaits = c->writing != nullptr && !writeSettled(c);
    const bool aggregationWaits = aggregationOnWorkers(c);
    // A step that ran on this thread (no CPU workers) has its completion waiting to be taken:
    // nothing is to be waited for then (its write-out step may run while a write is in flight).
    const bool completionWaits = c->outstanding > c->inFlightCount;
    if ((c->inFlightCount > 0 || writeWaits || aggregationWaits || readWaits) &&
        !completionWaits && !mappedLoadWaits(c) && anyStepDone(c, nullptr) == 0 && writerBusy) {
      // Every step on a worker answers on the master's request queue: block on it rather than
      // spin, so that the workers have the processors.
      vh_trace_begin(c->trace, 'W');
      vh_check_stop_request();
      while (anyStepDone(c, nullptr) == 0 &&
             (c->writing == nullptr || c->writeOutBusy != 0 || !writeSettled(c))) {
        vhprres();
      }
      vh_trace_end(c->trace);
    }
    takeCompletions(c);
  }
  if (c->reading != nullptr) vhinterr("VHPP1CTL", 362);
  // What was written ahead goes to the final pass; a failed write is cut back (the final pass
  // meets it again and reports it).
  if (PlacedAhead* ahead = c->ahead; ahead != nullptr) {
    c->ahead = nullptr;
    if (ahead->written.load() > 0 && ahead->failed.load() < 0) {
      run->placedAhead = ahead;
    } else {
      vh_cut_back_placed_ahead(ahead);
      vh_free_placed_ahead(ahead);
    }
  }
  freeSortTables(c);
  for (int32_t i = 0; i < c->loadCount; ++i) c->loads[i].leading = nullptr;
  if (c->dealtLeading != nullptr) vhfrmef(reinterpret_cast<void**>(&c->dealtLeading));
  vhfrmef(reinterpret_cast<void**>(&c->sortTables));
  vhfrmef(reinterpret_cast<void**>(&c->spareTables));
  vh_close_input_files(run->inputs);
  if (c->aggregation != nullptr) vh_aggregation_control_end(c->aggregation);
  if (c->outputSets != nullptr) {
    if (c->outputSets->bound != nullptr || c->queues[kQueueSortedLoads].count > 0) {
      vhinterr("VHPP1CTL", 361);
    }
    vh_output_sets_end(c->outputSets);
    c->outputSets = nullptr;
    if (hooks->finishOutputs != nullptr) hooks->finishOutputs(hooks->owner);
  }
  endLoads(c);
  freeBuffers(c);
  if (c->prefaults != nullptr) vhfrmef(reinterpret_cast<void**>(&c->prefaults));
  vh_free_buffer(&c->writeBuffer);
  run->plan->residentMemory = vhmem_update_peak_rss();
  run->plan->stringLoads.first = nullptr;
  run->plan->stringLoads.count = 0;
}

}  // namespace

void vhParallelSortPhase1Control(SortRunState* run) { runControl(run, nullptr, nullptr); }

void vh_parallel_records_to_outputs(SortRunState* run, AggregationObject* object,
                                    const AggregationHooks& hooks) {
  runControl(run, object, &hooks);
}

void vh_start_control_step(ParallelPhase1Control* c, int32_t type, void* node) {
  startStep(c, type, node);
}

namespace {

// vh_store_into_partition in its two forms: Padded pads a record shorter than keyMinimum with
// fill up to it; the other stores every record as it is.
template <bool kPadded>
int32_t storeIntoPartition(Phase1ReadBuffer* b, int32_t prefix, int32_t variable,
                           int32_t keyMinimum, uint8_t fill, const KeyAreaPlan* keyArea) {
  const int32_t areaLength = keyArea != nullptr ? keyArea->length : 0;
  const uint16_t source = b->entry != nullptr ? b->entry->sourceNumber : 0;
  KatPartition* part = b->partition;
  unsigned char* cursor = part->sliceRecordCursor;
  unsigned char* const end = part->sliceRecordStart + part->sliceRecordBytes;
  KeyAddress* entry = part->sliceTableCursor;
  int32_t free = part->sliceEntries - part->filledCount;
  int32_t shortest = part->shortestRecord;
  int32_t i = b->first;
  const int32_t last = b->first + b->count;
  while (i < last && free > 0) {
    const int32_t length = b->lengths[i];
    int32_t held = length;
    if constexpr (kPadded) held = std::max(length, keyMinimum);
    const int64_t space = prefix + held;
    if (end - cursor < space) break;
    uint64_t sequence = b->sequence + static_cast<uint64_t>(i);
    const auto number = static_cast<double>(sequence + 1);
    for (int k = 7; k >= 0; --k) {
      cursor[k] = static_cast<unsigned char>(sequence);
      sequence >>= 8;
    }
    unsigned char* data = cursor + kSequenceBytes + areaLength;
    if (keyArea != nullptr) {
      vh_build_key_area(keyArea, cursor + kSequenceBytes,
                        reinterpret_cast<const unsigned char*>(b->data[i]), length, source,
                        number);
      vh_key_area_set_group(keyArea, cursor + kSequenceBytes, b->groups[i]);
      vh_key_area_set_source(keyArea, cursor + kSequenceBytes, source);
    }
    if (variable != 0) {
      data[0] = static_cast<unsigned char>(length >> 8);
      data[1] = static_cast<unsigned char>(length);
      data += 2;
    }
    std::memcpy(data, b->data[i], static_cast<size_t>(length));
    if constexpr (kPadded) {
      if (held > length) std::memset(data + length, fill, static_cast<size_t>(held - length));
    }
    *entry++ = data;
    cursor += space;
    if (length < shortest) shortest = length;
    --free;
    ++i;
  }
  const int32_t stored = i - b->first;
  part->sliceRecordCursor = cursor;
  part->sliceTableCursor = entry;
  part->filledCount += stored;
  part->shortestRecord = shortest;
  b->first = i;
  b->count -= stored;
  return stored;
}

}  // namespace

int32_t vh_store_into_partition(Phase1ReadBuffer* b, int32_t prefix, int32_t variable,
                                int32_t keyMinimum, uint8_t fill, const KeyAreaPlan* keyArea) {
  if (keyMinimum > 0)
    return storeIntoPartition<true>(b, prefix, variable, keyMinimum, fill, keyArea);
  return storeIntoPartition<false>(b, prefix, variable, 0, 0, keyArea);
}

int32_t vh_plan_load_prefault(const RecordStorageArea* area, int32_t partitions, int64_t records,
                              int64_t span, int64_t chunk, Phase1Prefault* out, int32_t capacity) {
  if (partitions < 1 || records <= 0 || span <= 0 || chunk <= 0) return 0;
  // The partitions as vhPartitionKatAndRsa cuts the area: per partition its record part and its
  // table part, each [start, end) of what its share of the records writes.
  constexpr int32_t kMostParts = 64;
  unsigned char* starts[2 * kMostParts];
  unsigned char* ends[2 * kMostParts];
  const int32_t parts = std::min(partitions, kMostParts);
  for (int32_t k = 0; k < parts; ++k) {
    const PartitionShare part = vh_partition_share(area, partitions, k);
    const int64_t share = std::min({records / partitions + (k < records % partitions ? 1 : 0),
                                    part.recordBytes / span, part.entries});
    starts[2 * k] = area->areaStart + part.recordOffset;
    ends[2 * k] = starts[2 * k] + share * span;
    starts[2 * k + 1] = reinterpret_cast<unsigned char*>(area->tableStart + part.firstEntry);
    ends[2 * k + 1] = starts[2 * k + 1] + share * static_cast<int64_t>(sizeof(KeyAddress));
  }
  int32_t n = 0;
  for (bool more = true; more && n < capacity;) {
    more = false;
    for (int32_t r = 0; r < 2 * parts && n < capacity; ++r) {
      if (ends[r] <= starts[r]) continue;
      const int64_t bytes = std::min<int64_t>(chunk, ends[r] - starts[r]);
      ends[r] -= bytes;
      out[n++] = Phase1Prefault{ends[r], bytes};
      more = true;
    }
  }
  return n;
}

void vh_step_place_ahead(StepContext* context) {
  auto* step = static_cast<PlacedAheadStep*>(context->workNode);
  vh_write_placed_ahead(step->ahead, static_cast<int32_t>(step - step->ahead->steps));
  context->status = 42;
}

void vh_step_prefault(StepContext* context) {
  const auto* stretch = static_cast<const Phase1Prefault*>(context->workNode);
  vh_prefault_pages(stretch->start, stretch->bytes);
  context->status = 42;
}

void vh_close_partitioned_area(RecordStorageArea* area) {
  int32_t total = 0;
  int32_t shortest = kRsaNoShortestRecord;
  int32_t nullKey = 0;
  unsigned char* highest = area->areaStart;
  for (KatPartition* part = area->partitions; part != nullptr; part = part->next) {
    if (part->filledCount > 0 && part->sliceTableStart != area->tableStart + total) {
      std::memmove(area->tableStart + total, part->sliceTableStart,
                   sizeof(KeyAddress) * static_cast<size_t>(part->filledCount));
    }
    total += part->filledCount;
    shortest = std::min(shortest, part->shortestRecord);
    nullKey = nullKey != 0 || part->nullKeyFlag != 0 ? 1 : 0;
    highest = std::max(highest, part->sliceRecordCursor);
  }
  area->entryCount = total;
  area->tableCursor = area->tableStart + total;
  area->shortestRecord = shortest;
  area->nullKeyFlag = nullKey;
  area->recordCursor = highest;
}

void vh_step_cut_records(StepContext* context) {
  auto* b = static_cast<Phase1ReadBuffer*>(context->workNode);
  cutBuffer(b->control, b);
  context->status = 42;
}

void vh_step_cut_and_build(StepContext* context) {
  auto* b = static_cast<Phase1ReadBuffer*>(context->workNode);
  ParallelPhase1Control* c = b->control;
  cutBuffer(c, b);
  vh_store_into_partition(b, c->prefix, c->fixed == 0 ? 1 : 0, c->run->keyMinimum,
                          c->run->keyFill, c->run->keyArea);
  context->status = 42;
}

void vh_step_write_out(StepContext* context) {
  fillWriteBuffer(static_cast<ParallelPhase1Control*>(context->workNode));
  context->status = 42;
}

void vh_step_build_keys(StepContext* context) {
  auto* b = static_cast<Phase1ReadBuffer*>(context->workNode);
  const ParallelPhase1Control* c = b->control;
  vh_store_into_partition(b, c->prefix, c->fixed == 0 ? 1 : 0, c->run->keyMinimum,
                          c->run->keyFill, c->run->keyArea);
  context->status = 42;
}
