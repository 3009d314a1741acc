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
// (a record that begins in the carry area is copied into the block, as always). Text lines stay
// in the read buffer the same way, their lengths in the block beside them; an output's step lays
// a run of them at a time out in the internal form in its own small staging area, so the master
// only reads and cuts.
#include "engine/sort/vhppcopy.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhqueue.h"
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
#include "engine/tasks/vhppctl.h"
#include "engine/definitions/vhrecsel.h"
#include "engine/tasks/vhrpini.h"
#include "engine/sort/vhsrcin.h"
#include "engine/sort/vhstep.h"
#include "engine/sort/vhworker.h"

namespace {

// Blocks in the ring: one filling while two go to the outputs.
constexpr int32_t kCopyBlocks = 3;
// The least record set: outputs with small buffers still take many records per step.
constexpr int64_t kLeastSetBytes = 1 << 20;
// A step's staging area for records handed on in the read area: records and bytes of one run.
constexpr int32_t kStagedRecords = 2048;
constexpr int64_t kStagedBytes = 256 << 10;

bool directWriter(void* procedure) {
  const auto p = reinterpret_cast<OutputRecordProcedure>(procedure);
  return p == vhftofr || p == vhftovr || p == vhctosr || p == vhmixed_to_fixed_writer ||
         p == vhmixed_to_variable_writer;
}

struct CopyPipeline {
  FileBlockReadState* read;
  unsigned char* ownBuffer;    // the read state's own read buffer, given back at the end
  int32_t ownInPlace;          // the read state's own inPlace, given back at the end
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
// copied into the buffer first: the write is over when vhofflush returns. A direct-I/O file keeps
// its own aligned buffer.
void appendToOutput(CopyOutputSet* set) {
  OutputFileControl* out = set->outputs->controls[set->output];
  OutputBuffer& b = out->buffer;
  const char* from = set->bytes;
  int64_t left = set->used;
  const int64_t unit = out->blockUnit;
  if (b.length == 0 && unit > 0 && left >= unit &&
      (out->engineFile == nullptr || out->engineFile->direct == 0)) {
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
  set->used = 0;
}

// Starts the set's next step when it is idle and a block waits for it; blocks without records
// are passed over at once.
void startOutput(CopyPipeline* p, CopyOutputSet* set) {
  while (set->step == nullptr && set->block == nullptr && set->sequence < p->filled) {
    CopyRecordBlock* block = blockOf(p, set->sequence);
    set->block = block;
    set->next = 0;
    // The output's own groups choose its records here, on the master, once per block.
    set->selected = block->records.records;
    set->selectedCount = block->records.count;
    set->groups = nullptr;
    vh_output_select(p->outputs->levels[set->output], &set->selected, &set->selectedCount,
                     &set->groups, block->records.groups);
    set->lengths = block->records.lengths;
    // Records with their lengths apart reach only outputs that select none of their own.
    if (set->lengths != nullptr && set->selected != block->records.records) {
      vhinterr("VHPPCOPY", 3);
    }
    if (set->selectedCount == 0) blockTaken(p, set);
  }
  if (set->block == nullptr || set->step != nullptr) return;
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
void takeFinished(CopyPipeline* p) {
  for (int32_t o = 0; o < p->outputs->count; ++o) {
    StepContext* step = p->sets[o].step;
    if (step != nullptr &&
        std::atomic_ref<int32_t>(step->done.completed).load(std::memory_order_acquire) != 0) {
      p->sets[o].step = nullptr;
      vh_wait_step(step);
    }
  }
  while (StepContext* done = vh_take_step_completion()) {
    int32_t type = 0;
    void* node = nullptr;
    vhPh1CpuCheck(done, &type, &node);
    if (type != kStepWriteOutput) vhinterr("VHPPCOPY", 2);
    outputDone(p, static_cast<CopyOutputSet*>(node));
  }
}

bool anyOnWorker(const CopyPipeline* p) {
  for (int32_t o = 0; o < p->outputs->count; ++o) {
    if (p->sets[o].step != nullptr) return true;
  }
  return false;
}

bool anyFinished(const CopyPipeline* p) {
  for (int32_t o = 0; o < p->outputs->count; ++o) {
    StepContext* step = p->sets[o].step;
    if (step != nullptr &&
        std::atomic_ref<int32_t>(step->done.completed).load(std::memory_order_acquire) != 0) {
      return true;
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

// The terminator of an output that writes each line as its data and a one-byte terminator and
// nothing else (the stream writer without re-separation, cutting, padding or alignment); none
// for any other output.
const char* verbatimTerminator(const FileOutputs* f, int32_t o) {
  const RecLevelProcInfo* level = f->levels[o];
  if (reinterpret_cast<OutputRecordProcedure>(f->procedures[o]) != vhctosr ||
      level->code != kLevelOutputStream || vh_output_step_on_worker(f, o) == 0) {
    return nullptr;
  }
  const auto* fmt = static_cast<const StreamOutputFormat*>(level->format);
  SourceGeometry g{};
  vh_source_geometry(f->processing, &g);
  if (fmt->terminatorKind != 5 || fmt->terminatorLength != 1 || fmt->alignment > 1 ||
      fmt->minimumLength > 0 || g.variable == 0 || g.dataOffset != 0) {
    return nullptr;
  }
  return fmt->terminatorString;
}

void makeSets(CopyPipeline* p) {
  FileOutputs* f = p->outputs;
  const int32_t count = std::max(f->count, 1);
  p->sets = static_cast<CopyOutputSet*>(vhgtmef(static_cast<int64_t>(sizeof(CopyOutputSet)) * count));
  std::memset(static_cast<void*>(p->sets), 0, sizeof(CopyOutputSet) * static_cast<size_t>(count));
  for (int32_t o = 0; o < f->count; ++o) {
    CopyOutputSet* set = &p->sets[o];
    set->outputs = f;
    set->output = o;
    set->onWorker = vh_output_step_on_worker(f, o);
    set->record = f->records[o];
    set->capacity = std::max<int64_t>(f->controls[o]->buffer.capacity, kLeastSetBytes);
    set->bytes = static_cast<char*>(vhgtmef(set->capacity));
    if (p->read->recordsInPlace != 0) {
      set->verbatim = verbatimTerminator(f, o);
      set->stagedCapacity = kStagedBytes + 2 + 65535;  // the longest record the length holds
      set->staged = static_cast<char*>(vhgtmef(set->stagedCapacity));
      set->stagedRecords =
          static_cast<char**>(vhgtmef(static_cast<int64_t>(sizeof(char*)) * kStagedRecords));
    }
  }
}

// 1 when text lines can stay in the read buffers: every input is read as a stream of lines from
// a file and no output selects records of its own (its selection reads the internal form).
bool linesInPlace(const CopyPipeline* p) {
  const FileInputList* inputs = p->read->inputs;
  if (inputs == nullptr || inputs->count < 1) return false;
  for (int32_t i = 0; i < inputs->count; ++i) {
    const FileInputEntry& e = inputs->entries[i];
    if (e.recordLevel == nullptr || e.recordLevel->code != kLevelInputStream ||
        e.objectIo != nullptr) {
      return false;
    }
  }
  for (int32_t o = 0; o < p->outputs->count; ++o) {
    if (p->outputs->levels[o]->recordSelection != nullptr) return false;
  }
  return true;
}

// Read buffers for every block of the ring, fixed records and text lines only; the read state's
// own buffer is the first block's. Without memory for all of them no block has one and records
// are copied.
void makeReadBuffers(CopyPipeline* p) {
  FileBlockReadState* read = p->read;
  if ((read->variable != 0 && !linesInPlace(p)) || p->blockCount < 2) return;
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
  if (read->variable != 0) {
    read->recordsInPlace = 1;
  } else {
    read->inPlace = 1;
  }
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
  read->recordsInPlace = 0;
  if (p->blocks[0].records.lengths != nullptr) {
    vhfrmef(reinterpret_cast<void**>(&p->blocks[0].records.lengths));
  }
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
    if (r.lengths != nullptr) vhfrmef(reinterpret_cast<void**>(&r.lengths));
  }
  vhfrmef(reinterpret_cast<void**>(&p->blocks));
  for (int32_t o = 0; o < p->outputs->count; ++o) {
    p->outputs->records[o] = p->sets[o].record;
    vhfrmef(reinterpret_cast<void**>(&p->sets[o].bytes));
    if (p->sets[o].staged != nullptr) {
      vhfrmef(reinterpret_cast<void**>(&p->sets[o].staged));
      vhfrmef(reinterpret_cast<void**>(&p->sets[o].stagedRecords));
    }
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
      return vh_reseparation_needed(g.single, fmt->fieldSeparator) == 0 && g.variable == 0 &&
                     g.recordLength == fmt->recordLength
                 ? 1
                 : 0;
    }
    case kLevelOutputVariable: {
      const auto* fmt = static_cast<const VariableOutputFormat*>(level->format);
      const int32_t shortest = g.variable != 0 ? 0 : g.recordLength;
      return vh_reseparation_needed(g.single, fmt->fieldSeparator) == 0 &&
                     g.recordLength <= fmt->maximumLength && shortest >= fmt->minimumLength
                 ? 1
                 : 0;
    }
    case kLevelOutputStream: {
      // A terminator taken off the data may shorten any record.
      const auto* fmt = static_cast<const StreamOutputFormat*>(level->format);
      return vh_reseparation_needed(g.single, fmt->fieldSeparator) == 0 &&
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

namespace {

// The lines from the first offered on that lie one after the other, each followed by the
// output's terminator and not ending in it, go out as their bytes (what the stream writer makes
// of each: its data and the terminator) as far as the set has room; answers how many did, with
// the writer's counts.
int32_t writeVerbatim(CopyOutputSet* set, char* const* data, const int32_t* lengths,
                      int32_t offered, char** cursor) {
  const RecLevelProcInfo* level = set->outputs->levels[set->output];
  const auto* fmt = static_cast<const StreamOutputFormat*>(level->format);
  const char terminator = set->verbatim[0];
  const int64_t room = set->capacity - (*cursor - set->bytes);
  const char* from = data[0];
  const char* end = from;
  double bytes = 0;
  int32_t largest = 0;
  int32_t run = 0;
  for (; run < offered; ++run) {
    const char* d = data[run];
    const int32_t length = lengths[run];
    if (d != end || length > fmt->maximumLength || d[length] != terminator ||
        (length > 0 && d[length - 1] == terminator) || end - from + length + 1 > room) {
      break;
    }
    end = d + length + 1;
    bytes += length;
    largest = std::max(largest, length);
  }
  if (run == 0) return 0;
  std::memcpy(*cursor, from, static_cast<size_t>(end - from));
  *cursor += end - from;
  if (auto* stats = static_cast<OutputStatistics*>(level->counters)) {
    stats->recordsWritten += run;
    stats->largestLength = std::max(stats->largestLength, largest);
    stats->bytesWritten += bytes;
  }
  return run;
}

// Hands the records that lie in the read area to the output's procedure a run at a time, each
// run laid out in the internal form (the 2-byte length, then the data) in the set's staging
// area, or written as they lie where the output takes them verbatim; answers the records the
// output took.
int32_t writeStaged(CopyOutputSet* set, OutputRecordProcedure procedure, int32_t offered,
                    char** cursor) {
  FileOutputs* f = set->outputs;
  const int32_t o = set->output;
  const auto* stats = static_cast<const OutputStatistics*>(f->levels[o]->counters);
  char* const* data = set->selected + set->next;
  const int32_t* lengths = set->lengths + set->next;
  const int32_t* groups = set->groups != nullptr ? set->groups + set->next : nullptr;
  int32_t taken = 0;
  while (taken < offered) {
    if (set->verbatim != nullptr) {
      const int32_t done =
          writeVerbatim(set, data + taken, lengths + taken, offered - taken, cursor);
      taken += done;
      if (taken >= offered) break;
    }
    int32_t run = 0;
    int64_t used = 0;
    while (taken + run < offered && run < kStagedRecords) {
      const int32_t length = lengths[taken + run];
      if (used + 2 + length > set->stagedCapacity) break;
      // A line followed by the terminator may start a verbatim run again.
      if (run > 0 && set->verbatim != nullptr &&
          data[taken + run][length] == set->verbatim[0]) {
        break;
      }
      char* at = set->staged + used;
      at[0] = static_cast<char>(length >> 8);
      at[1] = static_cast<char>(length);
      std::memcpy(at + 2, data[taken + run], static_cast<size_t>(length));
      set->stagedRecords[run++] = at;
      used += 2 + length;
    }
    if (run == 0) vhinterr("VHPPCOPY", 4);
    if (stats != nullptr) set->record.recordsWrittenTarget = stats->recordsWritten;
    int32_t n = run;
    procedure(f->processing, f->levels[o], &set->record, nullptr, set->stagedRecords,
              groups != nullptr ? groups + taken : nullptr, set->capacity - (*cursor - set->bytes),
              &n, cursor, nullptr);
    taken += n;
    if (n < run) break;
  }
  return taken;
}

}  // namespace

void vh_step_write_output(StepContext* context) {
  auto* set = static_cast<CopyOutputSet*>(context->workNode);
  FileOutputs* f = set->outputs;
  const int32_t o = set->output;
  auto procedure = reinterpret_cast<OutputRecordProcedure>(f->procedures[o]);
  int32_t n = set->selectedCount - set->next;
  char* cursor = set->bytes;
  if (set->lengths != nullptr) {
    n = writeStaged(set, procedure, n, &cursor);
  } else {
    const auto* stats = static_cast<const OutputStatistics*>(f->levels[o]->counters);
    if (stats != nullptr) set->record.recordsWrittenTarget = stats->recordsWritten;
    procedure(f->processing, f->levels[o], &set->record, nullptr, set->selected + set->next,
              set->groups != nullptr ? set->groups + set->next : nullptr, set->capacity, &n,
              &cursor, nullptr);
  }
  set->taken = n;
  set->used = cursor - set->bytes;
  context->status = 42;
}
