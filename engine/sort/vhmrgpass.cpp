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
#include "engine/sort/vhmemphase.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhtrplan.h"
#include "engine/sort/vhbfral.h"
#include "engine/records/vhblksz.h"
#include "engine/sort/vhcompq.h"
#include "engine/sort/vhkeyfit.h"
#include "engine/sort/vhmrgbuf.h"
#include "engine/sort/vhmrgloop.h"
#include "engine/sort/vhmrgmem.h"
#include "engine/sort/vhmrgplc.h"
#include "engine/sort/vhplcahead.h"
#include "engine/sort/vhmrgring.h"
#include "engine/sort/vhmrgrng.h"
#include "engine/sort/vhmrgswr.h"
#include "engine/sort/vhrsa.h"
#include "engine/sort/vhstep.h"
#include "engine/sort/vhswdir.h"
#include "engine/sort/vhswio.h"
#include "engine/sort/vhmpptype.h"
#include "engine/tasks/vhppctl.h"
#include "engine/api/vhswitch.h"

namespace {

constexpr int64_t kMiB = 1048576;
constexpr int32_t kOutputBlockRecords = 4096;
constexpr int kReplanAttempts = 8;
constexpr int kMergePassWriteFailed = 75;

int64_t up(int64_t x, int64_t u) { return (x + u - 1) / u * u; }

// A string is in memory when every piece of it is.
bool inMemory(const SortString* s) {
  int32_t n = 0;
  for (const StringPiece* p = s->firstPiece; p != nullptr && n < s->pieceCount; p = p->next, ++n) {
    if (p->state != kPieceInMemory) return false;
  }
  return true;
}

// The pieces of a string in order (a concatenated string has several).
template <class F>
void forEachPiece(SortString* s, F f) {
  int32_t n = 0;
  for (StringPiece* p = s->firstPiece; p != nullptr && n < s->pieceCount; p = p->next, ++n) f(p);
}

int64_t areaBytes(const RecordStorageArea* area) {
  return area->recordBytes + 8 * static_cast<int64_t>(area->tableCapacity) + area->extraBytes;
}

// One sortwork string read back block by block; its record addresses are the merge's block.
//
// In a merge pass the reader's region is a node of the pass's buffer ring (vhmrgring.h): a carry
// area in front of the data. When the forecast gives the string a free node, the next part of
// the string is read into it while the merge goes on; at the refill the unfinished record at the
// end of the current region is carried in front of that node's data, the string takes the node
// and its old one goes back to the free-set list. Without a node read ahead the next part is
// read into the string's own region, behind the carried record.
struct StringReader {
  StringPiece* piece;         // the piece being read
  int32_t piecesLeft;         // pieces after it
  int32_t pieceServed;        // an in-memory piece: its table was handed out
  SortworkString* string;
  unsigned char* buffer;
  int64_t capacity;
  int64_t begin;
  int64_t end;
  KeyAddress* table;
  int32_t tableCapacity;
  int32_t tableFull;          // the last cut filled the table: whole records still wait
  RecordStorageArea set;
  // The pass's buffer ring (none for a string copied on its own).
  MergeBufferRing* ring;
  int32_t index;              // the string's number in the pass
  int64_t carry;              // bytes of the carry area in front of each region
  MergeRecordSetNode* node;   // the region holding the current block
  MergeRecordSetNode* ahead;  // the region being read ahead, or none
  int32_t priming;            // the first read is in flight into the string's own region
  int32_t prepared;           // the pass's first block is the string's record set
  int64_t aheadBytes;
  SortworkRequest aheadRequest;  // the read ahead or the first read, while in flight
};

// Takes the read ahead of the reader, when one is in flight.
void settleReader(StringReader* r, SortworkDirectorySet* dirs) {
  if (r->ahead == nullptr || r->aheadRequest.file == nullptr) return;
  r->aheadBytes = vhsortwork_process_read(&r->string, &r->aheadRequest, r->aheadBytes, dirs);
  r->aheadRequest.file = nullptr;
}

// Starts reads ahead into the free nodes of the ring, for the strings in forecast order that
// have none yet.
void startForecastReads(MergeBufferRing* ring, StringReader* readers) {
  while (ring->freeSetCount > 0) {
    const int32_t input = vh_forecast_first(
        ring, [readers](int32_t i) { return readers[i].ahead != nullptr || readers[i].string == nullptr; });
    if (input < 0) return;
    StringReader* r = &readers[input];
    r->ahead = vh_ring_take_set(ring, input);
    r->aheadBytes = 0;
    vhsw_read_chunk_start(r->ahead->data, r->ahead->room, r->string, &r->aheadBytes,
                          &r->aheadRequest);
  }
}

// When a raise leaves a pass, the reads ahead still in flight are waited for before the regions
// they fill can be freed (the I/O worker would write into freed memory otherwise).
struct ReadsInFlight {
  StringReader* readers;
  int32_t count;
  ~ReadsInFlight() {
    for (int32_t i = 0; i < count; ++i) {
      if (readers[i].aheadRequest.file != nullptr) {
        vhsw_wait_transfer(&readers[i].aheadRequest);
      }
    }
  }
};

// Makes the region of node the reader's current one.
void adoptRegion(StringReader* r, MergeRecordSetNode* node) {
  r->node = node;
  r->buffer = node->data;
  r->capacity = node->room;
  r->table = node->table;
  r->tableCapacity = node->tableCapacity;
}

// The next part of the string has been read into the node read ahead: the unfinished record at
// the end of the current region is carried in front of it, ending where its data starts (an
// aligned address), the string takes the node and gives its old one back.
void vh_buffer_carry_partial_record(StringReader* r, SortworkDirectorySet* dirs) {
  const int64_t tail = r->end - r->begin;
  settleReader(r, dirs);
  MergeRecordSetNode* next = r->ahead;
  if (tail > 0) std::memmove(next->data - tail, r->buffer + r->begin, static_cast<size_t>(tail));
  vh_ring_return_set(r->ring, r->node);
  adoptRegion(r, next);
  r->ahead = nullptr;
  r->begin = -tail;
  r->end = r->aheadBytes;
  r->aheadBytes = 0;
}

// Lists the whole records from begin on; answers their count. A table that fills while whole
// records remain is noted: the next fill cuts them without reading.
int32_t cutReader(StringReader* r, const SortRunState* run) {
  const int32_t prefix = vh_record_prefix(run);
  int32_t count = 0;
  int64_t at = r->begin;
  r->tableFull = 0;
  while (r->end - at >= prefix) {
    const unsigned char* data = r->buffer + at + prefix;
    const int64_t span = vh_stored_span(run, data);
    if (r->end - at < span) break;
    if (count == r->tableCapacity) {
      r->tableFull = 1;
      break;
    }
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
    vhsw_read_chunk_start(r->buffer + r->end, r->capacity - r->end, r->string, &bytes, &request);
    r->end += vhsortwork_process_read(&r->string, &request, bytes, dirs);
  }
}

// Pointer fill of a piece on sortwork: reads as much of it as the buffer takes and lists its
// whole records. In a pass, the string's place in the forecast follows its new block and reads
// ahead start for the strings the forecast names first.
void fillPiece(StringReader* r, const SortRunState* run, SortworkDirectorySet* dirs,
               StringReader* readers) {
  MergeBufferRing* ring = r->ring;
  if (ring != nullptr) vh_forecast_input(r->index, nullptr, ring);
  const int64_t tail = r->end - r->begin;
  if (r->tableFull != 0) {
    // Whole records wait behind the last cut: no read.
  } else if (r->priming != 0) {
    // The string's first read, started with those of the other strings of the pass.
    r->priming = 0;
    r->end += vhsortwork_process_read(&r->string, &r->aheadRequest, r->aheadBytes, dirs);
    r->aheadRequest.file = nullptr;
    r->aheadBytes = 0;
  } else if (r->ahead != nullptr) {
    vh_buffer_carry_partial_record(r, dirs);
  } else if (r->carry >= tail && r->end > 0) {
    // The unfinished record goes in front of the region's data; the read follows it.
    if (tail > 0) std::memmove(r->buffer - tail, r->buffer + r->begin, static_cast<size_t>(tail));
    r->begin = -tail;
    r->end = 0;
    readInto(r, dirs);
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
    // A record longer than what came: it moves to the start of the region's carry area and the
    // region reads on behind it until it is whole.
    const int64_t rest = r->end - r->begin;
    const int64_t from = -r->carry;
    if (r->begin != from) std::memmove(r->buffer + from, r->buffer + r->begin, static_cast<size_t>(rest));
    r->begin = from;
    r->end = from + rest;
    readInto(r, dirs);
    count = cutReader(r, run);
  }
  if (count == 0 && r->string == nullptr && r->end > r->begin) vhinterr("VHMRGSS", 4);
  r->set.tableStart = r->table;
  r->set.entryCount = count;
  if (ring != nullptr) {
    if (count > 0 && r->tableFull == 0 && r->string != nullptr) {
      vh_forecast_input(r->index, r->table[count - 1], ring);
    }
    startForecastReads(ring, readers);
  }
}

// Starts reading a string at its first piece.
void openReader(StringReader* r, SortString* s) {
  r->piece = s->firstPiece;
  r->piecesLeft = s->pieceCount - 1;
  r->pieceServed = 0;
  r->string = r->piece->state == kPieceOnSortwork ? r->piece->extents : nullptr;
  r->begin = 0;
  r->end = 0;
}

// The string's next block of records: the next part of a piece on sortwork, or the whole table of
// a piece in memory; at the end of a piece the next one is opened. An empty block ends the string.
void fillReader(StringReader* r, const SortRunState* run, SortworkDirectorySet* dirs,
                StringReader* readers) {
  for (;;) {
    if (r->piece->state == kPieceInMemory) {
      if (r->pieceServed == 0) {
        r->pieceServed = 1;
        r->set.tableStart = r->piece->area->tableStart;
        r->set.entryCount = r->piece->area->entryCount;
        if (r->set.entryCount > 0) return;
      }
    } else {
      fillPiece(r, run, dirs, readers);
      if (r->set.entryCount > 0) return;
    }
    if (r->piecesLeft <= 0) {
      r->set.entryCount = 0;
      return;
    }
    --r->piecesLeft;
    r->piece = r->piece->next;
    r->pieceServed = 0;
    r->string = r->piece->state == kPieceOnSortwork ? r->piece->extents : nullptr;
    r->begin = 0;
    r->end = 0;
    r->tableFull = 0;
  }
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
      vhperr_raise(kMergePassWriteFailed, 1024, 2, kInsertText, "output", 6, kInsertSystemError, &err, 4);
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
      vh_prefetch_stored(block->records, i, block->count, prefix);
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
  const int32_t lengthBytes = run->variable != 0 ? 2 : 0;
  for (int32_t i = 0; i < block->count; ++i) {
    vh_prefetch_stored(block->records, i, block->count, lengthBytes);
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

// Writes one in-memory piece's load to sortwork, where the piece then lies, and frees the load.
void writeLoad(SortRunState* run, StringPiece* piece, SortworkStringWriter* writer) {
  SortString* s = piece->owner;
  RecordStorageArea* area = piece->area;
  const int32_t prefix = vh_record_prefix(run);
  for (int32_t i = 0; i < area->entryCount; ++i) {
    vh_prefetch_stored(area->tableStart, i, area->entryCount, prefix);
    const unsigned char* data = area->tableStart[i];
    vh_writer_put(writer, data - prefix, vh_stored_span(run, data));
  }
  piece->extents = vh_writer_finish(writer);
  piece->state = kPieceOnSortwork;
  piece->area = nullptr;
  if (s != nullptr && s->inMemoryPieces > 0) --s->inMemoryPieces;
  vh_rsa_free(area);
}

struct PassBuffers {
  StringReader* readers;  // one per string of the pass; in-memory strings have none
  void* outputAllocation;
  int64_t outputSize;
  MergeOutputBlock* blocks[2];   // the pass's output blocks; the second for the parallel output
  int64_t planned;
  int64_t allocated;
  MergeAllocations allocations;  // every block above, freed together
  MergeBufferRing ring;          // the read regions of the strings read from sortwork
};

// Frees everything the pass's set-up allocated at once.
void freePassBuffers(PassBuffers* b, int32_t strings, SortworkDirectorySet* dirs) {
  for (int32_t i = 0; i < strings; ++i) {
    StringReader* r = &b->readers[i];
    settleReader(r, dirs);
    if (r->ahead != nullptr) vh_ring_return_set(&b->ring, r->ahead);
    if (r->node != nullptr) vh_ring_return_set(&b->ring, r->node);
    r->ahead = nullptr;
    r->node = nullptr;
  }
  vh_release_record_sets(&b->ring);
  vhfree_phase_areas(&b->allocations);
  for (int32_t i = 0; i < strings; ++i) {
    b->readers[i].table = nullptr;
    b->readers[i].ring = nullptr;
  }
  b->ring = MergeBufferRing{};
  b->outputAllocation = nullptr;
  b->blocks[0] = b->blocks[1] = nullptr;
}

// Allocates the output areas and the read buffers of a pass; false when any fell short: the
// output areas, or fewer read buffers than strings read from sortwork (a read buffer that came
// in a smaller size is no shortfall). blocks is 2 when the parallel-output merge may take it.
bool allocatePass(SortRunState* run, StringQueue* q, const MergePassPlan* plan, PassBuffers* b,
                  int32_t blocks) {
  const int32_t prefix = vh_record_prefix(run);
  const int32_t minimumSpan = std::max<int32_t>(prefix + (run->variable != 0 ? 0 : run->recordLength), 16);
  const int64_t bs = vh_block_size();
  MergeOutputAreas areas{};
  int64_t planned = 0;
  int64_t allocated = 0;
  const bool outputFull = vh_alloc_merge_output_areas(plan->outputBufferSize, blocks,
                                                      kOutputBlockRecords, &b->allocations, &areas,
                                                      &planned, &allocated) == 42;
  b->planned = planned;
  b->allocated = allocated;
  b->outputAllocation = areas.buffer;
  b->outputSize = areas.bufferSize;
  b->blocks[0] = areas.blocks[0];
  b->blocks[1] = areas.blocks[1];
  int32_t reading = 0;
  for (int32_t i = 0; i < plan->strings; ++i) {
    StringReader* r = &b->readers[i];
    *r = StringReader{};
    openReader(r, q->strings[i]);
    if (!inMemory(q->strings[i])) ++reading;
  }
  // Each read buffer in the plan's size, else half of it, else the least a reader works with;
  // beyond one per string read from sortwork, the plan's read-ahead buffers.
  const int64_t carry = up(prefix + run->recordLength + run->keyVariableLongest, bs);
  const int64_t least = std::max<int64_t>(carry + bs, 8192);
  const int64_t half = std::max(plan->readBufferSize / 2 / bs * bs, least);
  const int64_t sizes[3] = {plan->readBufferSize, half < plan->readBufferSize ? half : 0,
                            least < half ? least : 0};
  const int32_t wanted = reading > 0 ? reading + plan->readAhead : 0;
  const int32_t obtained = vh_alloc_merge_read_buffers(wanted, sizes, minimumSpan, &b->allocations,
                                                       &planned, &allocated);
  b->planned += planned;
  b->allocated += allocated;
  if (obtained < reading) return false;
  // The ring: a node per buffer, a forecast entry per string of the pass.
  auto* sets = static_cast<MergeRecordSetNode*>(vhgtmef(sizeof(MergeRecordSetNode) * (obtained > 0 ? obtained : 1)));
  vhmem_note_general(&b->allocations, sets);
  auto* nodes = static_cast<ForecastNode*>(vhgtmef(sizeof(ForecastNode) * plan->strings));
  vhmem_note_general(&b->allocations, nodes);
  for (int32_t k = 0; k < obtained; ++k) {
    const PhaseArea& area = b->allocations.areas[k];
    sets[k] = MergeRecordSetNode{};
    sets[k].data = static_cast<unsigned char*>(area.data) + carry;
    sets[k].room = (area.dataSize - carry) / bs * bs;
    sets[k].table = static_cast<KeyAddress*>(area.keyTable);
    sets[k].tableCapacity = static_cast<int32_t>(area.keySlots);
  }
  vh_ring_init(&b->ring, sets, obtained, nodes, plan->strings, run->context);
  for (int32_t i = 0; i < plan->strings; ++i) {
    if (inMemory(q->strings[i])) continue;
    StringReader* r = &b->readers[i];
    r->ring = &b->ring;
    r->index = i;
    r->carry = carry;
    adoptRegion(r, vh_ring_take_set(&b->ring, i));
  }
  return outputFull;
}

// ---- the parallel-output merge of a final pass ----

// Takes the finished step the driver waited for: it must be there (case 2) and be a merge step
// of the expected type (case 3); answers its data.
void* takeMergeStep(const char* traceId, int32_t type) {
  void* request = nullptr;
  int64_t kind = 0;
  if (vh_take_completion(&request, &kind) == 0) vhinterr(traceId, 2);
  auto* done = static_cast<StepContext*>(request);
  if (kind != kCompletionMergeStep || done->type != type) vhinterr(traceId, 3);
  void* item = nullptr;
  vhmrsack(done, &item);
  return item;
}

// Waits for the block's output steps in flight; raises the first write failure.
void settleOutputs(BlockWorkItem* item) {
  for (int32_t i = 0; i < item->outputCount; ++i) {
    OutputWorkItem* output = &item->outputs[i];
    if (output->step == nullptr) continue;
    vh_wait_step(output->step);
    if (takeMergeStep("VHPMRGSS", kStepFillOutput) != output) vhinterr("VHPMRGSS", 2);
    output->step = nullptr;
    --item->outputsLeft;
  }
  for (int32_t i = 0; i < item->outputCount; ++i) {
    if (item->outputs[i].err != 0) {
      int err = item->outputs[i].err;
      vhperr_raise(kMergePassWriteFailed, 1024, 2, kInsertText, "output", 6, kInsertSystemError, &err, 4);
    }
  }
}

// Cuts the pass's output buffer into one buffer per output and makes the two block items over
// the blocks; false when a share would not hold the longest record.
bool makeWorkItems(SortRunState* run, PassBuffers* buffers, MergeOutputBlock* blocks[2],
                   BlockWorkItem items[2]) {
  const int32_t outputs = run->outputCount;
  const int64_t bs = vh_block_size();
  const int64_t share = buffers->outputSize / outputs / bs * bs;
  if (share < std::max<int64_t>(run->recordLength, bs)) return false;
  auto* made = static_cast<OutputWorkItem*>(vhgtmef(sizeof(OutputWorkItem) * outputs));
  auto* base = static_cast<unsigned char*>(buffers->outputAllocation);
  for (int32_t i = 0; i < outputs; ++i) {
    made[i] = OutputWorkItem{};
    made[i].output = i;
    made[i].run = run;
    made[i].fd = run->outputFds[i];
    made[i].buffer = base + share * i;
    made[i].capacity = share;
  }
  for (int b = 0; b < 2; ++b) items[b] = BlockWorkItem{blocks[b], kMergeFirstStep, outputs, 0, 0, made};
  return true;
}

// The final pass with the parallel-output merge (vhpmrgss): the merge step fills one output block
// while the block before it is formatted and written, one step per output, on the CPU workers.
// Every output receives the blocks in merge order. Before a string is refilled every block that
// may point into its buffer has been written.
// The serial merge driver: one merge step at a time fills the output block, which is then
// handed to the outputs (or the pass's new string); a string is refilled after the block that may
// point into its buffer has been handed on. The step runs on the calling thread: handing each
// block's step to a CPU worker cost more in thread hand-overs than it saved.
template <class Refill>
void vhmrgss(SortRunState* run, MergeControl* control, MergeOutputBlock* block, bool finalPass,
             OutputWriter* output, SortworkStringWriter* writer, const Refill& refill) {
  MergeStepRequest request{control, kMergeFirstStep};
  control->output = block;
  for (;;) {
    // Once per output block (a few thousand records at most): a stop signal ends the final
    // merge as it ends any other part of the run.
    if (vhintr_poll() != 0) vhperr_raise(77, 1024, 0);  // an interrupt stops the run here
    vh_run_merge_step(kStepMerge, &request);
    takeMergeStep("VHMRGSS", kStepMerge);
    deliverBlock(run, block, finalPass, output, writer);
    if (request.state >= 0) {
      refill(request.state);
    } else if (request.state == kMergeDone) {
      break;
    }
  }
}

template <class Refill>
void vhpmrgss(SortRunState* run, MergeControl* control, BlockWorkItem items[2],
              const Refill& refill) {
  MergeStepRequest request{control, kMergeFirstStep};
  int current = 0;
  for (;;) {
    if (vhintr_poll() != 0) vhperr_raise(77, 1024, 0);  // an interrupt stops the run here
    BlockWorkItem* item = &items[current];
    MergeOutputBlock* block = item->block;
    control->output = block;
    vh_run_merge_step(kStepMerge, &request);
    takeMergeStep("VHPMRGSS", kStepMerge);
    item->state = request.state;
    // The other block's outputs are done before this block's start: each output stays in order.
    settleOutputs(&items[1 - current]);
    run->recordsOut += block->count;
    if (block->count > 0) {
      bool inline_ = false;
      item->outputsLeft = item->outputCount;
      for (int32_t i = 0; i < item->outputCount; ++i) {
        OutputWorkItem* output = &item->outputs[i];
        output->block = block;
        output->step = vh_start_merge_step(kStepFillOutput, output);
        if (output->step->onWorker == 0) inline_ = true;
      }
      // Steps that ran inline (no CPU worker could be had) are taken now, before the next merge
      // step posts its own completion.
      if (inline_) settleOutputs(item);
    }
    if (request.state >= 0) {
      settleOutputs(item);
      refill(request.state);
    } else if (request.state == kMergeDone) {
      item->lastBlock = 1;
      break;
    }
    current = 1 - current;
  }
  settleOutputs(&items[current]);
  OutputWorkItem* outputs = items[0].outputs;
  for (int32_t i = 0; i < items[0].outputCount; ++i) {
    if (outputs[i].used > 0) writeAll(outputs[i].fd, outputs[i].buffer, outputs[i].used);
    outputs[i].used = 0;
  }
  control->output = items[0].block;
}

}  // namespace

void vh_merge_step_fill_output(StepContext* context) {
  auto* part = static_cast<OutputWorkItem*>(context->stepData);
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
  const int64_t span = vh_record_prefix(run) + run->recordLength + run->keyVariableLongest;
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
  int32_t order = static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(room / minimum, 2), INT32_MAX));
  plan->outputBufferSize = output;
  plan->order = order;
  plan->strings = vh_merge_order(queued, order, &plan->passes);
  plan->finalPass = plan->strings >= queued ? 1 : 0;
  // The memory beyond one minimum buffer per string and the output buffer is shared out by the
  // distribution rule: read buffers and output buffers grow together.
  const int32_t readers = std::min(plan->strings, std::max(sortworkStrings, 1));
  const int32_t streams = plan->finalPass != 0 && run->sink == nullptr ? std::max(run->outputCount, 1) : 0;
  const auto longest = static_cast<int32_t>(span);
  int32_t ahead = 0;
  int64_t readSize = minimum;
  int64_t outputSize = output;
  vh_distribute_merge_memory(static_cast<double>(memory), readers * minimum * (1 + 8.0 / longest) + output,
                             readers, 0, readers, minimum, streams > 0 ? output / streams : output,
                             streams, 0, 0, longest, longest, longest, longest, 1, &ahead, &readSize,
                             &outputSize);
  if (streams > 0) outputSize *= streams;
  // Reads ahead (the forecast's buffers, beyond one per string) only pay when I/O workers read
  // while the merge goes on; they take no room a string's own buffer needs.
  if (sortworkStrings > 0 && vhppctl_io_workers_in_use() != 0 && vhppctl_io_workers() > 0) {
    plan->readAhead = static_cast<int32_t>(
        std::clamp<int64_t>(room / minimum - readers, 0, std::max(ahead, 0)));
  }
  // Each buffer also holds an 8-byte address per record in it: a buffer gets at most its
  // records' share of its part of the room.
  const int64_t expected = run->variable != 0 && run->expectedLength > 0
                               ? vh_record_prefix(run) + run->expectedLength
                               : span;
  const int64_t perReader = room / (readers + plan->readAhead) * expected / (expected + 8);
  plan->readBufferSize = std::clamp<int64_t>(readSize / bs * bs, minimum, std::max<int64_t>(minimum, perReader / bs * bs));
  plan->outputBufferSize = std::max(outputSize / bs * bs, output);
}

