// Block I/O drivers: one input buffer through the input record procedure and the level
// procedure, with the input's file position kept, file headers passed over at the start of an
// input and a last incomplete record handed to the end-of-input repair.
#include "engine/records/vhiobfov.h"

#include "common/Generic/Utilities/InternalError.h"
#include "engine/api/vhcallerspec.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/fields/RecordInstance.h"
#include "engine/records/EngineFile.h"
#include "engine/records/vhfreq.h"
#include "engine/records/vhfrchk.h"

namespace {

// Moves input buffers through the record procedures and keeps three things in step: the range
// still to cut, the file position and the running record count. One driver cuts records into a
// batch and lets the level procedure store them, resuming with pending records on the next call;
// the other cuts straight into the key address table. Both pass over file headers first and, at
// the end of input, try to repair leftover bytes into one last record. A separate check tells
// whether the caller's output buffer overlaps an input buffer.
void consume(FilePosition* position, InputRange* range, int64_t bytes) {
  range->cursor += bytes;
  range->available -= bytes;
  vh_advance_position(position, bytes);
}

// Cuts the range into a new batch; answers the records cut.
int32_t cutBatch(FilePosition* position, InputContext* input, RecordInstance* record,
                 InputRange* range, CutRecordBatch* batch, int endOfInput) {
  RecLevelProcInfo* info = input->info;
  auto* counters = static_cast<InputCounters*>(info->counters);
  batch->firstPending = 0;
  // In: the number of free slots; out: the records actually cut.
  int32_t count = batch->capacity;
  double before = counters->recordsRead;
  // The record procedure finds here how many records of this input came before the call.
  record->recordsReadBefore = input->recordsRead;
  char* cursor = range->cursor;
  input->recordProcedure(position, info, record, nullptr, range->available, batch->pointers,
                         batch->lengths, batch->positions, &cursor, &count);
  // The counter runs on across calls, so only its growth is added: from 100 to 140 adds 40 to this
  // input.
  input->recordsRead += counters->recordsRead - before;
  consume(position, range, cursor - range->cursor);

  // The repair needs a free slot. With a full batch the leftover bytes stay in the range, and the
  // driver's next round cuts or repairs them.
  if (endOfInput != 0 && range->available >= 1 && count < batch->capacity) {
    char* repaired = nullptr;
    int64_t length = 0;
    vhlrinc(record, nullptr, range->cursor, range->available, &repaired, &length, info);
    if (length > 0) {
      int32_t one = 1;
      char* repairedCursor = repaired;
      // The repaired record lies outside the input range, so it is cut with a copy of the
      // position. The real position moves by the original leftover bytes below.
      FilePosition at = *position;
      before = counters->recordsRead;
      record->recordsReadBefore = input->recordsRead;
      input->recordProcedure(&at, info, record, nullptr, length, batch->pointers + count,
                             batch->lengths + count,
                             batch->positions != nullptr ? batch->positions + count : nullptr,
                             &repairedCursor, &one);
      input->recordsRead += counters->recordsRead - before;
      count += one;
    }
    // The leftover is used up even when the repair yields no record; otherwise the driver would
    // meet the same bytes again.
    consume(position, range, range->available);
  } else if (endOfInput != 0 && range->available < 1) {
    // The buffer is used up; an over-long last record may still wait for its terminator.
    vhCompleteLastRecord(info, record, 0);
  }
  return count;
}

}  // namespace

void vh_skip_file_headers(FilePosition* position, const RecLevelProcInfo* info,
                          InputRange* range) {
  // The drivers call this for every buffer; the test makes it act only at the very start of the
  // input.
  if (position->unit != 1 || position->byte != 1) return;
  const int32_t header = info->headerLength;
  if (header > 0 && range->available >= header) consume(position, range, header);
  if (position->unit != 1 || position->byte != 1 || info->code != kLevelInputVariable) return;
  auto* format = static_cast<VariableInputFormat*>(info->format);
  if (format->microFocus != 0 && format->microFocusFileHeader != 0 && range->available >= 128) {
    // The header tells the records' header size: 2 bytes for records below 4096 bytes, else 4.
    format->headerSize = range->cursor[1] != 0 ? 2 : 4;
    consume(position, range, 128);
  }
}

