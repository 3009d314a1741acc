// Merge passes and the serial string merge driver; see vhmrgpass.h.
#include "engine/sort/vhmrgpass.h"

#include <errno.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/api/InvocationContext.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhintr.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhmemphase.h"
#include "engine/api/vhperr.h"
#include "engine/sort/vhbfral.h"
#include "engine/sort/vhblksz.h"
#include "engine/sort/vhmrgloop.h"
#include "engine/sort/vhrsa.h"
#include "engine/sort/vhstep.h"
#include "engine/sort/vhswdir.h"
#include "engine/sort/vhswio.h"
#include "engine/sort/vhmpptype.h"
#include "engine/sort/vhppctl.h"
#include "engine/api/vhswitch.h"

namespace {

constexpr int64_t kMiB = 1048576;
constexpr int32_t kOutputBlockRecords = 4096;
constexpr int kReplanAttempts = 8;
constexpr int kMsgWriteFailed = 75;

int64_t up(int64_t x, int64_t u) { return (x + u - 1) / u * u; }

bool inMemory(const SortString* s) { return s->firstPiece->state == kPieceInMemory; }

int64_t areaBytes(const RecordStorageArea* area) {
  return area->recordBytes + 8 * static_cast<int64_t>(area->tableCapacity) + area->extraBytes;
}

// One sortwork string read back block by block; its record addresses are the merge's block.
//
// With an I/O worker the reader's memory is two regions, each with a carry area in front: the
// merge works on one region while the next part of the string is read into the other. At a
// refill the partial record left at the end of the current region is copied into the carry
// area in front of the other one, the regions swap and the following read starts.
struct StringReader {
  SortworkString* string;
  void* allocation;
  unsigned char* buffer;
  int64_t capacity;
  int64_t begin;
  int64_t end;
  KeyAddress* table;
  int32_t tableCapacity;
  RecordStorageArea set;
  // Read-ahead (none without an I/O worker).
  unsigned char* ahead;       // the other region's data start
  int64_t aheadBytes;
  int32_t aheadInFlight;
  SortworkRequest aheadRequest;
};

// Splits the reader's buffer into two regions with carry areas of carry bytes when sortwork
// reads go to I/O workers and each region still holds carry + two blocks.
void splitReader(StringReader* r, int64_t carry, int64_t bs) {
  if (vhppctl_io_workers_in_use() == 0 || vhppctl_io_workers() < 1) return;
  const int64_t half = r->capacity / 2 / bs * bs;
  if (half < carry + 2 * bs) return;
  auto* base = static_cast<unsigned char*>(r->allocation);
  r->buffer = base + carry;
  r->capacity = half - carry;
  r->ahead = base + half + carry;
}

// Waits for the read in flight and books it.
void settleReader(StringReader* r, SortworkDirectorySet* dirs) {
  if (r->aheadInFlight == 0) return;
  r->aheadInFlight = 0;
  vhsw_wait_transfer(&r->aheadRequest);
  vhswrdp(dirs, &r->string, &r->aheadRequest, 0);
}

void startAhead(StringReader* r) {
  if (r->string == nullptr) return;
  r->aheadBytes = 0;
  vhsw_read_chunk_start(r->ahead, r->capacity, r->string, &r->aheadBytes, &r->aheadRequest);
  r->aheadInFlight = 1;
}

// Lists the whole records from begin on; answers their count.
int32_t cutReader(StringReader* r, const SortRunState* run) {
  const int32_t prefix = vh_record_prefix(run);
  int32_t count = 0;
  int64_t at = r->begin;
  while (count < r->tableCapacity && r->end - at >= prefix) {
    const unsigned char* data = r->buffer + at + prefix;
    int64_t span = prefix + (run->variable != 0 ? ((data[-2] << 8) | data[-1]) : run->recordLength);
    if (r->end - at < span) break;
    r->table[count++] = r->buffer + at + prefix;
    at += span;
  }
  r->begin = at;
  return count;
}

// Reads parts of the string into the current region after end until it is full or the string
// has no more.
void readInto(StringReader* r, SortworkDirectorySet* dirs) {
  const int64_t bs = dirs->blockSize;
  while (r->string != nullptr && r->capacity - r->end >= bs) {
    SortworkRequest request;
    int64_t bytes = 0;
    vhsw_read_chunk(r->buffer + r->end, r->capacity - r->end, r->string, &bytes, &request);
    vhswrdp(dirs, &r->string, &request, 0);
    r->end += bytes;
  }
}

// Pointer fill: reads as much of the string as the buffer takes and lists its whole records.
void fillReader(StringReader* r, const SortRunState* run, SortworkDirectorySet* dirs) {
  const int64_t tail = r->end - r->begin;
  if (r->ahead != nullptr && (r->aheadInFlight != 0 || r->end > 0)) {
    // The next part is (being) read into the other region: the tail goes in front of it.
    settleReader(r, dirs);
    unsigned char* next = r->ahead;
    if (tail > 0) std::memmove(next - tail, r->buffer + r->begin, static_cast<size_t>(tail));
    r->ahead = r->buffer;
    r->buffer = next;
    r->begin = -tail;
    r->end = r->aheadBytes;
    r->aheadBytes = 0;
  } else {
    if (tail > 0 && r->begin != 0) {
      std::memmove(r->buffer, r->buffer + r->begin, static_cast<size_t>(tail));
    }
    r->begin = 0;
    r->end = tail;
    readInto(r, dirs);
  }
  int32_t count = cutReader(r, run);
  if (count == 0 && r->string != nullptr) {
    // A record longer than what came: read on in this region until it is whole.
    const int64_t rest = r->end - r->begin;
    if (r->begin != 0) std::memmove(r->buffer, r->buffer + r->begin, static_cast<size_t>(rest));
    r->begin = 0;
    r->end = rest;
    readInto(r, dirs);
    count = cutReader(r, run);
  }
  if (count == 0 && r->string == nullptr && r->end > r->begin) vhinterr("VHMRGSS", 4);
  if (r->ahead != nullptr) startAhead(r);
  r->set.tableStart = r->table;
  r->set.entryCount = count;
}

// The outputs of the final pass: one buffer written to every output descriptor.
struct OutputWriter {
  SortRunState* run;
  unsigned char* buffer;
  int64_t capacity;
  int64_t used;
};

void writeAll(int fd, const unsigned char* data, int64_t n) {
  while (n > 0) {
    ssize_t w = write(fd, data, static_cast<size_t>(n));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      int err = w < 0 ? errno : ENOSPC;
      vhperr_raise(kMsgWriteFailed, 1024, 2, kInsertText, "output", 6, kInsertSystemError, &err, 4);
    }
    data += w;
    n -= w;
  }
}