int32_t vh_merge_order(int32_t strings, int32_t order, int32_t* passes) {
  *passes = vh_merge_passes(strings, order);
  if (*passes >= 1000000) return std::min(strings, 2);
  if (*passes == 1) return strings;
  if (*passes > 2) return order;
  // Two passes: k strings merged first leave strings - k + 1 for the final pass.
  const int64_t n = strings;
  const int64_t q = order;
  int64_t d = (n + (n / q + n - 1) / q) % q;
  if (d == 0) d = q;
  if (d < q) ++d;
  return static_cast<int32_t>(d);
}

void vh_order_strings(SortString** strings, int32_t count) {
  // 0: no piece in memory, 1: some, 2: all.
  auto kind = [](const SortString* s) {
    int32_t held = 0;
    int32_t n = 0;
    for (const StringPiece* p = s->firstPiece; p != nullptr && n < s->pieceCount; p = p->next, ++n) {
      if (p->state == kPieceInMemory) ++held;
    }
    return held == 0 ? 0 : (held < n ? 1 : 2);
  };
  std::stable_sort(strings, strings + count,
                   [&](const SortString* a, const SortString* b) { return kind(a) < kind(b); });
}

void vhwrsas(SortRunState* run, int32_t count) {
  const int64_t bs = vh_block_size();
  const int64_t size = std::max(run->plan->outputPlan.recordBufferSize / bs * bs, up(vh_record_prefix(run) + run->recordLength + run->keyVariableLongest, bs));
  void* buffer = nullptr;
  int64_t got = 0;
  vh_allocate_buffer(size, size, 1, &buffer, &got);
  SortworkStringWriter writer{};
  writer.buffer = static_cast<unsigned char*>(buffer);
  writer.capacity = got / bs * bs;
  writer.directories = run->sortwork->directories;
  vh_writer_split(&writer, vh_record_prefix(run) + run->recordLength + run->keyVariableLongest);
  int32_t written = 0;
  for (SortString* s = run->firstString; s != nullptr && written < count; s = s->next) {
    bool wrote = false;
    forEachPiece(s, [&](StringPiece* p) {
      if (p->state != kPieceInMemory || p->area == nullptr) return;
      writeLoad(run, p, &writer);
      wrote = true;
    });
    if (wrote) ++written;
  }
  vh_free_buffer(&buffer);
}

