// The final merge of loads held in memory by key ranges; see vhmrgrng.h.
#include "engine/sort/vhmrgrng.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "engine/api/vherrframe.h"
#include "engine/api/vhintr.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhqueue.h"
#include "engine/sort/vhcompq.h"
#include "engine/sort/vhinmsrt.h"
#include "engine/sort/vhmrgloop.h"
#include "engine/sort/vhmrgplc.h"
#include "engine/tasks/vhppctl.h"
#include "engine/sort/vhrsa.h"
#include "engine/sort/vhstep.h"

namespace {

constexpr int kMsgInterrupted = 77;
// Samples drawn per range: the cuts fall within about 1/8 of a range of the even ones.
constexpr int64_t kSamplesPerRange = 8;

// One range in flight: its own merge control over the range's part of every load, and the slice
// its records are merged into. Slices are reused by the ranges in turn.
struct RangeSlot {
  MergeControl control;
  MergeStepRequest request;
  MergeOutputBlock block;
  MergeEntry* entries;
  RecordStorageArea* areas;
  RecordStorageArea** sets;
  StepContext* step;      // the range's merge step until its completion is taken
  MergePlacedWrite write; // where the range's records go, when the step writes them
  int32_t holds;          // 1 from the start of its range until the range's write is booked
  const int64_t* places;  // the bytes before each range when they were counted ahead (cuts)
};

// Bytes of the copies a step writing its range gathers at a time: they stay in its processor's
// cache until the write has taken them.
constexpr int64_t kPlacedChunkBytes = 256 * 1024;
// Buffers of such copies each slot hands to the writer in turn (vhmrgplc.h), at most.
constexpr int32_t kPlacedRingBuffers = 8;
// How long the writer sleeps at most with nothing to write before it looks for replies and an
// interrupt.
constexpr int32_t kWriterSliceMilliseconds = 2;

// The blocks the merge took from the general area, freed together. A run that unwinds while
// merge steps still write into the slices leaves the blocks to the invocation's end, which
// stops the workers before it releases its areas.
// A placed merge's write queue is stopped first, so that steps waiting for its writes end.
struct RangeMergeMemory {
  void* blocks[8] = {};
  int32_t used = 0;
  const RangeSlot* slots = nullptr;
  int32_t slotCount = 0;
  PlacedWriteQueue* queue = nullptr;