void flushOutput(OutputWriter* o) {
  if (o->used == 0) return;
  for (int32_t i = 0; i < o->run->outputCount; ++i) writeAll(o->run->outputFds[i], o->buffer, o->used);
  o->used = 0;
}

// Hands a filled output block to the outputs, or to the pass's new string.
void deliverBlock(SortRunState* run, const MergeOutputBlock* block, bool finalPass,
                  OutputWriter* output, SortworkStringWriter* writer) {
  const int32_t prefix = vh_record_prefix(run);
  if (!finalPass) {
    for (int32_t i = 0; i < block->count; ++i) {
      const unsigned char* data = block->records[i];
      vh_writer_put(writer, data - prefix, vh_stored_span(run, data));
    }
    return;
  }
  run->recordsOut += block->count;
  if (run->sink != nullptr) {
    if (block->count > 0) run->sink(run->sinkContext, block->records, block->count, run);
    return;
  }
  for (int32_t i = 0; i < block->count; ++i) {
    const unsigned char* data = block->records[i];
    int64_t n = vh_stored_length(run, data);
    if (output->used + n > output->capacity) flushOutput(output);
    std::memcpy(output->buffer + output->used, data, static_cast<size_t>(n));
    output->used += n;
  }
}

// The strings waiting for a pass, in the order the passes take them.
struct StringQueue {
  SortString** strings;
  int32_t count;
  int32_t capacity;
};

