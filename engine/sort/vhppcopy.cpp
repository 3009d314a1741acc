// The high-speed filter; see vhppcopy.h.
//
// Blocks are filled in input order into a ring and freed in the same order: every output takes
// them in order, so the last output to finish a block finishes the blocks in order too. Nothing is
// allocated per record; a step carries a run of a block's records.
//
// With fixed records the read state reads each block's buffer into that block's own read buffer,
// so the cut leaves the whole records where they were read instead of copying each into the
// block: a read buffer is written again only when its block is filled again, after every output
// has taken it. The unfinished record at the end of one buffer moves to the carry area of the next
// (a record that begins in the carry area is copied into the block, as always).
#include "engine/sort/vhppcopy.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhqueue.h"
#include "engine/conversions/vhrvfld.h"
#include "engine/definitions/RecLevelProcInfo.h"
#include "engine/fields/vhfldsep.h"
#include "engine/tasks/vhcca.h"
#include "engine/sort/vhbfral.h"
#include "engine/sort/vhchkliv.h"
#include "engine/records/EngineFile.h"
#include "engine/records/vhcopyout.h"
#include "engine/records/vhofxsi.h"
#include "engine/records/vhoupfn.h"
#include "engine/records/vhoutfmt.h"
#include "engine/records/vhrfm1in.h"
#include "engine/records/vhrfmclone.h"
#include "engine/records/vhrfmr.h"
#include "engine/tasks/vhppctl.h"
#include "engine/definitions/vhrecsel.h"
#include "engine/execution/vhclonemap.h"
#include "engine/tasks/vhrpini.h"
#include "engine/sort/vhsrcin.h"
#include "engine/sort/vhstep.h"
#include "engine/sort/vhworker.h"

// One lane of a reformatting output (see vhppcopy.h): a run of the block's selected records built
// on a CPU worker with the lane's own copies.
struct ReformatLane {
  CopyOutputSet* set;
  RecLevelProcInfo level;     // the target's description over the lane's format and statistics
  union {
    FixedOutputFormat fixed;
    VariableOutputFormat variable;
    StreamOutputFormat stream;
  } format;                   // the target's format over the lane's copy of the plan
  OutputStatistics stats;     // what the lane's run added; the master adds it to the output's
  RecordInstance record;
  OutputReformat* plan;       // the lane's copy of the plan, in its clone set
  unsigned cloneSet;
  RecordValueMemo* memo;      // the lane's copy of the record instance's memo, or none
  char* bytes;
  int64_t capacity;
  int64_t used;               // bytes the run made
  int32_t first;              // the run: the set's selected records first to first + count - 1
  int32_t count;
  int32_t taken;              // records the run built (fewer when the bytes were full)
  double writtenBefore;       // the output's records in front of the run
  int32_t held;               // 1: a message was held back; the master builds the whole run
  int32_t finished;
  StepContext* step;          // its step on a worker, or none
};

