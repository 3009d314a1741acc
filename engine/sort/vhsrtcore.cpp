// The sort core's run state, its strings and the sortwork string writer; see vhsrtcore.h.
#include "engine/sort/vhsrtcore.h"

#include "engine/sort/vhs1ctl.h"

#include "engine/api/InvocationContext.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/sort/vhinmsrt.h"
#include "engine/sort/vhsrcin.h"
#include "engine/sort/vhswdir.h"
#include "engine/sort/vhswio.h"
#include "engine/records/vhblksz.h"
#include "engine/sort/vhpp1ctl.h"
#include "engine/sort/vhpp1map.h"
#include "engine/tasks/vhppctl.h"
#include "engine/records/vhrecproc.h"
#include "engine/tasks/vhrpini.h"
#include "engine/sort/vhtagsrt.h"
#include "engine/sort/vhworker.h"

// The caller's parts are copied, so the key list does not depend on the array passed in. The
// hidden part goes last and decides only between records whose visible parts are equal.
KeyCompareContext* vh_sort_core_context(const KeyPart* parts, int16_t partCount, int variable,
                                        int32_t fixedLength, uint8_t padByte) {
  auto* context = static_cast<KeyCompareContext*>(vhgtmef(sizeof(KeyCompareContext)));
  *context = KeyCompareContext{};
  auto* keys = static_cast<KeyDescList*>(vhgtmef(sizeof(KeyDescList)));
  *keys = KeyDescList{};
  auto* all = static_cast<KeyPart*>(vhgtmef(sizeof(KeyPart) * (partCount + 1)));
  int32_t nullable = 0;
  for (int16_t i = 0; i < partCount; ++i) {
    all[i] = parts[i];
    if (parts[i].nullIndicatorKind != 0) ++nullable;
  }
  KeyPart& hidden = all[partCount];
  hidden = KeyPart{};
  hidden.kind = kKeyBytes;
  // Offsets count from the data address, so the sequence number in front of it lies at a negative
  // one: -8 for fixed records, -10 for variable ones, whose 2-byte length stands between (records
  // without a key area).
  hidden.offset = -(kSequenceBytes + (variable != 0 ? 2 : 0));
  hidden.length = kSequenceBytes;
  keys->padByte = padByte;
  keys->partCount = static_cast<int16_t>(partCount + 1);
  keys->hiddenPartCount = 1;
  keys->nullablePartCount = nullable;
  keys->parts = all;
  context->keys = keys;
  context->lengthPrefixDistance = variable != 0 ? 2 : 0;
  context->lengthAdjustment = 0;
  // Variable records get 0 here, since their length is found lengthPrefixDistance bytes before the
  // data.
  context->fixedLength = variable != 0 ? 0 : fixedLength;
  context->distributionPlanned = 1;
  return context;
}

void vh_discard_unkeyed_records(const SortRunState* run, InputCounters* counters,
                                const int32_t* lengths, int32_t* results, int32_t n) {
  constexpr int kMsgShortKey = 189;  // SHKEY: record too short to contain a key field
  const int32_t shortest = run->shortestKeyed;
  int32_t discarded = 0;
  double bytes = 0;
  for (int32_t i = 0; i < n; ++i) {
    // Records already dropped are passed over, so they are neither reported nor counted again.
    // With a shortest of 12, a record of 12 bytes stays and one of 11 is discarded.
    if (results[i] == -1 || lengths[i] >= shortest) continue;
    int32_t length = lengths[i];
    vhperr(kMsgShortKey, 32, nullptr, 1, kInsertInteger, &length, 4);
    results[i] = -1;
    ++discarded;
    bytes += length;
  }
  // Without counters the messages are still given and the results still set to -1; only the totals
  // are left out.
  if (counters != nullptr && discarded > 0) {
    counters->recordsDiscarded += discarded;
    counters->bytesDiscarded += bytes;
  }
}

// The span starts at the prefix, not at the data, so the copy begins prefix bytes earlier. A fixed
// record of 100 bytes with neither key area nor padding takes 108 bytes, and the address answered
// is 8 bytes into them, where the negative key offsets work as in the original.
unsigned char* vh_copy_stored_record(const SortRunState* run, const unsigned char* data) {
  const int64_t span = vh_stored_span(run, data);
  const int32_t prefix = vh_record_prefix(run);
  auto* copy = static_cast<unsigned char*>(vhgtmef(span));
  std::memcpy(copy, data - prefix, static_cast<size_t>(span));
  return copy + prefix;
}

SortString* vh_add_sort_string(SortRunState* run, int32_t state, RecordStorageArea* area,
                               SortworkString* extents, int64_t records) {
  auto* s = static_cast<SortString*>(vhgtmef(sizeof(SortString)));
  *s = SortString{};
  auto* piece = static_cast<StringPiece*>(vhgtmef(sizeof(StringPiece)));
  *piece = StringPiece{};
  piece->state = state;
  piece->area = area;
  piece->extents = extents;
  piece->records = records;
  // Only a piece with a storage area has a known shortest record; one made straight from extents
  // gets -1.
  piece->shortestRecord = area != nullptr ? area->shortestRecord : -1;
  piece->owner = s;
  s->pieceCount = 1;
  s->inMemoryPieces = state == kPieceInMemory ? 1 : 0;
  s->firstPiece = piece;
  // Appending at the tail keeps the list in phase-1 order, oldest string first.
  if (run->lastString != nullptr) {
    run->lastString->next = s;
  } else {
    run->firstString = s;
  }
  run->lastString = s;
  ++run->stringCount;
  if (run->recordInfo != nullptr) ++run->recordInfo->stringCount;
  return s;
}