void pushString(StringQueue* q, SortString* s) {
  if (q->count == q->capacity) {
    int32_t capacity = q->capacity * 2 + 8;
    auto* grown = static_cast<SortString**>(vhgtmef(sizeof(SortString*) * capacity));
    if (q->count > 0) std::memcpy(grown, q->strings, sizeof(SortString*) * q->count);
    void* old = q->strings;
    vhfrmef(&old);
    q->strings = grown;
    q->capacity = capacity;
  }
  q->strings[q->count++] = s;
}

int32_t sortworkCount(const StringQueue* q) {
  int32_t n = 0;
  for (int32_t i = 0; i < q->count; ++i) n += inMemory(q->strings[i]) ? 0 : 1;
  return n;
}

// Writes one in-memory string's load to sortwork and frees the load.
void writeLoad(SortRunState* run, SortString* s, SortworkStringWriter* writer) {
  StringPiece* piece = s->firstPiece;
  RecordStorageArea* area = piece->area;
  const int32_t prefix = vh_record_prefix(run);
  for (int32_t i = 0; i < area->entryCount; ++i) {
    const unsigned char* data = area->tableStart[i];
    vh_writer_put(writer, data - prefix, vh_stored_span(run, data));
  }
  piece->extents = vh_writer_finish(writer);
  piece->state = kPieceOnSortwork;
  piece->area = nullptr;
  s->inMemoryPieces = 0;
  vh_rsa_free(area);
}

struct PassBuffers {
  StringReader* readers;  // one per string of the pass; in-memory strings have none
  void* outputAllocation;
  int64_t outputSize;
  int64_t planned;
  int64_t allocated;
  MergeAllocations allocations;  // every block above, freed together
};

// Frees everything the pass's set-up allocated at once.
void freePassBuffers(PassBuffers* b, int32_t strings, SortworkDirectorySet* dirs) {
  for (int32_t i = 0; i < strings; ++i) settleReader(&b->readers[i], dirs);
  vhfree_phase_areas(&b->allocations);
  for (int32_t i = 0; i < strings; ++i) {
    b->readers[i].allocation = nullptr;
    b->readers[i].table = nullptr;
  }
  b->outputAllocation = nullptr;
}

// Allocates the read buffers and the output buffer of a pass; false when any fell short.
bool allocatePass(SortRunState* run, StringQueue* q, const MergePassPlan* plan, PassBuffers* b) {
  const int32_t prefix = vh_record_prefix(run);
  const int32_t minimumSpan = std::max<int32_t>(prefix + (run->variable != 0 ? 0 : run->recordLength), 16);
  b->planned = plan->outputBufferSize;
  b->allocated = 0;
  int64_t got = 0;
  if (vhbfral(plan->outputBufferSize, plan->outputBufferSize, 1, &b->outputAllocation, &got) == 42) {
    vhmem_note_large(&b->allocations, b->outputAllocation);
    b->allocated += got;
    b->outputSize = got;
  }
  for (int32_t i = 0; i < plan->strings; ++i) {
    StringReader* r = &b->readers[i];
    *r = StringReader{};
    if (inMemory(q->strings[i])) continue;
    r->string = q->strings[i]->firstPiece->extents;
    b->planned += plan->readBufferSize;
    if (vhbfral(plan->readBufferSize, plan->readBufferSize, 1, &r->allocation, &got) != 42) continue;
    vhmem_note_large(&b->allocations, r->allocation);
    b->allocated += got;
    r->buffer = static_cast<unsigned char*>(r->allocation);
    r->capacity = got;
    splitReader(r, up(prefix + run->recordLength, vh_block_size()), vh_block_size());
    r->tableCapacity = static_cast<int32_t>(got / minimumSpan + 1);
    r->table = static_cast<KeyAddress*>(vhgtmef_try(sizeof(KeyAddress) * r->tableCapacity));
    if (r->table == nullptr) {
      b->allocated -= got;
    } else {
      vhmem_note_general(&b->allocations, r->table);
    }
  }
  return b->allocated >= b->planned;
}

// ---- the parallel-output merge of a final pass ----