namespace {

// Blocks in the ring: one filling while two go to the outputs.
constexpr int32_t kCopyBlocks = 3;
// The least record set: outputs with small buffers still take many records per step.
constexpr int64_t kLeastSetBytes = 1 << 20;
// The read step of XML documents while the outputs' steps go to a worker: extracting a step's
// records takes far longer than writing them, so the worker's wake-ups, the hand-offs and the
// writes come once a MiB of records rather than once every kBlockReadStep bytes (an orders
// document to a stream target: 1 MiB took 0.8 of the time 128 KiB took, 256 and 512 KiB between).
constexpr int64_t kExtractedReadStep = 8 * 128 * 1024;

// Lanes of one output: at most one per CPU process, each run at least kLeastLaneRecords records.
constexpr int32_t kMostLanes = 16;
constexpr int32_t kLeastLaneRecords = 1024;
// The largest bytes of a lane, grown from the output's set size when a run did not fit.
constexpr int64_t kMostLaneBytes = int64_t{1} << 28;

bool directWriter(void* procedure) {
  const auto p = reinterpret_cast<OutputRecordProcedure>(procedure);
  return p == vhftofr || p == vhftovr || p == vhctosr || p == vhmixed_to_fixed_writer ||
         p == vhmixed_to_variable_writer;
}

struct CopyPipeline {
  FileBlockReadState* read;
  unsigned char* ownBuffer;    // the read state's own read buffer, given back at the end
  int32_t ownInPlace;          // the read state's own inPlace, given back at the end
  int64_t ownStep;             // the read state's own step, given back at the end
  FileOutputs* outputs;
  CopyRecordBlock* blocks;
  int32_t blockCount;
  uint64_t filled;     // blocks filled so far
  uint64_t freed;      // blocks every output has taken
  int32_t ended;       // the input gave its last block
  CopyOutputSet* sets;
};

// Workers hold steps on the pipeline's blocks and sets: a failed run stops them before its
// memory goes.
struct CopyWorkersGuard {
  bool armed = true;
  ~CopyWorkersGuard() {
    if (armed) vh_workers_end_kind(kWorkerCpu);
  }
};

CopyRecordBlock* blockOf(const CopyPipeline* p, uint64_t sequence) {
  return &p->blocks[sequence % static_cast<uint64_t>(p->blockCount)];
}

// Fills the next block of the ring from the read state.
void fillBlock(CopyPipeline* p) {
  CopyRecordBlock* block = blockOf(p, p->filled);
  FileBlockReadState* read = p->read;
  if (block->readBuffer != nullptr && block->readBuffer != read->buffer) {
    // The unfinished record the last read left moves in front of this block's read area.
    const int64_t pending = read->pending;
    if (pending > 0) {
      std::memcpy(block->readBuffer + read->carry - pending, read->buffer + read->carry - pending,
                  static_cast<size_t>(pending));
    }
    read->buffer = block->readBuffer;
  }
  std::swap(read->block, block->records);
  int32_t done = 0;
  vhfbfc(read, &done);
  std::swap(read->block, block->records);
  block->waiting = p->outputs->count;
  ++p->filled;
  if (done != 0) p->ended = 1;
}

// The output has finished a block: the ring frees every block all outputs have taken.
void blockTaken(CopyPipeline* p, CopyOutputSet* set) {
  --set->block->waiting;
  set->block = nullptr;
  set->next = 0;
  ++set->sequence;
  while (p->freed < p->filled && blockOf(p, p->freed)->waiting == 0) ++p->freed;
}

// Points an output's buffer at other bytes for one write and back at its own, also when the
// write raises.
struct BorrowedBuffer {
  OutputBuffer& buffer;
  ~BorrowedBuffer() {
    buffer.start = buffer.base;
    buffer.length = 0;
  }
};

// Appends the set's bytes to its output's buffer, writing whole units as the buffer fills. While
// the buffer is empty, the whole units of the set are written from the set's own bytes instead of
// copied into the buffer first: the write is over when vhofflush returns. A part of a unit left in
// the buffer is completed from the set first, so a set is copied only up to its first unit. A
// direct-I/O file keeps its own aligned buffer.
void appendBytes(CopyOutputSet* set, const char* from, int64_t left) {
  OutputFileControl* out = set->outputs->controls[set->output];
  OutputBuffer& b = out->buffer;
  const int64_t unit = out->blockUnit;
  const bool ownBuffer = out->engineFile != nullptr && out->engineFile->direct != 0;
  if (b.length > 0 && b.length < unit && unit > 0 && left >= 2 * unit - b.length && !ownBuffer &&
      b.capacity - (b.start - b.base) >= unit) {
    // The part of a unit the last flush left: completed from the set and written, so that the
    // rest of the set goes out from its own bytes rather than through the buffer.
    const int64_t top = unit - b.length;
    std::memcpy(b.start + b.length, from, static_cast<size_t>(top));
    b.length = unit;
    from += top;
    left -= top;
    vhofflush(out, 0);
  }
  if (b.length == 0 && unit > 0 && left >= unit && !ownBuffer) {
    const int64_t whole = left - left % unit;
    {
      BorrowedBuffer borrowed{b};
      b.start = const_cast<char*>(from);
      b.length = whole;
      vhofflush(out, 0);
    }
    from += whole;
    left -= whole;
  }
  while (left > 0) {
    int64_t room = b.capacity - (b.start - b.base) - b.length;
    if (room <= 0) {
      vhofflush(out, 0);
      room = b.capacity - (b.start - b.base) - b.length;
      if (room <= 0) vhinterr("VHPPCOPY", 1);
    }
    const int64_t n = std::min(room, left);
    std::memcpy(b.start + b.length, from, static_cast<size_t>(n));
    b.length += n;
    from += n;
    left -= n;
  }
  vhofflush(out, 0);
}

void appendToOutput(CopyOutputSet* set) {
  appendBytes(set, set->bytes, set->used);
  set->used = 0;
}

// ---- lanes of reformatting outputs ----

OutputRecordProcedure procedureOf(const CopyOutputSet* set) {
  return reinterpret_cast<OutputRecordProcedure>(set->outputs->procedures[set->output]);
}

// The target's reformat plan as its reformatting writer reads it, and the size of its format.
OutputReformatPlan** planSlot(OutputRecordProcedure procedure, void* format, size_t* size) {
  if (procedure == vhrfmrf) {
    *size = sizeof(FixedOutputFormat);
    return &static_cast<FixedOutputFormat*>(format)->reformatPlan;
  }
  if (procedure == vhrfmrv) {
    *size = sizeof(VariableOutputFormat);
    return &static_cast<VariableOutputFormat*>(format)->reformatPlan;
  }
  if (procedure == vhrfmrs) {
    *size = sizeof(StreamOutputFormat);
    return &static_cast<StreamOutputFormat*>(format)->reformatPlan;
  }
  return nullptr;
}

// 1 when the output's reformat may run in lanes: a reformatting writer whose plan has worker
// copies and keeps no state across records, steps that go to CPU workers and statistics to count
// in. Decided once per copy.
//
// A header line is written by the master in front of the first run (startLanes). Targets of the
// filter are never partitioned (vh_parallel_copy_possible), so numbering each partition from its
// start numbers the target's records, which the lanes count. A selection that tests the records'
// sources leaves their numbers beside the records it kept, and one that shares its values with
// the reformat leaves them in its memo's rows of the block: the lanes only read either, while the
// master selects no other block for the output (vh_copy_value_memo).
bool lanesWanted(const FileOutputs* f, int32_t o) {
  const auto procedure = reinterpret_cast<OutputRecordProcedure>(f->procedures[o]);
  const RecLevelProcInfo* level = f->levels[o];
  size_t size = 0;
  OutputReformatPlan** slot = planSlot(procedure, level->format, &size);
  if (slot == nullptr || *slot == nullptr || level->counters == nullptr) return false;
  const OutputReformatPlan* plan = *slot;
  if (plan->header.clone == nullptr || f->records[o].partitionNumber != 0) return false;
  if (vhppctl_steps_to_workers() == 0) return false;
  return vhrfm_plan_keeps_state(plan) == 0;
}

void makeLanes(CopyOutputSet* set, int64_t blockBytes) {
  FileOutputs* f = set->outputs;
  const RecLevelProcInfo* level = f->levels[set->output];
  const int32_t count = std::clamp(vhppctl_cpu_process_count(), 1, kMostLanes);
  set->lanes =
      static_cast<ReformatLane*>(vhgtmef(static_cast<int64_t>(sizeof(ReformatLane)) * count));
  std::memset(static_cast<void*>(set->lanes), 0, sizeof(ReformatLane) * static_cast<size_t>(count));
  set->laneCount = count;
  size_t formatSize = 0;
  OutputReformatPlan* plan = *planSlot(procedureOf(set), level->format, &formatSize);
  // A lane's run is about a block's records over the lanes: its bytes hold it twice over.
  const int64_t bytes = std::min(std::max(set->capacity, 2 * blockBytes / count), kMostLaneBytes);
  for (int32_t i = 0; i < count; ++i) {
    ReformatLane* lane = &set->lanes[i];
    lane->set = set;
    lane->level = *level;
    std::memcpy(static_cast<void*>(&lane->format), level->format, formatSize);
    lane->level.format = &lane->format;
    lane->level.counters = &lane->stats;
    lane->cloneSet = vhclonedmemorymap_add_set();
    vhclonedmemorymap_select_set(lane->cloneSet);
    lane->plan = plan->header.clone(&plan->header);
    vhclonedmemorymap_select_originals();
    *planSlot(procedureOf(set), &lane->format, &formatSize) =
        reinterpret_cast<OutputReformatPlan*>(lane->plan);
    // The header line is the master's (startLanes).
    if (procedureOf(set) == vhrfmrs) lane->format.stream.header = nullptr;
    // The lane's record instance locates delimited fields in a layout of its own.
    lane->record = set->record;
    lane->record.delimitedLayout = nullptr;
    lane->record.locatedFields = nullptr;
    lane->record.scratch = nullptr;
    lane->memo = vh_copy_value_memo(set->record.valueMemo);
    lane->record.valueMemo = lane->memo;
    lane->capacity = bytes;
    lane->bytes = static_cast<char*>(vhgtmef(bytes));
  }
}

void freeLanes(CopyOutputSet* set) {
  if (set->lanes == nullptr) return;
  for (int32_t i = 0; i < set->laneCount; ++i) {
    ReformatLane* lane = &set->lanes[i];
    vhclonedmemorymap_select_set(lane->cloneSet);
    lane->plan->release(lane->plan);
    vhclonedmemorymap_select_originals();
    vh_free_value_memo_copy(lane->memo);
    vhfrmef(reinterpret_cast<void**>(&lane->bytes));
  }
  vhfrmef(reinterpret_cast<void**>(&set->lanes));
  set->laneCount = 0;
}

// The records of a run of the set's selected records that the writer writes: a record no entry
// of the plan takes (group -1) is passed over without a number.
int32_t recordsWrittenOf(const CopyOutputSet* set, int32_t first, int32_t count) {
  if (set->groups == nullptr) return count;
  int32_t written = 0;
  for (int32_t i = first; i < first + count; ++i) written += set->groups[i] != -1 ? 1 : 0;
  return written;
}

// Writes the output's header line on the master in front of its first record, as the serial
// writer does when it takes its first record.
void writeHeaderFirst(CopyOutputSet* set) {
  FileOutputs* f = set->outputs;
  RecLevelProcInfo* level = f->levels[set->output];
  if (procedureOf(set) != vhrfmrs) return;
  const auto* fmt = static_cast<const StreamOutputFormat*>(level->format);
  if (fmt->header == nullptr || *fmt->header->written != 0) return;
  char* cursor = set->bytes;
  if (vhrfmrs_write_header(f->processing, level, &set->record, nullptr, set->capacity,
                           &cursor) == 0) {
    vhperr_raise(kMsgRecordLength, 1024, 0);
  }
  set->used = cursor - set->bytes;
  appendToOutput(set);
}

// Cuts the set's selected records of its block into runs and starts each lane's step.
void startLanes(CopyOutputSet* set) {
  const int32_t total = set->selectedCount;
  writeHeaderFirst(set);
  const int32_t per = std::max((total + set->laneCount - 1) / set->laneCount, kLeastLaneRecords);
  const auto* stats =
      static_cast<const OutputStatistics*>(set->outputs->levels[set->output]->counters);
  double before = stats->recordsWritten;
  set->lanesStarted = 0;
  set->lanesTaken = 0;
  for (int32_t first = 0; first < total; first += per) {
    ReformatLane* lane = &set->lanes[set->lanesStarted++];
    lane->first = first;
    lane->count = std::min(per, total - first);
    lane->writtenBefore = before;
    before += recordsWrittenOf(set, first, lane->count);
    lane->stats = OutputStatistics{};
    lane->taken = 0;
    lane->used = 0;
    lane->held = 0;
    lane->finished = 0;
    StepContext* step = vh_start_phase1_step(kStepReformatLane, lane);
    lane->step = step->onWorker != 0 ? step : nullptr;
  }
}

// Builds the set's selected records from to end on the master with the output's own plan, as the
// serial copy does, and appends them.
void buildOnMaster(CopyOutputSet* set, int32_t from, int32_t end) {
  FileOutputs* f = set->outputs;
  const int32_t o = set->output;
  const auto* stats = static_cast<const OutputStatistics*>(f->levels[o]->counters);
  while (from < end) {
    set->record.recordsWrittenTarget = stats->recordsWritten;
    int32_t n = end - from;
    char* cursor = set->bytes;
    procedureOf(set)(f->processing, f->levels[o], &set->record, nullptr, set->selected + from,
                     set->groups != nullptr ? set->groups + from : nullptr, set->capacity, &n,
                     &cursor, nullptr);
    // Not even one record fitted an empty record set: no buffer can hold it.
    if (n == 0) vhperr_raise(kMsgRecordLength, 1024, 0);
    set->used = cursor - set->bytes;
    appendToOutput(set);
    from += n;
  }
}

void addStatistics(OutputStatistics* to, const OutputStatistics& from) {
  to->largestLength = std::max(to->largestLength, from.largestLength);
  to->recordsWritten += from.recordsWritten;
  to->recordsTruncated += from.recordsTruncated;
  to->recordsPadded += from.recordsPadded;
  to->bytesWritten += from.bytesWritten;
  to->recordsDropped += from.recordsDropped;
  to->bytesDropped += from.bytesDropped;
}

// Takes a finished lane's run: its statistics and bytes, then on the master what the lane did not
// build (all of it when a message was held back).
void takeLane(CopyOutputSet* set, ReformatLane* lane) {
  int32_t built = 0;
  if (lane->held == 0) {
    addStatistics(static_cast<OutputStatistics*>(set->outputs->levels[set->output]->counters),
                  lane->stats);
    appendBytes(set, lane->bytes, lane->used);
    built = lane->taken;
  }
  if (lane->held == 0 && built < lane->count && lane->capacity < kMostLaneBytes) {
    // The run did not fit: the lane takes twice the bytes from the next block on.
    vhfrmef(reinterpret_cast<void**>(&lane->bytes));
    lane->capacity = std::min(2 * lane->capacity, kMostLaneBytes);
    lane->bytes = static_cast<char*>(vhgtmef(lane->capacity));
  }
  buildOnMaster(set, lane->first + built, lane->first + lane->count);
}

// Takes the set's finished lanes in order; once every lane of the block is taken, so is the block.
void takeLanes(CopyPipeline* p, CopyOutputSet* set) {
  if (set->lanes == nullptr || set->block == nullptr || set->lanesStarted == 0) return;
  while (set->lanesTaken < set->lanesStarted) {
    ReformatLane* lane = &set->lanes[set->lanesTaken];
    if (lane->finished == 0) return;
    takeLane(set, lane);
    ++set->lanesTaken;
  }
  set->lanesStarted = 0;
  set->lanesTaken = 0;
  blockTaken(p, set);
}

// Starts the set's next step when it is idle and a block waits for it; blocks without records
// are passed over at once.
void startOutput(CopyPipeline* p, CopyOutputSet* set) {
  while (set->step == nullptr && set->block == nullptr && set->sequence < p->filled) {
    CopyRecordBlock* block = blockOf(p, set->sequence);
    set->block = block;
    set->next = 0;
    // The output's own groups choose its records here, on the master, once per block. A block
    // that got no record has no table of their groups or sources to hand over.
    set->selected = block->records.records;
    set->selectedCount = block->records.count;
    set->groups = nullptr;
    if (set->selectedCount > 0) {
      vh_output_select(p->outputs->levels[set->output], &set->selected, &set->selectedCount,
                       &set->groups, block->records.groups, block->records.sources);
    }
    if (set->selectedCount == 0) blockTaken(p, set);
  }
  if (set->block == nullptr || set->step != nullptr) return;
  if (set->lanes != nullptr) {
    if (set->lanesStarted == 0) startLanes(set);
    return;
  }
  if (set->onWorker != 0) {
    StepContext* step = vh_start_phase1_step(kStepWriteOutput, set);
    if (step->onWorker != 0) set->step = step;
  } else {
    vh_run_phase1_step(kStepWriteOutput, set, vh_time_trace_table());
  }
}

// A step of the set has finished: its bytes go to the output and the set moves on.
void outputDone(CopyPipeline* p, CopyOutputSet* set) {
  if (set->taken == 0) {
    // Not even one record fitted an empty record set: no buffer can hold it.
    vhperr_raise(kMsgRecordLength, 1024, 0);
  }
  appendToOutput(set);
  set->next += set->taken;
  if (set->next >= set->selectedCount) blockTaken(p, set);
}

// Posts the worker steps that have finished and hands every finished step to its set.
bool stepFinished(const StepContext* step) {
  return step != nullptr &&
         std::atomic_ref<int32_t>(const_cast<StepContext*>(step)->done.completed)
                 .load(std::memory_order_acquire) != 0;
}

void takeFinished(CopyPipeline* p) {
  for (int32_t o = 0; o < p->outputs->count; ++o) {
    CopyOutputSet* set = &p->sets[o];
    StepContext* step = set->step;
    if (stepFinished(step)) {
      set->step = nullptr;
      vh_wait_step(step);
    }
    for (int32_t l = 0; l < set->lanesStarted; ++l) {
      ReformatLane* lane = &set->lanes[l];
      if (stepFinished(lane->step)) {
        StepContext* laneStep = lane->step;
        lane->step = nullptr;
        vh_wait_step(laneStep);
      }
    }
  }
  while (StepContext* done = vh_take_step_completion()) {
    int32_t type = 0;
    void* node = nullptr;
    vhPh1CpuCheck(done, &type, &node);
    if (type == kStepReformatLane) {
      static_cast<ReformatLane*>(node)->finished = 1;
      continue;
    }
    if (type != kStepWriteOutput) vhinterr("VHPPCOPY", 2);
    outputDone(p, static_cast<CopyOutputSet*>(node));
  }
  for (int32_t o = 0; o < p->outputs->count; ++o) takeLanes(p, &p->sets[o]);
}

bool anyOnWorker(const CopyPipeline* p) {
  for (int32_t o = 0; o < p->outputs->count; ++o) {
    const CopyOutputSet& set = p->sets[o];
    if (set.step != nullptr) return true;
    for (int32_t l = 0; l < set.lanesStarted; ++l) {
      if (set.lanes[l].step != nullptr) return true;
    }
  }
  return false;
}

bool anyFinished(const CopyPipeline* p) {
  for (int32_t o = 0; o < p->outputs->count; ++o) {
    const CopyOutputSet& set = p->sets[o];
    if (stepFinished(set.step)) return true;
    for (int32_t l = 0; l < set.lanesStarted; ++l) {
      if (stepFinished(set.lanes[l].step)) return true;
    }
  }
  return false;
}

bool allTaken(const CopyPipeline* p) {
  for (int32_t o = 0; o < p->outputs->count; ++o) {
    const CopyOutputSet& set = p->sets[o];
    if (set.step != nullptr || set.block != nullptr || set.sequence < p->filled) return false;
  }
  return true;
}

bool anyStepOnWorker(const CopyPipeline* p) {
  for (int32_t o = 0; o < p->outputs->count; ++o) {
    if (p->sets[o].onWorker != 0) return true;
  }
  return false;
}

// 1 when an input is an XML document, whose records its extraction makes.
bool anyExtractedInput(const FileBlockReadState* read) {
  const FileInputList* list = read->inputs;
  if (list == nullptr) return false;
  for (int32_t i = 0; i < list->count; ++i) {
    if (list->entries[i].extracted != 0) return true;
  }
  return false;
}

void makeSets(CopyPipeline* p) {
  FileOutputs* f = p->outputs;
  const int32_t count = std::max(f->count, 1);
  p->sets = static_cast<CopyOutputSet*>(vhgtmef(static_cast<int64_t>(sizeof(CopyOutputSet)) * count));
  std::memset(static_cast<void*>(p->sets), 0, sizeof(CopyOutputSet) * static_cast<size_t>(count));
  const bool extracted = anyExtractedInput(p->read);
  for (int32_t o = 0; o < f->count; ++o) {
    CopyOutputSet* set = &p->sets[o];
    set->outputs = f;
    set->output = o;
    set->onWorker = vh_output_step_on_worker(f, o);
    set->record = f->records[o];
    // A step of extracted records, with the terminators or length words the output adds, is
    // written by one worker step.
    const int64_t least = extracted && set->onWorker != 0 ? 2 * kExtractedReadStep : kLeastSetBytes;
    set->capacity = std::max<int64_t>(f->controls[o]->buffer.capacity, least);
    set->bytes = static_cast<char*>(vhgtmef(set->capacity));
    if (lanesWanted(f, o)) makeLanes(set, p->blocks[0].records.byteCapacity);
  }
  // Each lane's run of a block is about what one read step brings: the blocks of a copy with lanes
  // hold a step for each lane, so that a lane's step on a worker, the hand-offs around it and the
  // writes of its bytes come once for every step read, not once for a sixth of one.
  int32_t lanes = 0;
  for (int32_t o = 0; o < f->count; ++o) lanes = std::max(lanes, p->sets[o].laneCount);
  p->ownStep = p->read->step;
  if (lanes > 1) {
    p->read->step = lanes * kBlockReadStep;
  } else if (extracted && anyStepOnWorker(p)) {
    p->read->step = kExtractedReadStep;
  }
}

// Read buffers for every block of the ring, fixed records only; the read state's own buffer is
// the first block's. Without memory for all of them no block has one and records are copied.
void makeReadBuffers(CopyPipeline* p) {
  FileBlockReadState* read = p->read;
  if (read->variable != 0 || p->blockCount < 2) return;
  const int64_t size = read->carry + read->room;
  for (int32_t i = 1; i < p->blockCount; ++i) {
    void* buffer = nullptr;
    int64_t obtained = 0;
    if (vhbfral(size, size, 1, &buffer, &obtained) != 42 || buffer == nullptr) {
      for (int32_t k = 1; k < i; ++k) {
        void* made = p->blocks[k].readBuffer;
        vh_free_buffer(&made);
        p->blocks[k].readBuffer = nullptr;
      }
      return;
    }
    p->blocks[i].readBuffer = static_cast<unsigned char*>(buffer);
  }
  p->blocks[0].readBuffer = read->buffer;
  read->inPlace = 1;
}

// The ring: the read state's own block first, more as memory allows.
void makeBlocks(CopyPipeline* p) {
  FileBlockReadState* read = p->read;
  p->ownBuffer = read->buffer;
  p->ownInPlace = read->inPlace;
  p->blocks = static_cast<CopyRecordBlock*>(
      vhgtmef(static_cast<int64_t>(sizeof(CopyRecordBlock)) * kCopyBlocks));
  std::memset(static_cast<void*>(p->blocks), 0, sizeof(CopyRecordBlock) * kCopyBlocks);
  p->blocks[0].records = read->block;
  read->block = RecordBlock{};
  p->blockCount = 1;
  for (int32_t i = 1; i < kCopyBlocks; ++i) {
    RecordBlock& r = p->blocks[i].records;
    r.byteCapacity = p->blocks[0].records.byteCapacity;
    r.bytes = static_cast<char*>(vhgtmef_try(r.byteCapacity));
    if (r.bytes == nullptr) break;
    ++p->blockCount;
  }
  makeReadBuffers(p);
}

// Gives the read state its block and its read buffer back (with the bytes of an unfinished
// record) and frees the others.
void freeBlocks(CopyPipeline* p) {
  FileBlockReadState* read = p->read;
  if (read->buffer != p->ownBuffer && read->pending > 0) {
    std::memcpy(p->ownBuffer + read->carry - read->pending,
                read->buffer + read->carry - read->pending, static_cast<size_t>(read->pending));
  }
  read->buffer = p->ownBuffer;
  read->inPlace = p->ownInPlace;
  read->step = p->ownStep;
  read->block = p->blocks[0].records;
  for (int32_t i = 1; i < p->blockCount; ++i) {
    if (p->blocks[i].readBuffer != nullptr) {
      void* buffer = p->blocks[i].readBuffer;
      vh_free_buffer(&buffer);
    }
    RecordBlock& r = p->blocks[i].records;
    vhfrmef(reinterpret_cast<void**>(&r.bytes));
    if (r.records != nullptr) vhfrmef(reinterpret_cast<void**>(&r.records));
    if (r.groups != nullptr) vhfrmef(reinterpret_cast<void**>(&r.groups));
    if (r.sources != nullptr) vhfrmef(reinterpret_cast<void**>(&r.sources));
  }
  vhfrmef(reinterpret_cast<void**>(&p->blocks));
  for (int32_t o = 0; o < p->outputs->count; ++o) {
    p->outputs->records[o] = p->sets[o].record;
    vhfrmef(reinterpret_cast<void**>(&p->sets[o].bytes));
    freeLanes(&p->sets[o]);
  }
  vhfrmef(reinterpret_cast<void**>(&p->sets));
}

}  // namespace