namespace {

// Memory held by the loads of the run that still hold strings.
int64_t runInMemoryBytes(const SortRunState* run) {
  int64_t total = 0;
  for (SortString* s = run->firstString; s != nullptr; s = s->next) {
    forEachPiece(s, [&](StringPiece* p) {
      if (p->state == kPieceInMemory && p->area != nullptr) total += areaBytes(p->area);
    });
  }
  return total;
}

// Before a pass: unless the pass is final, a new string (one piece, on sortwork) for its output
// joins the queue's end; answers it (none for the final pass). The pass takes the queue's first
// plan->strings strings.
SortString* vh_select_pass_strings(const MergePassPlan* plan, StringQueue* q) {
  if (plan->finalPass != 0) return nullptr;
  auto* made = static_cast<SortString*>(vhgtmef(sizeof(SortString)));
  *made = SortString{};
  auto* piece = static_cast<StringPiece*>(vhgtmef(sizeof(StringPiece)));
  *piece = StringPiece{};
  piece->state = kPieceOnSortwork;
  piece->owner = made;
  made->pieceCount = 1;
  made->firstPiece = piece;
  pushString(q, made);
  return made;
}

// After a pass: its strings leave the queue's head; after the final pass the queue is empty.
void vh_drop_merged_strings(const MergePassPlan* plan, StringQueue* q) {
  if (plan->finalPass != 0) {
    q->count = 0;
    return;
  }
  const int32_t n = plan->strings;
  std::memmove(q->strings, q->strings + n, sizeof(SortString*) * (q->count - n));
  q->count -= n;
}

// Starts the first reads of the pass's strings on sortwork at once, so that the reads of a
// device queue at its I/O worker while the blocks that came are cut. Each first read fills the
// string's whole buffer: first blocks cut short would all run out at once, before the forecast
// could read ahead for most of them. At most 16 reads are in flight: beyond that the oldest
// string takes its read and cuts its first block.
void vhsortwork_prime_reads(const SortRunState* run, StringReader* readers, int32_t n,
                            SortworkDirectorySet* dirs) {
  if (dirs == nullptr || vhppctl_io_workers_in_use() == 0 || vhppctl_io_workers() < 1) return;
  constexpr int32_t kMostInFlight = 16;
  int32_t oldest = 0;
  int32_t inFlight = 0;
  for (int32_t i = 0; i < n; ++i) {
    StringReader* r = &readers[i];
    if (r->ring == nullptr || r->string == nullptr || r->piece->state != kPieceOnSortwork) continue;
    r->aheadBytes = 0;
    vhsw_read_chunk_start(r->buffer, r->capacity, r->string, &r->aheadBytes,
                          &r->aheadRequest);
    r->priming = 1;
    for (++inFlight; inFlight >= kMostInFlight; --inFlight) {
      while (readers[oldest].priming == 0) ++oldest;
      fillReader(&readers[oldest], run, dirs, readers);
      readers[oldest].prepared = 1;
    }
  }
}

// Prepares the n strings of a pass: each string's first block (the table of a piece in memory,
// the first part of a piece on sortwork) becomes its record set, and the merge tree is built
// over them.
void vh_prepare_merge_strings(SortRunState* run, StringReader* readers, int32_t n,
                              RecordStorageArea** sets, MergeControl* control,
                              MergeOutputBlock* block, SortworkDirectorySet* dirs) {
  vhsortwork_prime_reads(run, readers, n, dirs);
  for (int32_t i = 0; i < n; ++i) {
    if (readers[i].prepared == 0) fillReader(&readers[i], run, dirs, readers);
    sets[i] = &readers[i].set;
  }
  vh_init_merge_tree(control, sets, n, block);
}

// Runs one pass into its target: the file outputs (final pass) or the pass's new string. The
// parallel-output driver serves the final pass when it is allowed and every output got its own
// buffer; the serial driver every other pass.
void vh_merge_to_output(SortRunState* run, MergeControl* control, MergeOutputBlock* blocks[2],
                        PassBuffers* buffers, bool finalPass, OutputWriter* output,
                        SortworkStringWriter* writer, SortworkDirectorySet* dirs) {
  auto refill = [&](int32_t string) {
    fillReader(&buffers->readers[string], run, dirs, buffers->readers);
  };
  BlockWorkItem items[2];
  if (finalPass && blocks[1] != nullptr && vh_parallel_output_allowed(run, control) &&
      makeWorkItems(run, buffers, blocks, items)) {
    vhpmrgss(run, control, items, refill);
    void* p = items[0].outputs;
    vhfrmef(&p);
  } else {
    vhmrgss(run, control, blocks[0], finalPass, output, writer, refill);
  }
}

// Plans and allocates one pass at the given share of the merge memory: loads held in memory go
// to sortwork first when the plan asks; when any buffer fell short, everything is freed and the
// pass planned again with the share that could be had (at most kReplanAttempts times, then
// message 84); message 390 tells that the plan was made again.
void vhimrg(SortRunState* run, StringQueue* q, int32_t share, MergePassPlan* plan,
            PassBuffers* buffers, int32_t blocks) {
  SortworkDirectorySet* dirs = run->sortwork != nullptr ? run->sortwork->directories : nullptr;
  int32_t percentage = share;
  int attempt = 1;
  for (;;) {
    vhsmpln(run, q->count, sortworkCount(q), runInMemoryBytes(run), percentage, plan);
    // Records left in their files' mappings carry no sequence numbers for sortwork.
    if (run->mappedCount > 0 && (plan->finalPass == 0 || plan->writeInMemory != 0)) {
      vhinterr("VHIMRG", 2);
    }
    if (plan->writeInMemory != 0) {
      vhwrsas(run, q->count);
      // The written strings now count among the sortwork strings, in their place at the end.
      continue;
    }
    if (allocatePass(run, q, plan, buffers, blocks)) break;
    int64_t planned = buffers->planned;
    int64_t allocated = buffers->allocated;
    // The attempt that fell short: its number, the share of memory it had and its strings.
    vhtrace_plan_merge_retry(attempt, percentage, plan->strings);
    freePassBuffers(buffers, plan->strings, dirs);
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
}

// The final pass's target as the merge by key ranges delivers to it.
struct FinalTarget {
  SortRunState* run;
  OutputWriter* output;
};

void deliverFinal(void* context, const MergeOutputBlock* block) {
  auto* target = static_cast<FinalTarget*>(context);
  deliverBlock(target->run, block, true, target->output, nullptr);
}

// A final pass over strings held wholly in memory, merged by key ranges on the CPU workers while
// this thread writes the outputs (vhmrgrng.h). False when the pass does not qualify (too few
// records to cut, a string partly on sortwork, a loop that needs the serial merge, a pipeline
// role, whose parent reads the batches by their number) or the tables could not be had: the
// caller merges serially. With follows, the strings' pieces follow one another in key order
// (one string of pieces that share no key): each range's records are then taken piece after
// piece, without comparisons.
// Records phase 1 wrote at their places ahead of the final pass (vhplcahead.h), held by the road
// that may take them: cut back when it does not (also when the run unwinds).
struct HeldAhead {
  PlacedAhead* ahead;
  explicit HeldAhead(SortRunState* run) : ahead(vh_take_placed_ahead(run)) {}
  HeldAhead(const HeldAhead&) = delete;
  HeldAhead& operator=(const HeldAhead&) = delete;
  void cancel() {
    vh_cut_back_placed_ahead(ahead);
    release();
  }
  void release() {
    vh_free_placed_ahead(ahead);
    ahead = nullptr;
  }
  ~HeldAhead() { cancel(); }
};

// The records written ahead that the fixed records' road over loads may skip: all of them when
// they went to the same places of the same targets, a record's bytes as the road writes them,
// from the same loads in the same order; else none.
int64_t aheadTaken(const PlacedAhead* ahead, const RangeMergeLoad* loads, int32_t pieces,
                   const int* fds, const int64_t* places, int32_t count, int32_t length) {
  if (ahead == nullptr || ahead->count != count || ahead->length != length) return 0;
  for (int32_t t = 0; t < count; ++t) {
    if (ahead->fds[t] != fds[t] || ahead->places[t] != places[t]) return 0;
  }
  int32_t i = 0;
  for (int32_t j = 0; j < ahead->loads; ++j) {
    if (ahead->records[j] == 0) continue;
    while (i < pieces && loads[i].count == 0) ++i;
    if (i == pieces || loads[i].records != ahead->tables[j] ||
        loads[i].count != ahead->records[j]) {
      return 0;
    }
    ++i;
  }
  while (i < pieces && loads[i].count == 0) ++i;
  return i == pieces && ahead->failed.load() < 0 ? ahead->written.load() : 0;
}

// The most lines a range of dealt lines holds: a leading value with more is not placed.
constexpr int64_t kMostPlacedLineRange = 4 * int64_t{kRangeRecords};

// Text lines dealt into loads that follow one another in key order (vh_deal_mapped_lines),
// merged by key ranges cut at the edges of their leading values, whose lines and bytes the deal
// counted: each range knows its place in the target before it is merged, and its step writes its
// lines there itself, as fixed records' steps do. The lines phase 1 wrote ahead (held) are
// skipped, whole leading values from the first on, and the rest goes behind them (when they
// cannot be, the targets are cut back to their places first). False, nothing written by it,
// when the target cannot take the lines so, a value has too many lines for a range, or the
// memory cannot be had: the caller goes its usual way. A failed write ends the run: with the read error of an input cut short
// meanwhile, else with the target's.
bool placeDealtLines(SortRunState* run, const MergeControl* control, const RangeMergeLoad* loads,
                     int32_t pieces, int64_t gather, FinalTarget* target, HeldAhead* held) {
  const DealtLineValues* dealt = run->dealtLines;
  if (dealt == nullptr || run->keyArea != nullptr || run->tag != nullptr) return false;
  int fds[kMostPlacedTargets];
  int64_t places[kMostPlacedTargets];
  const int32_t placeable = vh_placed_targets(run, fds, places, kMostPlacedTargets);
  if (placeable == 0) return false;
  // What was written ahead: its lines, bytes and leading values.
  int64_t skipLines = 0;
  int64_t skipBytes = 0;
  int32_t skipValues = 0;
  if (aheadTaken(held->ahead, loads, pieces, fds, places, placeable, 0) > 0) {
    vh_placed_ahead_lines_written(held->ahead, &skipLines, &skipBytes, &skipValues);
  } else {
    // Nothing of it can be skipped: the targets start from their places again.
    held->cancel();
  }
  auto* rest = static_cast<RangeMergeLoad*>(vhgtmef_try(sizeof(RangeMergeLoad) * pieces));
  if (rest == nullptr) return false;
  int64_t records = 0;
  for (int32_t i = 0; i < pieces; ++i) {
    rest[i] = loads[i];
    records += loads[i].count;
  }
  for (int64_t left = skipLines, i = 0; left > 0 && i < pieces; ++i) {
    const int64_t taken = std::min<int64_t>(left, rest[i].count);
    rest[i].records += taken;
    rest[i].count -= static_cast<int32_t>(taken);
    left -= taken;
  }
  int64_t behind[kMostPlacedTargets];
  for (int32_t t = 0; t < placeable; ++t) behind[t] = places[t] + skipBytes;
  // A range closes once it holds kRangeRecords lines: never more ranges than this.
  const auto rows = static_cast<int32_t>(
      std::min<int64_t>(records / kRangeRecords + 2, INT32_MAX / 2 / std::max(pieces, 1)));
  auto* bounds = static_cast<int32_t*>(
      vhgtmef_try(static_cast<int64_t>(sizeof(int32_t)) * (rows + 1) * pieces));
  auto* before =
      static_cast<int64_t*>(vhgtmef_try(static_cast<int64_t>(sizeof(int64_t)) * (rows + 1)));
  const bool all = skipLines == records;
  const int32_t ranges =
      !all && bounds != nullptr && before != nullptr
          ? vh_cut_group_ranges(rest, pieces, dealt->lines + skipValues, dealt->bytes + skipValues,
                                kDealtLineValues - skipValues, kMostPlacedLineRange, rows, bounds,
                                before)
          : 0;
  const RangeMergeCuts cuts{bounds, before, ranges, run->mappedLongest};
  RangeMergeTargets targets{fds, behind, placeable, 0, 0, -1, 0, &cuts, skipLines > 0};
  bool merged = false;
  if (all) {
    // Every line was written ahead.
    merged = true;
    vh_settle_places(fds, places, placeable, skipBytes, false, &targets.failed, &targets.error);
  } else if (ranges > 0) {
    merged = vh_merge_by_key_ranges(control, rest, pieces, kOutputBlockRecords, gather,
                                    deliverFinal, target, &targets);
  }
  const int64_t bytes = ranges > 0 ? before[ranges] : 0;
  for (void* p : {static_cast<void*>(bounds), static_cast<void*>(before),
                  static_cast<void*>(rest)}) {
    if (p != nullptr) vhfrmef(&p);
  }
  if (!merged) return false;
  if (targets.failed >= 0) {
    // The lines written ahead go too: nothing of the lines stays behind the places.
    held->cancel();
    vh_end_mapped_inputs(run, true);
    vh_placed_failed(run, targets.failed, targets.error);
  }
  held->release();
  vh_placed_lines_written(run, targets.written + skipLines, skipBytes + bytes);
  return true;
}

// The loads of the n strings' pieces, in the strings' order: each piece's record table.
void takeLoads(SortString** strings, int32_t n, RangeMergeLoad* loads) {
  int32_t at = 0;
  for (int32_t i = 0; i < n; ++i) {
    forEachPiece(strings[i], [&](const StringPiece* piece) {
      const RecordStorageArea* area = piece->area;
      loads[at++] = area != nullptr ? RangeMergeLoad{area->tableStart, area->entryCount}
                                    : RangeMergeLoad{nullptr, 0};
    });
  }
}

bool mergeByKeyRanges(SortRunState* run, const MergeControl* control, SortString** strings,
                      int32_t n, OutputWriter* output, bool follows) {
  HeldAhead held(run);
  if (!vh_range_merge_allowed(control) || vh_get_mpp_type() != 0) return false;
  int32_t pieces = 0;
  int64_t records = 0;
  for (int32_t i = 0; i < n; ++i) {
    if (!inMemory(strings[i])) return false;
    forEachPiece(strings[i], [&](const StringPiece* piece) {
      ++pieces;
      records += piece->area != nullptr ? piece->area->entryCount : 0;
    });
  }
  if (records < 2 * kRangeRecords) return false;
  auto* loads = static_cast<RangeMergeLoad*>(vhgtmef_try(sizeof(RangeMergeLoad) * pieces));
  if (loads == nullptr) return false;
  takeLoads(strings, n, loads);
  FinalTarget target{run, output};
  // The copies the workers make for the outputs take at most an eighth of the run's memory.
  const int64_t gather = std::clamp<int64_t>(run->plan->memory / 8, kMiB, 256 * kMiB);
  MergeControl ranged = *control;
  ranged.concatenate = follows ? 1 : 0;
  if (follows && run->mappedLines != 0 &&
      placeDealtLines(run, &ranged, loads, pieces, gather, &target, &held)) {
    void* p = loads;
    vhfrmef(&p);
    return true;
  }
  // Fixed records that reach plain files as they stand go from the workers' copies straight
  // into the files, without a copy into the outputs' buffers.
  int fds[kMostPlacedTargets];
  int64_t places[kMostPlacedTargets];
  const int32_t placeable = run->variable == 0 && run->mappedLines == 0 &&
                                    run->keyArea == nullptr && run->tag == nullptr
                                ? vh_placed_targets(run, fds, places, kMostPlacedTargets)
                                : 0;
  // What phase 1 wrote ahead is skipped: the rest goes behind it.
  const int32_t length = ranged.fixedLength;
  const int64_t skip = follows && placeable > 0
                           ? aheadTaken(held.ahead, loads, pieces, fds, places, placeable, length)
                           : 0;
  if (skip == 0) held.cancel();
  int64_t behind[kMostPlacedTargets];
  for (int32_t t = 0; t < placeable; ++t) behind[t] = places[t] + skip * length;
  for (int64_t left = skip, i = 0; left > 0 && i < pieces; ++i) {
    const int64_t taken = std::min<int64_t>(left, loads[i].count);
    loads[i].records += taken;
    loads[i].count -= static_cast<int32_t>(taken);
    left -= taken;
  }
  RangeMergeTargets targets{fds, behind, placeable, 0, 0, -1, 0, nullptr, skip > 0};
  bool merged = true;
  if (skip < records) {
    merged = vh_merge_by_key_ranges(&ranged, loads, pieces, kOutputBlockRecords, gather,
                                    deliverFinal, &target, placeable > 0 ? &targets : nullptr);
  } else {
    // Every record was written ahead.
    targets.placed = 1;
    vh_settle_places(fds, places, placeable, skip * length, false, &targets.failed,
                     &targets.error);
  }
  if (!merged && skip > 0) {
    // The rest cannot go behind it: the records written ahead are cut back and every record
    // goes the usual way.
    held.cancel();
    takeLoads(strings, n, loads);
    targets = RangeMergeTargets{fds, places, placeable, 0, 0, -1, 0};
    merged = vh_merge_by_key_ranges(&ranged, loads, pieces, kOutputBlockRecords, gather,
                                    deliverFinal, &target, placeable > 0 ? &targets : nullptr);
  }
  void* p = loads;
  vhfrmef(&p);
  if (merged && targets.placed != 0) {
    if (targets.failed >= 0) {
      // The records written ahead go too: nothing of the records stays behind the places.
      held.cancel();
      vh_placed_failed(run, targets.failed, targets.error);
    }
    held.release();
    vh_placed_written(run, targets.written + skip);
  }
  return merged;
}

// A group of strings on sortwork (and loads still in memory) that fit one final pass, merged by
// key ranges on the CPU workers straight into the outputs (vhmrgswr.h) within the pass's share
// of the memory; the strings' loads and extents are given back after it. False when the pass
// does not qualify: the caller merges pass by pass.
bool mergeSortworkByKeyRanges(SortRunState* run, const MergeControl* control, StringQueue* q,
                              int32_t share) {
  // Loads of other groups still in memory keep their room.
  const int64_t inMemory = runInMemoryBytes(run);
  MergePassPlan plan{};
  vhsmpln(run, q->count, sortworkCount(q), inMemory, share, &plan);
  if (plan.finalPass == 0 || plan.writeInMemory != 0) return false;
  const int64_t memory = run->plan->memory * share / 100 - inMemory;
  if (!vh_merge_sortwork_by_key_ranges(run, control, q->strings, q->count, memory)) return false;
  vhtrace_plan_merge(&plan, run->plan, run->sortwork);
  ++run->mergePasses;
  if (q->count > run->largestOrder) run->largestOrder = q->count;
  SortworkDirectorySet* dirs = run->sortwork != nullptr ? run->sortwork->directories : nullptr;
  for (int32_t i = 0; i < q->count; ++i) {
    forEachPiece(q->strings[i], [&](StringPiece* piece) {
      if (piece->state == kPieceInMemory && piece->area != nullptr) {
        vh_rsa_free(piece->area);
        piece->area = nullptr;
        piece->state = 0;  // merged: the piece holds nothing any more
      }
      if (piece->extents != nullptr) vhsw_discard_string(dirs, &piece->extents);
    });
  }
  vh_drop_merged_strings(&plan, q);
  return true;
}

// Merges a group of strings pass by pass; its final pass writes the outputs. With follows, the
// group is one string whose pieces follow one another in key order.
void mergeGroup(SortRunState* run, SortString** strings, int32_t count, bool follows) {
  StringQueue q{};
  // Strings wholly on sortwork first, then those in memory.
  vh_order_strings(strings, count);
  for (int32_t i = 0; i < count; ++i) pushString(&q, strings[i]);
  if (q.count == 0) return;
  MergeControl* control = vh_merge_control_setup(run, q.count);
  // Keys that lie wholly inside every record of the group compare as the loads' sorts compared
  // them: as fixed bytes, in the merge loops of their class.
  int32_t shortest = kRsaNoShortestRecord;
  for (int32_t i = 0; i < q.count; ++i) {
    forEachPiece(q.strings[i], [&](const StringPiece* piece) {
      if (piece->records > 0) shortest = std::min(shortest, piece->shortestRecord);
    });
  }
  if (shortest >= 0) vh_merge_fit_keys(control, shortest);
  // Records written ahead are taken only by the final pass over one string of loads that follow
  // one another in memory (mergeByKeyRanges); every other road starts from the targets' places.
  if (!(count == 1 && follows && inMemory(strings[0]))) vh_cancel_placed_ahead(run);
  SortworkDirectorySet* dirs = run->sortwork != nullptr ? run->sortwork->directories : nullptr;
  // No pass merges more strings than the queue holds at the start.
  auto* readers = static_cast<StringReader*>(vhgtmef(sizeof(StringReader) * q.count));
  auto** sets = static_cast<RecordStorageArea**>(vhgtmef(sizeof(RecordStorageArea*) * q.count));
  // The parallel-output merge fills one output block while the outputs take the other.
  const bool workers = vhppctl_steps_to_workers() != 0 && vhppctl_cpu_workers() > 1;
  // A process under memory pressure gives its merge a smaller share: the part of its memory that
  // is not resident, at most half.
  int32_t share = 100;
  if (vhinvocation_count() <= 1) {
    double ratio = 0;
    vh_note_merge_memory(run->plan);
    vh_memory_pressure_check(run->plan, &ratio, static_cast<double>(run->plan->memory));
    share = ratio < 0.5 ? static_cast<int32_t>(100 - ratio * 100) : 50;
  }
  if (run->placedAhead == nullptr && mergeSortworkByKeyRanges(run, control, &q, share)) return;
  for (;;) {
    MergePassPlan plan{};
    PassBuffers buffers{};
    buffers.readers = readers;
    vhimrg(run, &q, share, &plan, &buffers, workers ? 2 : 1);
    ReadsInFlight inFlight{readers, plan.strings};
    vhtrace_plan_merge(&plan, run->plan, run->sortwork);
    const bool finalPass = plan.finalPass != 0;
    const int32_t n = plan.strings;
    OutputWriter output{run, static_cast<unsigned char*>(buffers.outputAllocation),
                        buffers.outputSize, 0};
    const int64_t bs = vh_block_size();
    SortworkStringWriter writer{};
    writer.buffer = static_cast<unsigned char*>(buffers.outputAllocation);
    writer.capacity = buffers.outputSize / bs * bs;
    writer.directories = dirs;
    if (!finalPass) vh_writer_split(&writer, vh_record_prefix(run) + run->recordLength + run->keyVariableLongest);
    SortString* made = vh_select_pass_strings(&plan, &q);
    // Compressed sortwork reads with a pool buffer and decompressor per string, and a second
    // buffer for the block a string's next bytes start in.
    vhsw_begin_read_pass(dirs, 2 * n);
    if (!finalPass) vh_cancel_placed_ahead(run);
    if (!finalPass || !mergeByKeyRanges(run, control, q.strings, n, &output, follows && n == 1)) {
      vh_prepare_merge_strings(run, buffers.readers, n, sets, control, buffers.blocks[0], dirs);
      MergeOutputBlock* blocks[2] = {buffers.blocks[0], buffers.blocks[1]};
      vh_merge_to_output(run, control, blocks, &buffers, finalPass, &output, &writer, dirs);
    }
    ++run->mergePasses;
    if (n > run->largestOrder) run->largestOrder = n;
    if (finalPass) {
      flushOutput(&output);
    } else {
      made->firstPiece->extents = vh_writer_finish(&writer);
    }
    freePassBuffers(&buffers, n, dirs);
    vhsw_end_read_pass(dirs);
    for (int32_t i = 0; i < n; ++i) {
      forEachPiece(q.strings[i], [&](StringPiece* piece) {
        if (piece->state == kPieceInMemory && piece->area != nullptr) {
          vh_rsa_free(piece->area);
          piece->area = nullptr;
          piece->state = 0;  // merged: the piece holds nothing any more
        }
      });
      // A string read to its end has given its extents back already.
      if (buffers.readers[i].string != nullptr) vhsw_discard_string(dirs, &buffers.readers[i].string);
    }
    vh_drop_merged_strings(&plan, &q);
    if (finalPass) break;
  }
}

// Copies a string whose pieces follow one another in key order to the outputs, piece by piece.
void copyString(SortRunState* run, SortString* string) {
  SortworkDirectorySet* dirs = run->sortwork != nullptr ? run->sortwork->directories : nullptr;
  const int64_t bs = vh_block_size();
  const int64_t span = vh_record_prefix(run) + run->recordLength + run->keyVariableLongest;
  const int64_t size = std::max(up(std::clamp<int64_t>(run->plan->memory / 16, 8192, 4 * kMiB), bs),
                                up(span, bs) + bs);
  void* outputBuffer = nullptr;
  int64_t got = 0;
  vh_allocate_buffer(size, size, 1, &outputBuffer, &got);
  OutputWriter output{run, static_cast<unsigned char*>(outputBuffer), got, 0};
  MergeOutputBlock block{nullptr, 0, 0, nullptr};
  forEachPiece(string, [&](StringPiece* piece) {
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
      return;
    }
    // The piece's regions: with I/O workers two, one read ahead while the other's records go
    // to the outputs; each a carry area in front of size bytes of data.
    const int64_t carry = up(span, bs);
    const int32_t regions = vhppctl_io_workers_in_use() != 0 && vhppctl_io_workers() > 0 ? 2 : 1;
    const int32_t minimumSpan =
        std::max<int32_t>(vh_record_prefix(run) + (run->variable != 0 ? 0 : run->recordLength), 16);
    MergeRecordSetNode sets[2]{};
    void* allocations[2] = {nullptr, nullptr};
    for (int32_t k = 0; k < regions; ++k) {
      vh_allocate_buffer(size + carry, size + carry, 1, &allocations[k], &got);
      sets[k].data = static_cast<unsigned char*>(allocations[k]) + carry;
      sets[k].room = (got - carry) / bs * bs;
      sets[k].tableCapacity = static_cast<int32_t>(got / minimumSpan + 1);
      sets[k].table = static_cast<KeyAddress*>(vhgtmef(sizeof(KeyAddress) * sets[k].tableCapacity));
    }
    ForecastNode node{};
    MergeBufferRing ring{};
    vh_ring_init(&ring, sets, regions, &node, 1, run->context);
    StringReader r{};
    r.piece = piece;
    r.string = piece->extents;
    r.ring = &ring;
    r.carry = carry;
    adoptRegion(&r, vh_ring_take_set(&ring, 0));
    ReadsInFlight inFlight{&r, 1};
    for (;;) {
      if (vhintr_poll() != 0) vhperr_raise(77, 1024, 0);  // an interrupt stops the run here
      fillPiece(&r, run, dirs, &r);
      if (r.set.entryCount == 0) break;
      block.records = r.set.tableStart;
      block.count = r.set.entryCount;
      deliverBlock(run, &block, true, &output, nullptr);
    }
    settleReader(&r, dirs);
    for (int32_t k = 0; k < regions; ++k) {
      vh_free_buffer(&allocations[k]);
      void* t = sets[k].table;
      vhfrmef(&t);
    }
  });
  flushOutput(&output);
  vh_free_buffer(&outputBuffer);
  ++run->mergePasses;
}

// Appends a group at the end of the chain.
StringGroup* appendGroup(StringGroup** first, StringGroup** last, int32_t count, int32_t merge) {
  auto* g = static_cast<StringGroup*>(vhgtmef(sizeof(StringGroup)));
  *g = StringGroup{count, static_cast<SortString**>(vhgtmef(sizeof(SortString*) * (count > 0 ? count : 1))),
                   merge, nullptr};
  if (*last != nullptr) {
    (*last)->next = g;
  } else {
    *first = g;
  }
  *last = g;
  return g;
}

// Appends string b's pieces behind string a's last piece; b is empty afterwards.
void appendPieces(SortString* a, SortString* b) {
  StringPiece* tail = a->firstPiece;
  for (int32_t n = 1; n < a->pieceCount; ++n) tail = tail->next;
  StringPiece* p = b->firstPiece;
  tail->next = p;
  for (int32_t n = 0; n < b->pieceCount; ++n, p = p->next) p->owner = a;
  a->pieceCount += b->pieceCount;
  a->inMemoryPieces += b->inMemoryPieces;
  a->highKey = b->highKey;
  b->pieceCount = 0;
  b->inMemoryPieces = 0;
  b->firstPiece = nullptr;
}

}  // namespace