// Waits for the parts' steps in flight; raises the first write failure.
void settleParts(MergeOutputPart* parts, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    MergeOutputPart* part = &parts[i];
    if (part->step == nullptr) continue;
    vh_wait_step(part->step);
    int32_t type = 0;
    void* data = nullptr;
    vhPh1CpuCheck(vh_take_step_completion(), &type, &data);
    if (type != kStepFillOutput || data != part) vhinterr("VHPMRGSS", 2);
    part->step = nullptr;
  }
  for (int32_t i = 0; i < count; ++i) {
    if (parts[i].err != 0) {
      int err = parts[i].err;
      vhperr_raise(kMsgWriteFailed, 1024, 2, kInsertText, "output", 6, kInsertSystemError, &err, 4);
    }
  }
}

// Cuts the pass's output buffer into one buffer per output; false when a share would not hold
// the longest record.
bool makeParts(SortRunState* run, PassBuffers* buffers, MergeOutputPart** parts) {
  const int32_t outputs = run->outputCount;
  const int64_t bs = vh_block_size();
  const int64_t share = buffers->outputSize / outputs / bs * bs;
  if (share < std::max<int64_t>(run->recordLength, bs)) return false;
  auto* made = static_cast<MergeOutputPart*>(vhgtmef(sizeof(MergeOutputPart) * outputs));
  auto* base = static_cast<unsigned char*>(buffers->outputAllocation);
  for (int32_t i = 0; i < outputs; ++i) {
    made[i] = MergeOutputPart{};
    made[i].run = run;
    made[i].fd = run->outputFds[i];
    made[i].buffer = base + share * i;
    made[i].capacity = share;
  }
  *parts = made;
  return true;
}

// The final pass with the parallel-output merge (vhpmrgss): the merge step fills one output block
// while the block before it is formatted and written, one step per output, on the CPU workers.
// Every output receives the blocks in merge order. Before a string is refilled every block that
// may point into its buffer has been written.
template <class Refill>
void vhpmrgss(SortRunState* run, MergeControl* control, MergeOutputBlock* blocks[2],
              MergeOutputPart* parts, const Refill& refill) {
  const int32_t outputs = run->outputCount;
  MergeStepRequest request{control, kMergeFirstStep};
  int current = 0;
  for (;;) {
    if (vhintr_poll() != 0) vhperr_raise(77, 1024, 0);  // an interrupt stops the run here
    MergeOutputBlock* block = blocks[current];
    control->output = block;
    vh_run_merge_step(kStepMerge, &request);
    int32_t type = 0;
    void* data = nullptr;
    vhPh1CpuCheck(vh_take_step_completion(), &type, &data);
    if (type != kStepMerge) vhinterr("VHPMRGSS", 3);
    // The other block's parts are done before this block's start: each output stays in order.
    settleParts(parts, outputs);
    run->recordsOut += block->count;
    if (block->count > 0) {
      bool inline_ = false;
      for (int32_t i = 0; i < outputs; ++i) {
        parts[i].block = block;
        parts[i].step = vh_start_merge_step(kStepFillOutput, &parts[i]);
        if (parts[i].step->onWorker == 0) inline_ = true;
      }
      // Steps that ran inline (no CPU worker could be had) are taken now, before the next merge
      // step posts its own completion.
      if (inline_) settleParts(parts, outputs);
    }
    if (request.state >= 0) {
      settleParts(parts, outputs);
      refill(request.state);
    } else if (request.state == kMergeDone) {
      break;
    }
    current = 1 - current;
  }
  settleParts(parts, outputs);
  for (int32_t i = 0; i < outputs; ++i) {
    if (parts[i].used > 0) writeAll(parts[i].fd, parts[i].buffer, parts[i].used);
    parts[i].used = 0;
  }
  control->output = blocks[0];
}

}  // namespace

void vh_merge_step_fill_output(StepContext* context) {
  auto* part = static_cast<MergeOutputPart*>(context->stepData);
  const MergeOutputBlock* block = part->block;
  const SortRunState* run = part->run;
  context->status = 42;
  if (part->err != 0) return;
  auto flush = [part] {
    const unsigned char* at = part->buffer;
    int64_t n = part->used;
    while (n > 0) {
      ssize_t w = write(part->fd, at, static_cast<size_t>(n));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        part->err = w < 0 ? errno : ENOSPC;
        return false;
      }
      at += w;
      n -= w;
    }
    part->used = 0;
    return true;
  };
  for (int32_t i = 0; i < block->count; ++i) {
    const unsigned char* data = block->records[i];
    const int64_t n = vh_stored_length(run, data);
    if (part->used + n > part->capacity && !flush()) return;
    std::memcpy(part->buffer + part->used, data, static_cast<size_t>(n));
    part->used += n;
  }
}