int vhiobfov_run(FilePosition* position, InputContext* input, RecordInstance* record,
                 InputRange* range, CutRecordBatch* batch, RecordStorageArea* storage,
                 int endOfInput) {
  // Pending records belong to the input they were cut from, so a batch last filled for another
  // input starts empty. The test compares addresses: a caller must pass the same InputContext
  // object to resume.
  if (batch->filledFor != input) {
    batch->filledFor = input;
    batch->firstPending = 0;
    batch->pendingCount = 0;
  }
  vh_skip_file_headers(position, input->info, range);
  for (;;) {
    bool finished = false;
    if (batch->pendingCount == 0) {
      const int32_t count = cutBatch(position, input, record, range, batch, endOfInput);
      batch->pendingCount = count;
      finished = range->available < 1 || count < batch->capacity;
    } else {
      // First pending plus pending count is still the number originally cut, as each step moves
      // records from one to the other. With capacity 100, 60 cut and 25 taken, 25 + 35 = 60 is
      // below 100, so that cut had already run out of records.
      finished = range->available < 1 ||
                 batch->firstPending + batch->pendingCount < batch->capacity;
    }
    if (batch->pendingCount > 0) {
      const int32_t first = batch->firstPending;
      int32_t taken = batch->pendingCount;
      int32_t room = storage->tableCapacity - storage->entryCount;
      // The record area's size less what is in use: 65536 bytes with the cursor 60000 past the
      // start leaves 5536.
      const int64_t bytesFree = storage->recordBytes - (storage->recordCursor - storage->areaStart);
      auto* storageCursor = reinterpret_cast<char*>(storage->recordCursor);
      int32_t nullKey = 0;
      // The state is put back before the level procedure runs and saved after it, so that it
      // carries over from one batch call to the next.
      vh_set_procedure_state(batch->procedureState);
      input->levelProcedure(input->info, input->processing, record, nullptr,
                            batch->pointers + first, batch->lengths + first,
                            batch->positions != nullptr ? batch->positions + first : nullptr,
                            batch->selection != nullptr ? batch->selection + first : nullptr,
                            bytesFree, storage->tableCursor, &taken, &room, &storageCursor,
                            &nullKey);
      batch->procedureState = vh_get_procedure_state();
      batch->pendingCount -= taken;
      batch->firstPending += taken;
      // After the call, room holds the entries written, no longer those free. It can differ from
      // taken, so the two are counted separately.
      storage->entryCount += room;
      storage->tableCursor += room;
      storage->recordCursor = reinterpret_cast<unsigned char*>(storageCursor);
      if (nullKey != 0) storage->nullKeyFlag = 1;
      // Records left over mean the storage could take no more; the caller must empty it and call
      // again with the same batch.
      if (batch->pendingCount > 0) return 1;
    }
    if (finished) return 0;
  }
}

int vhiobfov_run_block(FilePosition* position, InputContext* input, RecordInstance* record,
                       RecordSetInfo* set, BlockProcedure procedure, InputRange* range,
                       RecordStorageArea* storage, int endOfInput) {
  RecLevelProcInfo* info = input->info;
  auto* counters = static_cast<InputCounters*>(info->counters);
  vh_skip_file_headers(position, info, range);
  const int32_t room = storage->tableCapacity - storage->entryCount;
  int32_t count = room;
  int32_t nullKey = 0;
  double before = counters->recordsRead;
  record->recordsReadBefore = input->recordsRead;
  char* cursor = range->cursor;
  procedure(position, info, set, record, nullptr, range->available, storage->tableCursor, &cursor,
            &count, &nullKey);
  input->recordsRead += counters->recordsRead - before;
  // The main cut is accounted for before the repair, so the range then holds only the bytes that
  // formed no record.
  consume(position, range, cursor - range->cursor);
  storage->tableCursor += count;
  storage->entryCount += count;
  if (nullKey != 0) storage->nullKeyFlag = 1;
  // A count below room proves the table still has a slot for the repaired record.
  if (endOfInput != 0 && range->available >= 1 && count < room) {
    char* repaired = nullptr;
    int64_t length = 0;
    vhlrinc(record, nullptr, range->cursor, range->available, &repaired, &length, info);
    if (length > 0) {
      int32_t one = 1;
      char* repairedCursor = repaired;
      FilePosition at = *position;
      before = counters->recordsRead;
      procedure(&at, info, set, record, nullptr, length, storage->tableCursor, &repairedCursor,
                &one, &nullKey);
      input->recordsRead += counters->recordsRead - before;
      storage->tableCursor += one;
      storage->entryCount += one;
    }
    consume(position, range, range->available);
  } else if (endOfInput != 0 && range->available < 1) {
    // The buffer is used up; an over-long last record may still wait for its terminator.
    vhCompleteLastRecord(info, record, 0);
  }
  // A full table asks for another call only if bytes remain. Bytes left with table space free,
  // such as a record cut off by the buffer's end, answer 0 and stay in the range.
  return range->available >= 1 && storage->entryCount >= storage->tableCapacity ? 1 : 0;
}

int vhiobfov(InputEntry* chain, OutputEntry* output) {
  const CallerTargetSpecification* target = vhtgt_caller_spec(output);
  if (target == nullptr) reportInternalError(__FILE__, __LINE__);
  // Only a target of kind 1 has a buffer that could overlap; for others the answer is 0.
  if (target->kind != 1 || chain == nullptr) return 0;
  const auto* outStart = static_cast<const unsigned char*>(target->buffer.address);
  const unsigned char* outEnd = outStart + target->buffer.capacity;
  for (InputEntry* entry = chain; entry != nullptr; entry = entry->next) {
    const CallerSourceSpecification* source = vhsrc_caller_spec(entry);
    if (source == nullptr || source->kind != 1) continue;
    const auto* inStart = static_cast<const unsigned char*>(source->buffer.address);
    const unsigned char* inEnd = inStart + source->buffer.length;
    // Ends are exclusive, so touching buffers do not overlap: with output 1000 to 1100, an input
    // starting at 1100 passes, while one starting at 1099 answers 1.
    if (inStart < outEnd && outStart < inEnd) return 1;
  }
  return 0;
}

int vhdevice_key_equal(uint64_t key, const DeviceEntry* entry) {
  return entry->key == key ? 1 : 0;
}