SortString* vh_concatenate_strings(const BoundEvent* events, int32_t count, SortString** strings) {
  SortString* first = strings[events[0].string];
  for (int32_t i = 1; i < count; ++i) appendPieces(first, strings[events[2 * i].string]);
  return first;
}

int32_t vh_chain_group_strings(BoundEvent* events, int32_t count, SortString** strings,
                               SortString** chain, int32_t* concatenations) {
  *concatenations = 0;
  int32_t linked = 0;
  chain[linked++] = strings[events[0].string];
  int32_t placed = 1;
  for (int32_t j = 1; j < count && placed < count / 2; ++j) {
    BoundEvent* e = &events[j];
    if (e->mark == 0) continue;  // a start taken over by a concatenation
    if (e->mark < 0) {
      chain[linked++] = strings[e->string];
      ++placed;
      continue;
    }
    // An end: the next start after it continues the ended string.
    for (int32_t k = j + 1; k < count; ++k) {
      if (events[k].mark >= 0) continue;
      appendPieces(strings[e->string], strings[events[k].string]);
      events[k].mark = 0;
      // The string that ends later now ends where the continued one does.
      for (int32_t m = k + 1; m < count; ++m) {
        if (events[m].mark > 0 && events[m].string == events[k].string) {
          events[m].string = e->string;
          break;
        }
      }
      ++*concatenations;
      ++placed;
      break;
    }
  }
  return linked;
}