bool vh_parallel_output_allowed(const SortRunState* run, const MergeControl* control) {
  int32_t setting = 1;
  if (vhgetenv_int("VARNHOLT_PARALLEL_OUTPUT", &setting) == 0) setting = 1;
  if (setting <= 0) return false;
  if (vhppctl_steps_to_workers() == 0 || vhppctl_cpu_workers() < 2) return false;
  if (vh_get_mpp_type() != 0) return false;
  if (run->sink != nullptr || run->outputCount < 1 || run->outputFds == nullptr) return false;
  return control->holdBack == 0;
}

void vhsmpln(SortRunState* run, int32_t queued, int32_t sortworkStrings, int64_t inMemory,
             int32_t percentage, MergePassPlan* plan) {
  *plan = MergePassPlan{};
  const int64_t bs = vh_block_size();
  const int64_t span = vh_record_prefix(run) + run->recordLength;
  const int64_t minimum = std::max<int64_t>(up(span, bs) + bs, 8192);
  const int64_t whole = run->plan->memory * percentage / 100;
  int64_t memory = whole - inMemory;
  const int64_t output = std::max(up(std::min<int64_t>(4 * kMiB, std::max<int64_t>(whole / 16, minimum)), bs), minimum);
  // Loads held in memory must make room when the sortwork strings would not get two buffers.
  if (sortworkStrings > 0 && inMemory > 0 &&
      memory - output < std::min<int64_t>(sortworkStrings + 1, 2) * minimum) {
    plan->writeInMemory = 1;
    return;
  }
  int64_t room = std::max<int64_t>(memory - output, 2 * minimum);
  int32_t order = static_cast<int32_t>(std::max<int64_t>(room / minimum, 2));
  plan->outputBufferSize = output;
  if (queued <= order) {
    plan->finalPass = 1;
    plan->strings = queued;
  } else {
    plan->strings = order;
  }
  int32_t readers = std::min(plan->strings, std::max(sortworkStrings, 1));
  plan->readBufferSize = std::clamp<int64_t>(room / readers / bs * bs, minimum, 4 * kMiB);
}

void vhwrsas(SortRunState* run, int32_t count) {
  const int64_t bs = vh_block_size();
  const int64_t size = std::max(run->plan->outputPlan.recordBufferSize / bs * bs, up(vh_record_prefix(run) + run->recordLength, bs));
  void* buffer = nullptr;
  int64_t got = 0;
  vh_allocate_buffer(size, size, 1, &buffer, &got);
  SortworkStringWriter writer{};
  writer.buffer = static_cast<unsigned char*>(buffer);
  writer.capacity = got / bs * bs;
  writer.directories = run->sortwork->directories;
  vh_writer_split(&writer, vh_record_prefix(run) + run->recordLength);
  int32_t written = 0;
  for (SortString* s = run->firstString; s != nullptr && written < count; s = s->next) {
    if (!inMemory(s) || s->firstPiece->area == nullptr) continue;
    writeLoad(run, s, &writer);
    ++written;
  }
  vh_free_buffer(&buffer);
}