  void* take(int64_t bytes) {
    void* p = vhgtmef_try(bytes);
    if (p != nullptr) blocks[used++] = p;
    return p;
  }
  ~RangeMergeMemory() {
    for (int32_t i = 0; i < slotCount; ++i) {
      if (slots[i].step != nullptr) {
        if (queue != nullptr) vh_placed_queue_stop(queue);
        return;
      }
    }
    if (queue != nullptr) vh_placed_queue_end(queue);
    for (int32_t i = used - 1; i >= 0; --i) vhfrmef(&blocks[i]);
  }
};

// Takes the completion of the slot's step: the oldest one queued, which must be its own.
void takeRangeStep(RangeSlot* slot) {
  void* request = nullptr;
  int64_t kind = 0;
  if (vh_take_completion(&request, &kind) == 0) vhinterr("VHMRGRNG", 1);
  if (request != slot->step || kind != kCompletionMergeStep) vhinterr("VHMRGRNG", 2);
  void* item = nullptr;
  vhmrsack(slot->step, &item);
  slot->step = nullptr;
  if (item != &slot->request || slot->request.state != kMergeDone) vhinterr("VHMRGRNG", 3);
}

// Sets the slot's merge up over range k.
void prepareRange(RangeSlot* slot, const MergeControl* control, const RangeMergeLoad* loads,
                  int32_t count, const int32_t* bounds, int32_t k) {
  const int32_t* from = bounds + static_cast<int64_t>(k) * count;
  const int32_t* to = from + count;
  MergeControl* c = &slot->control;
  for (int32_t i = 0; i < count; ++i) {
    RecordStorageArea* area = &slot->areas[i];
    area->tableStart = loads[i].records + from[i];
    area->entryCount = to[i] - from[i];
    slot->sets[i] = area;
  }
  slot->block.count = 0;
  if (c->placedWrite != nullptr) {
    int64_t before = 0;
    for (int32_t i = 0; i < count; ++i) before += from[i];
    *c->placedWrite = MergePlacedWrite{c->placedWrite->fds,   c->placedWrite->places,
                                       c->placedWrite->count, before * c->fixedLength,
                                       -1,                    0,
                                       -1,                    c->placedWrite->queue,
                                       c->placedWrite->ring};
    if (slot->places != nullptr) {
      c->placedWrite->offset = slot->places[k];
      c->placedWrite->until = slot->places[k + 1];
    }
  }
  vh_init_merge_tree(c, slot->sets, count, &slot->block);
  slot->request = MergeStepRequest{c, kMergeFirstStep};
}

// Sets the slot's merge up over range k and starts its step on a CPU worker (inline when none
// can be had: its completion is then taken at once).
void startRange(RangeSlot* slot, const MergeControl* control, const RangeMergeLoad* loads,
                int32_t count, const int32_t* bounds, int32_t k) {
  prepareRange(slot, control, loads, count, bounds, k);
  slot->holds = 1;
  slot->step = vh_start_merge_step(kStepMerge, &slot->request);
  if (slot->step->onWorker == 0) takeRangeStep(slot);
}

// The mean span of the stored records (prefix and key padding included, as the gather copies
// them), from up to kSpanSamples records spread over the loads.
constexpr int64_t kSpanSamples = 1024;

int64_t meanSpan(const MergeControl* control, const RangeMergeLoad* loads, int32_t count) {
  if (control->fixedLength != 0) return control->recordPrefix + control->fixedLength;
  int64_t total = 0;
  for (int32_t i = 0; i < count; ++i) total += loads[i].count;
  const int64_t step = std::max<int64_t>(total / kSpanSamples, 1);
  int64_t bytes = 0;
  int64_t seen = 0;
  for (int32_t i = 0; i < count; ++i) {
    for (int64_t at = 0; at < loads[i].count; at += step) {
      bytes += vh_merge_stored_span(control, loads[i].records[at]);
      ++seen;
    }
  }
  return seen > 0 ? (bytes + seen - 1) / seen : control->slotBytes;
}

// The slot of range k once its merge has ended: its step, when still out, is waited for. An
// interrupt stops the run here, as before any range.
RangeSlot* mergedRange(RangeSlot* slots, int32_t slotCount, int32_t k) {
  if (vhintr_poll() != 0) vhperr_raise(kMsgInterrupted, 1024, 0);
  RangeSlot* slot = &slots[k % slotCount];
  if (slot->step != nullptr) {
    vh_wait_step(slot->step);
    takeRangeStep(slot);
  }
  return slot;
}

// Whether the slot's step is out on a worker and has not ended yet, as far as the replies
// served last tell.
bool rangeRunning(const RangeSlot* slot) {
  return slot->step != nullptr &&
         std::atomic_ref<int32_t>(slot->step->done.completed).load(std::memory_order_acquire) == 0;
}

// Books the gathered range of the slot into targets: its records, or its failed write.
void bookWrittenRange(const RangeSlot* slot, RangeMergeTargets* targets, PlacedWriteQueue* q) {
  if (targets->failed >= 0) return;
  if (vh_placed_queue_failure(q, &targets->failed, &targets->error)) return;
  if (slot->write.failed >= 0) {
    targets->failed = slot->write.failed;
    targets->error = slot->write.error;
    return;
  }
  if (slot->control.gathered != slot->block.count) vhinterr("VHMRGRNG", 4);
  targets->written += slot->control.gathered;
}

// The bytes the placed merge writes into each target: its records', when they were counted ahead
// (cuts), else as many fixed records as it wrote.
int64_t placedBytes(const MergeControl* control, const RangeMergeTargets* targets) {
  if (targets->cuts != nullptr) return targets->cuts->places[targets->cuts->ranges];
  return targets->written * control->fixedLength;
}

// The placed merge's part on this thread: it writes the buffers that wait when the write queue's
// token is free (vhmrgplc.h), the last ones of ended ranges above all, and each range, once its
// step has gathered it, gives its slot to the next range to start. After a failed write no range
// is started; those in flight are waited for, and every target is cut back to its place.
void writeRanges(RangeSlot* slots, int32_t slotCount, PlacedWriteQueue* q, int32_t ranges,
                 const MergeControl* control, const RangeMergeLoad* loads, int32_t count,
                 const int32_t* bounds, int32_t started, RangeMergeTargets* targets) {
  for (;;) {
    if (vhintr_poll() != 0) vhperr_raise(kMsgInterrupted, 1024, 0);
    bool any = vh_placed_queue_write(q);
    // The workers' replies that came meanwhile mark their steps ended.
    vh_serve_requests();
    bool holding = false;
    for (int32_t s = 0; s < slotCount; ++s) {
      RangeSlot* slot = &slots[s];
      if (slot->holds == 0) continue;
      if (!vh_placed_queue_gathered(q, s) && rangeRunning(slot)) {
        holding = true;
        continue;
      }
      if (slot->step != nullptr) {
        vh_wait_step(slot->step);
        takeRangeStep(slot);
      }
      bookWrittenRange(slot, targets, q);
      slot->holds = 0;
      any = true;
      if (targets->failed < 0 && started < ranges) {
        startRange(slot, control, loads, count, bounds, started++);
        holding = true;
      }
    }
    if (!holding && vh_placed_queue_drained(q)) break;
    if (!any) vh_placed_queue_wait(q, kWriterSliceMilliseconds);
  }
  if (targets->failed < 0) vh_placed_queue_failure(q, &targets->failed, &targets->error);
  vh_settle_places(targets->fds, targets->places, targets->count, placedBytes(control, targets),
                   targets->failed >= 0, &targets->failed, &targets->error);
  // A range is booked once gathered, its last buffers possibly still waiting for the token: after
  // a failed write every target is cut back to its place, so none of its records stays written.
  if (targets->failed >= 0) targets->written = 0;
}

}  // namespace