void vh_group_strings_by_key_range(SortRunState* run, int summary, int summaryWithoutFields,
                                   StringGroup** first, int32_t* largest) {
  *first = nullptr;
  StringGroup* last = nullptr;
  const int32_t n = run->stringCount;
  bool keys = run->keyRange != 0 && n >= 2;
  for (SortString* s = run->firstString; s != nullptr && keys; s = s->next) {
    if (s->lowKey == nullptr || s->highKey == nullptr) keys = false;
  }
  auto* strings = keys ? static_cast<SortString**>(vhgtmef_try(sizeof(SortString*) * n)) : nullptr;
  auto* events = strings != nullptr
                     ? static_cast<BoundEvent*>(vhgtmef_try(sizeof(BoundEvent) * 2 * n))
                     : nullptr;
  if (events == nullptr) {
    // One group of every string.
    if (strings != nullptr) {
      void* p = strings;
      vhfrmef(&p);
    }
    StringGroup* g = appendGroup(first, &last, n, 1);
    int32_t k = 0;
    for (SortString* s = run->firstString; s != nullptr && k < n; s = s->next) g->strings[k++] = s;
    g->count = k;
    *largest = k;
    return;
  }
  int32_t i = 0;
  for (SortString* s = run->firstString; s != nullptr; s = s->next, ++i) {
    strings[i] = s;
    events[2 * i] = {s->lowKey, i, -2};
    events[2 * i + 1] = {s->highKey, i, 2};
  }
  // Lines left in their mappings have no length before them: their bounds compare by parts typed
  // for the shortest line, as the loads' sorts typed them, so that no part reads a length there.
  KeyCompareContext fitted = *run->context;
  KeyDescList fittedKeys{};
  KeyPart* fittedParts = nullptr;
  if (run->mappedLines != 0 && run->context->keys->partCount > 0) {
    fittedKeys = *run->context->keys;
    fittedParts = static_cast<KeyPart*>(vhgtmef(sizeof(KeyPart) * fittedKeys.partCount));
    std::memcpy(fittedParts, fittedKeys.parts, sizeof(KeyPart) * fittedKeys.partCount);
    fittedKeys.parts = fittedParts;
    fitted.keys = &fittedKeys;
    vh_key_parts_fit_records(run->mappedShortest, &fitted);
  }
  vh_sort_bound_events(events, 2 * n, summary != 0 || summaryWithoutFields != 0 ? 1 : 0,
                       &fitted);
  if (fittedParts != nullptr) vhfrmef(reinterpret_cast<void**>(&fittedParts));
  *largest = 0;
  int32_t singles = 0;       // strings that overlap nothing, waiting to be concatenated
  int32_t singlesFrom = 0;   // their first event
  auto flushSingles = [&] {
    if (singles == 0) return;
    appendGroup(first, &last, 1, 0)->strings[0] =
        vh_concatenate_strings(events + singlesFrom, singles, strings);
    *largest = std::max(*largest, 1);
    singles = 0;
  };
  int32_t sum = 0;
  int32_t start = 0;
  for (int32_t j = 0; j + 1 < 2 * n; j += 2) {
    sum += events[j].mark + events[j + 1].mark;
    if (sum != 0) continue;
    if (j == start) {
      if (singles == 0) singlesFrom = j;
      ++singles;
    } else {
      flushSingles();
      int32_t concatenations = 0;
      const int32_t count = j + 2 - start;
      StringGroup* g = appendGroup(first, &last, count / 2, 1);
      g->count = vh_chain_group_strings(events + start, count, strings, g->strings, &concatenations);
      *largest = std::max(*largest, g->count);
    }
    start = j + 2;
  }
  flushSingles();
  void* p = events;
  vhfrmef(&p);
  p = strings;
  vhfrmef(&p);
}