namespace {

// Memory held by the loads of the run that still hold strings.
int64_t runInMemoryBytes(const SortRunState* run) {
  int64_t total = 0;
  for (const SortString* s = run->firstString; s != nullptr; s = s->next) {
    if (inMemory(s) && s->firstPiece->area != nullptr) total += areaBytes(s->firstPiece->area);
  }
  return total;
}

// Merges a group of strings pass by pass; its final pass writes the outputs.
void mergeGroup(SortRunState* run, SortString** strings, int32_t count) {
  StringQueue q{};
  // Strings wholly on sortwork first, then those in memory.
  for (int pass = 0; pass < 2; ++pass) {
    for (int32_t i = 0; i < count; ++i) {
      if (inMemory(strings[i]) == (pass == 1)) pushString(&q, strings[i]);
    }
  }
  if (q.count == 0) return;
  MergeControl* control = vh_merge_control_setup(run, q.count);
  auto* block = static_cast<MergeOutputBlock*>(vhgtmef(sizeof(MergeOutputBlock)));
  block->records = static_cast<KeyAddress*>(vhgtmef(sizeof(KeyAddress) * kOutputBlockRecords));
  block->capacity = kOutputBlockRecords;
  block->count = 0;
  block->next = nullptr;
  SortworkDirectorySet* dirs = run->sortwork != nullptr ? run->sortwork->directories : nullptr;
  // No pass merges more strings than the queue holds at the start.
  auto* readers = static_cast<StringReader*>(vhgtmef(sizeof(StringReader) * q.count));
  auto** sets = static_cast<RecordStorageArea**>(vhgtmef(sizeof(RecordStorageArea*) * q.count));
  MergeOutputBlock* second = nullptr;  // the parallel-output merge's second block
  for (;;) {
    MergePassPlan plan{};
    PassBuffers buffers{};
    buffers.readers = readers;
    int32_t percentage = 100;
    int attempt = 1;
    for (;;) {
      vhsmpln(run, q.count, sortworkCount(&q), runInMemoryBytes(run), percentage, &plan);
      if (plan.writeInMemory != 0) {
        vhwrsas(run, q.count);
        // The written strings now count among the sortwork strings, in their place at the end.
        continue;
      }
      if (allocatePass(run, &q, &plan, &buffers)) break;
      int64_t planned = buffers.planned;
      int64_t allocated = buffers.allocated;
      freePassBuffers(&buffers, plan.strings, dirs);
      ++run->replans;
      if (++attempt > kReplanAttempts || allocated <= 0) {
        int one = 1;
        vhperr_raise(kMsgNoMemory, 1024, 2, kInsertInteger, &one, 4, kInsertText, "VHIMRG", 6);
      }
      int32_t next = static_cast<int32_t>(static_cast<int64_t>(percentage) * allocated / planned);
      percentage = std::min(next, percentage - 1);
      if (percentage < 1) percentage = 1;
    }
    if (attempt > 1) {
      int one = 1;
      vhperr(kMsgReplanned, 2, nullptr, 2, kInsertInteger, &one, 4, kInsertText, "VHIMRG", 6);
    }
    const bool finalPass = plan.finalPass != 0;
    const int32_t n = plan.strings;
    for (int32_t i = 0; i < n; ++i) {
      SortString* s = q.strings[i];
      if (inMemory(s)) {
        // The whole load is the string's one block; its refill is empty.
        StringReader* r = &buffers.readers[i];
        r->set.tableStart = s->firstPiece->area->tableStart;
        r->set.entryCount = s->firstPiece->area->entryCount;
        sets[i] = &r->set;
      } else {
        fillReader(&buffers.readers[i], run, dirs);
        sets[i] = &buffers.readers[i].set;
      }
    }
    OutputWriter output{run, static_cast<unsigned char*>(buffers.outputAllocation),
                        buffers.outputSize, 0};
    const int64_t bs = vh_block_size();
    SortworkStringWriter writer{};
    writer.buffer = static_cast<unsigned char*>(buffers.outputAllocation);
    writer.capacity = buffers.outputSize / bs * bs;
    writer.directories = dirs;
    if (!finalPass) vh_writer_split(&writer, vh_record_prefix(run) + run->recordLength);
    vh_init_merge_tree(control, sets, n, block);
    auto refill = [&](int32_t string) {
      StringReader* r = &buffers.readers[string];
      if (r->allocation != nullptr) {
        fillReader(r, run, dirs);
      } else {
        r->set.entryCount = 0;
      }
    };
    MergeOutputPart* parts = nullptr;
    if (finalPass && vh_parallel_output_allowed(run, control) && makeParts(run, &buffers, &parts)) {
      if (second == nullptr) {
        second = static_cast<MergeOutputBlock*>(vhgtmef(sizeof(MergeOutputBlock)));
        second->records = static_cast<KeyAddress*>(vhgtmef(sizeof(KeyAddress) * kOutputBlockRecords));
        second->capacity = kOutputBlockRecords;
        second->count = 0;
        second->next = nullptr;
      }
      MergeOutputBlock* blocks[2] = {block, second};
      vhpmrgss(run, control, blocks, parts, refill);
      void* p = parts;
      vhfrmef(&p);
    } else {
      MergeStepRequest request{control, kMergeFirstStep};
      for (;;) {
        if (vhintr_poll() != 0) vhperr_raise(77, 1024, 0);  // an interrupt stops the run here
        vh_run_merge_step(kStepMerge, &request);
        int32_t type = 0;
        void* data = nullptr;
        vhPh1CpuCheck(vh_take_step_completion(), &type, &data);
        if (type != kStepMerge) vhinterr("VHMRGSS", 3);
        deliverBlock(run, block, finalPass, &output, &writer);
        if (request.state >= 0) {
          refill(request.state);
        } else if (request.state == kMergeDone) {
          break;
        }
      }
    }
    ++run->mergePasses;
    if (n > run->largestOrder) run->largestOrder = n;
    SortString* made = nullptr;
    if (finalPass) {
      flushOutput(&output);
    } else {
      SortworkString* extents = vh_writer_finish(&writer);
      made = static_cast<SortString*>(vhgtmef(sizeof(SortString)));
      *made = SortString{};
      auto* piece = static_cast<StringPiece*>(vhgtmef(sizeof(StringPiece)));
      *piece = StringPiece{};
      piece->state = kPieceOnSortwork;
      piece->extents = extents;
      piece->owner = made;
      made->pieceCount = 1;
      made->firstPiece = piece;
    }
    freePassBuffers(&buffers, n, dirs);
    for (int32_t i = 0; i < n; ++i) {
      StringPiece* piece = q.strings[i]->firstPiece;
      if (piece->state == kPieceInMemory && piece->area != nullptr) {
        vh_rsa_free(piece->area);
        piece->area = nullptr;
        piece->state = 0;  // merged: the string holds nothing any more
      }
      // A string read to its end has given its extents back already.
      if (piece->state == kPieceOnSortwork && buffers.readers[i].string != nullptr) {
        vhsw_discard_string(dirs, &buffers.readers[i].string);
      }
    }
    std::memmove(q.strings, q.strings + n, sizeof(SortString*) * (q.count - n));
    q.count -= n;
    if (finalPass) break;
    pushString(&q, made);
  }
}

// Copies strings that follow one another in key order to the outputs, one string at a time.
void copyStrings(SortRunState* run, SortString** strings, int32_t count) {
  SortworkDirectorySet* dirs = run->sortwork != nullptr ? run->sortwork->directories : nullptr;
  const int64_t bs = vh_block_size();
  const int64_t span = vh_record_prefix(run) + run->recordLength;
  const int64_t size = std::max(up(std::clamp<int64_t>(run->plan->memory / 16, 8192, 4 * kMiB), bs),
                                up(span, bs) + bs);
  void* outputBuffer = nullptr;
  int64_t got = 0;
  vh_allocate_buffer(size, size, 1, &outputBuffer, &got);
  OutputWriter output{run, static_cast<unsigned char*>(outputBuffer), got, 0};
  MergeOutputBlock block{nullptr, 0, 0, nullptr};
  for (int32_t i = 0; i < count; ++i) {
    StringPiece* piece = strings[i]->firstPiece;
    if (piece->state == kPieceInMemory) {
      RecordStorageArea* area = piece->area;
      for (int32_t at = 0; at < area->entryCount; at += kOutputBlockRecords) {
        block.records = area->tableStart + at;
        block.count = std::min(kOutputBlockRecords, area->entryCount - at);
        deliverBlock(run, &block, true, &output, nullptr);
      }
      vh_rsa_free(area);
      piece->area = nullptr;
      piece->state = 0;
      continue;
    }
    StringReader r{};
    r.string = piece->extents;
    vh_allocate_buffer(size, size, 1, &r.allocation, &got);
    r.buffer = static_cast<unsigned char*>(r.allocation);
    r.capacity = got;
    const int32_t minimumSpan =
        std::max<int32_t>(vh_record_prefix(run) + (run->variable != 0 ? 0 : run->recordLength), 16);
    r.tableCapacity = static_cast<int32_t>(got / minimumSpan + 1);
    r.table = static_cast<KeyAddress*>(vhgtmef(sizeof(KeyAddress) * r.tableCapacity));
    for (;;) {
      if (vhintr_poll() != 0) vhperr_raise(77, 1024, 0);  // an interrupt stops the run here
      fillReader(&r, run, dirs);
      if (r.set.entryCount == 0) break;
      block.records = r.set.tableStart;
      block.count = r.set.entryCount;
      deliverBlock(run, &block, true, &output, nullptr);
    }
    vh_free_buffer(&r.allocation);
    void* t = r.table;
    vhfrmef(&t);
  }
  flushOutput(&output);
  vh_free_buffer(&outputBuffer);
  ++run->mergePasses;
}

}  // namespace