bool vh_range_merge_allowed(const MergeControl* control) {
  if (vhppctl_steps_to_workers() == 0 || vhppctl_cpu_workers() < 2) return false;
  if (control->holdBack != 0 || control->equalKeys != 0 || control->sequenceCheck != 0 ||
      control->concatenate != 0) {
    return false;
  }
  const KeyDescList* keys = control->context.keys;
  if (keys == nullptr || keys->hiddenPartCount != 1 || keys->partCount < 1) return false;
  if (control->keyClass == kKeyClassGeneral) {
    for (int16_t i = 0; i < keys->partCount; ++i) {
      if (keys->parts[i].routine != nullptr) return false;
    }
  }
  return true;
}

int32_t vh_cut_key_ranges(const MergeControl* control, const RangeMergeLoad* loads, int32_t count,
                          int32_t ranges, int32_t* bounds) {
  int64_t total = 0;
  for (int32_t i = 0; i < count; ++i) total += loads[i].count;
  const int64_t spacing = std::max<int64_t>(total / (std::max(ranges, 1) * kSamplesPerRange), 1);
  int64_t samples = 0;
  for (int32_t i = 0; i < count; ++i) samples += loads[i].count / spacing;
  auto* drawn = static_cast<KeyAddress*>(vhgtmef_try(static_cast<int64_t>(sizeof(KeyAddress)) *
                                                     std::max<int64_t>(samples, 1)));
  if (drawn == nullptr) return 0;
  int64_t n = 0;
  for (int32_t i = 0; i < count; ++i) {
    for (int64_t at = spacing - 1; at < loads[i].count; at += spacing) {
      drawn[n++] = loads[i].records[at];
    }
  }
  auto before = [control](KeyAddress a, KeyAddress b) {
    return vh_merge_compare(control, a, b) < 0;
  };
  std::sort(drawn, drawn + n, before);
  for (int32_t i = 0; i < count; ++i) bounds[i] = 0;
  int32_t made = 1;
  int64_t last = -1;
  for (int32_t k = 1; k < ranges; ++k) {
    const int64_t pick = n * k / ranges;
    if (pick >= n || pick == last) continue;
    last = pick;
    // Range `made` starts in each load at its first record that does not order before the
    // splitter; the splitter itself opens the range in its own load.
    const KeyAddress splitter = drawn[pick];
    const int32_t* previous = bounds + static_cast<int64_t>(made - 1) * count;
    int32_t* row = bounds + static_cast<int64_t>(made) * count;
    for (int32_t i = 0; i < count; ++i) {
      KeyAddress* first = loads[i].records + previous[i];
      KeyAddress* end = loads[i].records + loads[i].count;
      row[i] = static_cast<int32_t>(std::lower_bound(first, end, splitter, before) -
                                    loads[i].records);
    }
    ++made;
  }
  int32_t* row = bounds + static_cast<int64_t>(made) * count;
  for (int32_t i = 0; i < count; ++i) row[i] = loads[i].count;
  void* p = drawn;
  vhfrmef(&p);
  return made;
}