int vh_parallel_copy_possible(const FileOutputs* f) {
  if (f == nullptr || f->count < 1 || f->controls == nullptr) return 0;
  for (int32_t o = 0; o < f->count; ++o) {
    const OutputFileControl* out = f->controls[o];
    // A partitioned target's records go through its partitioner on the copying thread.
    if (out == nullptr || out->objectIo != nullptr || out->programBuffer != 0 ||
        out->addresses != nullptr || out->buffer.base == nullptr || out->partitioner != nullptr) {
      return 0;
    }
  }
  return 1;
}

int vh_high_speed_filter_wanted(const RecordProcessingControl* control,
                                const FileOutputs* outputs) {
  if (vh_high_speed_filter_allowed() == 0 || control == nullptr) return 0;
  if (control->settings != nullptr && control->settings->limitsActive != 0) return 0;
  if (control->reservation != nullptr && control->reservation->anyOutputHook != 0) return 0;
  if (vhppctl_is_parallel() == 0) return 0;
  return vh_parallel_copy_possible(outputs);
}

int vh_output_step_on_worker(const FileOutputs* f, int32_t o) {
  if (!directWriter(f->procedures[o])) return 0;
  const RecLevelProcInfo* level = f->levels[o];
  SourceGeometry g{};
  vh_source_geometry(f->processing, &g);
  switch (level->code) {
    case kLevelOutputFixed: {
      const auto* fmt = static_cast<const FixedOutputFormat*>(level->format);
      return vh_geometry_reseparates(g, fmt->fieldSeparator) == 0 && g.variable == 0 &&
                     g.recordLength == fmt->recordLength
                 ? 1
                 : 0;
    }
    case kLevelOutputVariable: {
      const auto* fmt = static_cast<const VariableOutputFormat*>(level->format);
      const int32_t shortest = g.variable != 0 ? 0 : g.recordLength;
      return vh_geometry_reseparates(g, fmt->fieldSeparator) == 0 &&
                     g.recordLength <= fmt->maximumLength && shortest >= fmt->minimumLength
                 ? 1
                 : 0;
    }
    case kLevelOutputStream: {
      // A terminator taken off the data may shorten any record.
      const auto* fmt = static_cast<const StreamOutputFormat*>(level->format);
      return vh_geometry_reseparates(g, fmt->fieldSeparator) == 0 &&
                     g.recordLength <= fmt->maximumLength && fmt->minimumLength <= 0
                 ? 1
                 : 0;
    }
    default:
      return 0;
  }
}