void vh_sort_bound_events(BoundEvent* events, int32_t count, int touch,
                          const KeyCompareContext* context) {
  std::stable_sort(events, events + count, [context](const BoundEvent& a, const BoundEvent& b) {
    return vh_compare_records_by_keys(a.key, b.key, context) < 0;
  });
  if (touch == 0) return;
  for (int32_t j = 0; j + 1 < count; ++j) {
    if (events[j].mark == 2 && events[j + 1].mark == -2 &&
        vh_compare_records_by_keys(events[j].key, events[j + 1].key, context) == 0) {
      events[j].mark = 1;
      events[j + 1].mark = -1;
    }
  }
}

void vhksmrg(SortRunState* run) {
  auto* strings = static_cast<SortString**>(vhgtmef(sizeof(SortString*) * (run->stringCount + 1)));
  int32_t n = 0;
  bool keys = run->keyRange != 0;
  for (SortString* s = run->firstString; s != nullptr; s = s->next) {
    strings[n++] = s;
    if (s->lowKey == nullptr || s->highKey == nullptr) keys = false;
  }
  if (n == 0) return;
  if (n < 2 || !keys) {
    mergeGroup(run, strings, n);
    return;
  }
  // Key ranges: strings whose ranges overlap are merged as a group; strings that overlap
  // nothing are copied one after another. Equal bounds keep the strings' order, so a string's
  // records with the same key as the next string's come first only when its records are older.
  std::vector<BoundEvent> events;
  events.reserve(static_cast<size_t>(2 * n));
  for (int32_t i = 0; i < n; ++i) {
    events.push_back({strings[i]->lowKey, i, -2});
    events.push_back({strings[i]->highKey, i, 2});
  }
  // Equal keys must meet in one merge when records of a key are joined or chosen between.
  RunModes* modes = run->modes;
  bool touch = modes != nullptr && (modes->summarySwitch != 0 || modes->summaryWithoutFields != 0 ||
                                    modes->callerRoutine != nullptr || modes->mergeSwitch != 0);
  vh_sort_bound_events(events.data(), static_cast<int32_t>(events.size()), touch ? 1 : 0,
                       run->context);
  std::vector<SortString*> single;
  std::vector<SortString*> group;
  auto flushSingles = [&] {
    if (single.empty()) return;
    copyStrings(run, single.data(), static_cast<int32_t>(single.size()));
    single.clear();
  };
  int32_t sum = 0;
  size_t start = 0;
  for (size_t j = 0; j + 1 < events.size(); j += 2) {
    sum += events[j].mark + events[j + 1].mark;
    if (sum != 0) continue;
    if (j == start) {
      single.push_back(strings[events[j].string]);
    } else {
      flushSingles();
      group.clear();
      for (size_t k = start; k <= j + 1; ++k) {
        if (events[k].mark < 0) group.push_back(strings[events[k].string]);
      }
      mergeGroup(run, group.data(), static_cast<int32_t>(group.size()));
    }
    start = j + 2;
  }
  flushSingles();
}

void vh_merge_sorted_strings(SortRunState* run) {
  vhctx()->keyCompareContext = run->context;
  vhksmrg(run);
  vhmem_update_peak_rss();
}