int32_t vh_cut_group_ranges(const RangeMergeLoad* loads, int32_t count, const int64_t* groups,
                            const int64_t* bytes, int32_t groupCount, int64_t most, int32_t rows,
                            int32_t* bounds, int64_t* places) {
  // Where the next group starts: in load `load` at `at`.
  int32_t load = 0;
  int64_t at = 0;
  int32_t made = 0;
  int64_t inRange = 0;
  int64_t before = 0;  // bytes of the groups placed so far
  // Opens range `made` at the next group's place: the loads before it taken whole, none after.
  auto open = [&]() {
    if (made > rows) return false;
    int32_t* row = bounds + static_cast<int64_t>(made) * count;
    for (int32_t i = 0; i < count; ++i) {
      row[i] = i < load ? loads[i].count : i == load ? static_cast<int32_t>(at) : 0;
    }
    places[made] = before;
    inRange = 0;
    return true;
  };
  if (count < 1 || !open()) return 0;
  for (int32_t g = 0; g < groupCount; ++g) {
    const int64_t n = groups[g];
    if (n == 0) continue;
    if (n < 0 || n > most) return 0;
    while (load < count && at == loads[load].count) {
      ++load;
      at = 0;
    }
    if (load == count || loads[load].count - at < n) return 0;
    if (inRange > 0 && inRange + n > most) {
      ++made;
      if (!open()) return 0;
    }
    at += n;
    before += bytes[g];
    inRange += n;
    if (inRange >= kRangeRecords) {
      ++made;
      if (!open()) return 0;
    }
  }
  while (load < count && at == loads[load].count) {
    ++load;
    at = 0;
  }
  if (load != count) return 0;  // records of the loads in no group
  // The last row holds the loads' ends: an empty range opened last is none.
  if (inRange > 0) ++made;
  if (made > rows) return 0;
  int32_t* row = bounds + static_cast<int64_t>(made) * count;
  for (int32_t i = 0; i < count; ++i) row[i] = loads[i].count;
  places[made] = before;
  return made;
}