void vh_parallel_copy_files(FileBlockReadState* read, FileOutputs* outputs) {
  CopyPipeline p{};
  p.read = read;
  p.outputs = outputs;
  makeBlocks(&p);
  makeSets(&p);
  CopyWorkersGuard guard;
  for (;;) {
    for (int32_t o = 0; o < outputs->count; ++o) startOutput(&p, &p.sets[o]);
    takeFinished(&p);
    if (p.ended == 0 && p.filled - p.freed < static_cast<uint64_t>(p.blockCount)) {
      // The master reads and cuts the next block while the workers write the earlier ones.
      fillBlock(&p);
      continue;
    }
    if (p.ended != 0 && allTaken(&p)) break;
    if (anyOnWorker(&p) && !anyFinished(&p)) {
      vh_check_stop_request();
      while (!anyFinished(&p)) vhprres();
    }
  }
  vh_workers_end_kind(kWorkerCpu);
  guard.armed = false;
  freeBlocks(&p);
}

void vh_step_write_output(StepContext* context) {
  auto* set = static_cast<CopyOutputSet*>(context->workNode);
  FileOutputs* f = set->outputs;
  const int32_t o = set->output;
  auto procedure = reinterpret_cast<OutputRecordProcedure>(f->procedures[o]);
  const auto* stats = static_cast<const OutputStatistics*>(f->levels[o]->counters);
  if (stats != nullptr) set->record.recordsWrittenTarget = stats->recordsWritten;
  int32_t n = set->selectedCount - set->next;
  char* cursor = set->bytes;
  procedure(f->processing, f->levels[o], &set->record, nullptr, set->selected + set->next,
            set->groups != nullptr ? set->groups + set->next : nullptr, set->capacity, &n,
            &cursor, nullptr);
  set->taken = n;
  set->used = cursor - set->bytes;
  context->status = 42;
}

void vh_step_reformat_lane(StepContext* context) {
  auto* lane = static_cast<ReformatLane*>(context->workNode);
  CopyOutputSet* set = lane->set;
  RecordInstance* savedRecord = nullptr;
  ValueEvaluationState* savedState = nullptr;
  recordinstance_get_current(&savedRecord, &savedState);
  recordinstance_set_current(&lane->record, &context->evaluation);
  vhmsg_hold_messages(1);
  char* cursor = lane->bytes;
  int32_t n = lane->count;
  try {
    lane->record.recordsWrittenTarget = lane->writtenBefore;
    lane->record.scratch = nullptr;
    procedureOf(set)(set->outputs->processing, &lane->level, &lane->record, nullptr,
                     set->selected + lane->first,
                     set->groups != nullptr ? set->groups + lane->first : nullptr, lane->capacity,
                     &n, &cursor, nullptr);
    lane->held = vhmsg_held_back();
  } catch (...) {
    // A message held back, or a failure the master meets again when it builds the run.
    lane->held = 1;
  }
  vhmsg_hold_messages(0);
  recordinstance_set_current(savedRecord, savedState);
  lane->taken = n;
  lane->used = cursor - lane->bytes;
  context->status = 42;
}