namespace {

// Whether the merge of a group of one string would place its records as its pieces hold them,
// one after another: its loop removes no duplicates, calls no tie-break routine and checks no
// sequence, and no CPU workers would cut the string into key ranges to copy it in parallel.
bool mergesAsCopied(const SortRunState* run) {
  const RunModes* modes = run->modes;
  if (modes != nullptr && (modes->mergeSwitch != 0 || modes->summaryWithoutFields != 0 ||
                           modes->callerRoutine != nullptr)) {
    return false;
  }
  return vhppctl_steps_to_workers() == 0 || vhppctl_cpu_workers() < 2;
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

void vhksmrg(SortRunState* run, StringGroup* group) {
  SortString** strings = group->strings;
  const int32_t n = group->count;
  if (n == 0) return;
  // A string whose pieces follow one another is copied; a group that may hold equal keys of
  // several strings goes through the merge, whose loop sees every record of a key in turn. A
  // string alone is copied as well where the merge would only copy it. Where CPU workers would
  // cut it into key ranges, a string wholly in memory goes through the merge even when its
  // pieces follow one another: the workers copy the ranges' records out in parallel, and the
  // merge of each range meets one piece, or two where a range crosses from one to the next.
  if (n == 1 && (mergesAsCopied(run) || (group->merge == 0 && !inMemory(strings[0])))) {
    vh_cancel_placed_ahead(run);
    copyString(run, strings[0]);
  } else {
    mergeGroup(run, strings, n, n == 1 && group->merge == 0);
  }
}

void vh_merge_sorted_strings(SortRunState* run) {
  vhctx()->keyCompareContext = run->context;
  // Equal keys must meet in one merge when records of a key are joined or chosen between.
  RunModes* modes = run->modes;
  const int touch = modes != nullptr && (modes->summarySwitch != 0 || modes->callerRoutine != nullptr ||
                                         modes->mergeSwitch != 0)
                        ? 1
                        : 0;
  const int withoutFields = modes != nullptr && modes->summaryWithoutFields != 0 ? 1 : 0;
  StringGroup* group = nullptr;
  int32_t largest = 0;
  if (run->stringCount > 0) vh_group_strings_by_key_range(run, touch, withoutFields, &group, &largest);
  // Records written ahead of the final pass belong to one group holding every record.
  if (group == nullptr || group->next != nullptr) vh_cancel_placed_ahead(run);
  while (group != nullptr) {
    StringGroup* next = group->next;
    vhksmrg(run, group);
    void* p = group->strings;
    vhfrmef(&p);
    p = group;
    vhfrmef(&p);
    group = next;
  }
  vhmem_update_peak_rss();
}