// A second call changes nothing, because the spare is then set. The capacity is lowered without a
// look at used, so the split belongs before the first bytes are put.
void vh_writer_split(SortworkStringWriter* writer, int64_t minimum) {
  if (writer->buffer == nullptr || writer->spare != nullptr) return;
  if (vhppctl_io_workers_in_use() == 0 || vhppctl_io_workers() < 1) return;
  const int64_t bs = writer->directories != nullptr ? writer->directories->blockSize : vh_block_size();
  // Rounded down to whole blocks: a capacity of 28672 with blocks of 4096 gives halves of 12288,
  // and the last block stays unused.
  const int64_t half = writer->capacity / 2 / bs * bs;
  if (half < bs || half < minimum) return;
  writer->spare = writer->buffer + half;
  writer->capacity = half;
}

void vh_writer_settle(SortworkStringWriter* writer) {
  if (writer->inFlight == 0) return;
  // Cleared first, so that settling again finds no write to wait for or book twice.
  writer->inFlight = 0;
  vhsw_wait_transfer(&writer->pending);
  vhsw_check_write(writer->directories, writer->string, &writer->pending);
}

void vh_writer_flush(SortworkStringWriter* writer) {
  // An empty buffer takes no extent, so finishing right after a flush adds nothing to the string.
  if (writer->used == 0) return;
  if (writer->spare == nullptr) {
    vhsw_write_string_bytes(writer->buffer, writer->used, writer->directories, &writer->string);
    writer->used = 0;
    return;
  }
  // The write in flight is reading from the spare buffer and uses the one pending request. Both
  // must be free before the next write starts and the buffers change places.
  vh_writer_settle(writer);
  SortworkDirectorySet* d = writer->directories;
  const int64_t bs = d->blockSize;
  // The extent is counted in blocks, rounded up: 10000 bytes with blocks of 4096 take 3.
  vhsw_get_extent(static_cast<uint64_t>((writer->used + bs - 1) / bs), d, &writer->string);
  vhswrt_start(writer->buffer, writer->used, writer->string->last, &writer->pending, d);
  writer->inFlight = 1;
  unsigned char* filled = writer->buffer;
  writer->buffer = writer->spare;
  writer->spare = filled;
  writer->used = 0;
}

// With a spare buffer the flush only starts the last write, so the settle must follow before the
// string is handed over. The writer then lets go of the string; one that began without a string
// and was given no bytes answers null.
SortworkString* vh_writer_finish(SortworkStringWriter* writer) {
  vh_writer_flush(writer);
  vh_writer_settle(writer);
  SortworkString* s = writer->string;
  writer->string = nullptr;
  return s;
}

// The inputs, the tag run and the sortwork are each tested for null, so a run that failed before
// setting them up can be ended here too.
void vh_sort_core_end(SortRunState* run) {
  // Workers may still hold transfers of the sortwork files: they end first.
  vh_workers_end();
  vh_end_mapped_inputs(run, false);
  if (run->inputs != nullptr) vh_close_input_files(run->inputs);
  if (run->tag != nullptr) vh_tag_run_end(run->tag);
  if (run->sortwork != nullptr) vhsw_close_files(run->sortwork->directories);
}

void vh_phase1_by_read_mode(SortRunState* run) {
  vhppctl_init();
  if (vh_parallel_phase1_wanted(run) != 0) {
    // The mode is set before the parallel control starts, so it already reads 10 while that phase
    // runs.
    if (run->modes != nullptr) run->modes->readMode = 10;
    vhParallelSortPhase1Control(run);
  } else {
    // The mode tells afterwards which phase 1 ran (the sort's caller road reads it).
    if (run->modes != nullptr) run->modes->readMode = 1;
    vh_run_phase1_by_plan(run);
  }
  // Every load is sorted: the merge gets the memory of the distribution tables.
  vh_dsort_release_tables(vhctx()->dsortState);
  // The record-processing control accounts for what its inputs gave phase 1.
  const RecordProcessingControl* control = vhrpini_get_control();
  // Accounting is ended only when the first input entry uses the very record-level information
  // that the control holds first; a run over other inputs leaves the control's accounting alone.
  if (control != nullptr && control->inputCount > 0 && run->inputs != nullptr &&
      run->inputs->count > 0 && run->inputs->entries[0].recordLevel == control->inputs[0]) {
    vhrpini_end_accounting(static_cast<const InputCounters*>(control->inputs[0]->counters));
  }
}

// The mappings must outlive the merge, because mapped loads hold addresses into the files rather
// than copies of the records. They end only after the workers have.
void vh_run_sort_phases(SortRunState* run) {
  vhppctl_init();
  vh_phase1_by_read_mode(run);
  vh_merge_sorted_strings(run);
  vh_workers_end();
  // Records written from a file cut short meanwhile were zeros from the cut: the run fails.
  vh_end_mapped_inputs(run, true);
}