bool vh_merge_by_key_ranges(const MergeControl* control, const RangeMergeLoad* loads,
                            int32_t count, int32_t blockRecords, int64_t gatherBytes,
                            RangeMergeDeliver deliver, void* context, RangeMergeTargets* targets) {
  int64_t total = 0;
  for (int32_t i = 0; i < count; ++i) total += loads[i].count;
  const int32_t workers = std::max(vhppctl_cpu_workers(), 1);
  const auto wanted = static_cast<int32_t>(std::clamp<int64_t>(
      (total + kRangeRecords - 1) / kRangeRecords, 1, INT32_MAX / 2 / std::max(count, 1)));
  RangeMergeMemory memory;
  const RangeMergeCuts* cuts = targets != nullptr ? targets->cuts : nullptr;
  const int32_t* bounds = cuts != nullptr ? cuts->bounds : nullptr;
  int32_t ranges = cuts != nullptr ? cuts->ranges : 0;
  if (cuts == nullptr) {
    auto* cut = static_cast<int32_t*>(
        memory.take(static_cast<int64_t>(sizeof(int32_t)) * (wanted + 1) * count));
    if (cut == nullptr) return false;
    ranges = vh_cut_key_ranges(control, loads, count, wanted, cut);
    bounds = cut;
  }
  if (ranges == 0) return false;
  int64_t largest = 1;
  for (int32_t k = 0; k < ranges; ++k) {
    const int32_t* from = bounds + static_cast<int64_t>(k) * count;
    int64_t records = 0;
    for (int32_t i = 0; i < count; ++i) records += from[count + i] - from[i];
    largest = std::max(largest, records);
  }
  const int32_t length = control->fixedLength;
  // A step that writes its range gathers a piece of it at a time, whole records.
  int64_t piece =
      length > 0 ? std::max<int64_t>(std::min(kPlacedChunkBytes, largest * length) / length, 1) *
                       length
                 : 0;
  if (cuts != nullptr) piece = std::max<int64_t>(kPlacedChunkBytes, int64_t{cuts->longest} + 1);
  // The workers' ranges, the one delivered and the one before it, whose records the outputs
  // may still hold (a slot is reused only after the range after its own was delivered).
  int32_t slotCount = std::min(ranges, workers + 2);
  const bool placed = targets != nullptr && targets->count > 0 && (length > 0 || cuts != nullptr) &&
                      gatherBytes / slotCount >= piece;
  if ((cuts != nullptr || (targets != nullptr && targets->placedOnly)) && !placed) return false;
  // Ranges written at their places through the write queue: a range waits behind each worker's,
  // up to twice the workers' slots as far as the copies' memory holds them, each slot with a
  // ring of buffers as far as it holds those.
  int32_t ringBuffers = 1;
  if (placed) {
    slotCount = static_cast<int32_t>(
        std::clamp<int64_t>(gatherBytes / piece, slotCount, std::min(ranges, 2 * workers + 2)));
    ringBuffers = static_cast<int32_t>(
        std::clamp<int64_t>(gatherBytes / (piece * slotCount), 1, kPlacedRingBuffers));
  }
  const int32_t made = slotCount;
  auto* slots =
      static_cast<RangeSlot*>(memory.take(static_cast<int64_t>(sizeof(RangeSlot)) * made));
  auto* entries = static_cast<MergeEntry*>(
      memory.take(static_cast<int64_t>(sizeof(MergeEntry)) * count * made));
  auto* areas = static_cast<RecordStorageArea*>(
      memory.take(static_cast<int64_t>(sizeof(RecordStorageArea)) * count * made));
  auto* sets = static_cast<RecordStorageArea**>(
      memory.take(static_cast<int64_t>(sizeof(RecordStorageArea*)) * count * made));
  auto* slices = static_cast<KeyAddress*>(
      memory.take(static_cast<int64_t>(sizeof(KeyAddress)) * largest * made));
  if (slots == nullptr || entries == nullptr || areas == nullptr || sets == nullptr ||
      slices == nullptr) {
    return false;
  }
  // Each slot's copies of its merged records: room for the largest range at the records' mean
  // span and a quarter more, within the slot's share of gatherBytes; none when that would not
  // hold a tenth of a range.
  const int64_t wantedCopies = placed ? piece * ringBuffers
                                      : largest * meanSpan(control, loads, count) * 5 / 4 +
                                            control->slotBytes;
  const int64_t share = std::min(gatherBytes / made, wantedCopies);
  unsigned char* copies = nullptr;
  if (share >= wantedCopies / 10) {
    copies = static_cast<unsigned char*>(memory.take(share * made));
  }
  if (placed && copies == nullptr) return false;
  PlacedWriteQueue* queue = nullptr;
  if (placed) {
    void* room = memory.take(vh_placed_queue_bytes(made, ringBuffers));
    if (room == nullptr) return false;
    queue = vh_placed_queue_make(room, targets->fds, targets->places, targets->count, copies,
                                 share, made, ringBuffers, piece);
    memory.queue = queue;
  }
  if (targets != nullptr) {
    *targets = RangeMergeTargets{targets->fds, targets->places, targets->count, placed ? 1 : 0,
                                 0, -1, 0, cuts, targets->placedOnly};
  }
  std::memset(static_cast<void*>(areas), 0, sizeof(RecordStorageArea) * count * made);
  for (int32_t s = 0; s < made; ++s) {
    RangeSlot* slot = &slots[s];
    std::memset(static_cast<void*>(slot), 0, sizeof *slot);
    slot->control = *control;
    slot->entries = entries + static_cast<int64_t>(s) * count;
    slot->areas = areas + static_cast<int64_t>(s) * count;
    slot->sets = sets + static_cast<int64_t>(s) * count;
    slot->block = MergeOutputBlock{slices + largest * s, static_cast<int32_t>(largest), 0, nullptr};
    MergeControl* c = &slot->control;
    c->entries = slot->entries;
    c->stringCount = count;
    // A used-up block ends its string: nothing is saved across refills or held back.
    c->lastBlocks = 1;
    c->savedRecord = nullptr;
    c->saveSlots = nullptr;
    c->slotCount = 0;
    c->gatherArea = copies != nullptr ? copies + share * s : nullptr;
    c->gatherBytes = copies != nullptr ? share : 0;
    c->gatherData = placed ? 1 : 0;
    slot->write = MergePlacedWrite{targets != nullptr ? targets->fds : nullptr,
                                   targets != nullptr ? targets->places : nullptr,
                                   targets != nullptr ? targets->count : 0,
                                   0,
                                   -1,
                                   0,
                                   -1,
                                   queue,
                                   s};
    c->placedWrite = placed ? &slot->write : nullptr;
    slot->places = cuts != nullptr ? cuts->places : nullptr;
  }
  memory.slots = slots;
  memory.slotCount = made;
  if (placed) {
    vh_reserve_places(targets->fds, targets->places, targets->count,
                      cuts != nullptr ? cuts->places[ranges] : total * length);
  }
  int32_t started = 0;
  for (; started < slotCount; ++started) {
    startRange(&slots[started], control, loads, count, bounds, started);
  }
  if (placed) {
    writeRanges(slots, slotCount, queue, ranges, control, loads, count, bounds, started, targets);
    return true;
  }
  for (int32_t k = 0; k < ranges; ++k) {
    const MergeOutputBlock& merged = mergedRange(slots, slotCount, k)->block;
    for (int32_t at = 0; at < merged.count; at += blockRecords) {
      const MergeOutputBlock part{merged.records + at, blockRecords,
                                  std::min(blockRecords, merged.count - at), nullptr};
      deliver(context, &part);
    }
    if (k >= 1 && started < ranges) {
      startRange(&slots[(k - 1) % slotCount], control, loads, count, bounds, started++);
    }
  }
  return true;
}
