// The record sequence check of /CHECKSEQUENCE.
#include "engine/definitions/vhchkseq.h"

#include <cstring>

#include "engine/api/InvocationContext.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/sort/vhkeycmp.h"

namespace {

// The record's start from its key-area address.
const unsigned char* recordStart(const SequenceRecordFormat* format, const unsigned char* key) {
  // Record pointers aim at the key area, not at the start. With an offset of 8, a key address of
  // 1008 belongs to a record that starts at 1000.
  return key - format->keyAreaOffset;
}

// The record's text length: the big-endian length at its start, or the fixed length.
int32_t textLength(const SequenceRecordFormat* format, const unsigned char* start) {
  // The first byte is the high one: 0x01 0x2C gives 1 * 256 + 44 = 300.
  if (format->layoutKind == 1) return (start[0] << 8) | start[1];
  return format->fixedLength;
}

// The record's text: after the data offset (and the length of a variable record).
const unsigned char* textOf(const SequenceRecordFormat* format, const unsigned char* start) {
  // With a data offset of 4 the text of a fixed record starts at byte 4, and that of a variable
  // record at byte 6.
  return start + format->dataOffset + (format->layoutKind == 1 ? 2 : 0);
}

// Issues 494 or 495 with the stream's name and, when asked, the record's text.
void reportFault(int number, const SequenceOutputControl* output,
                 const SequenceRecordFormat* format, const unsigned char* key, int32_t show) {
  const unsigned char* start = recordStart(format, key);
  const unsigned char* text = textOf(format, start);
  // Length 0 goes with the empty insert, so the message keeps both of its inserts whether or not
  // the record is shown.
  const int32_t length = show != 0 ? textLength(format, start) : 0;
  vhperr(number, 2, nullptr, 2, kInsertText, output->name, output->nameLength, kInsertText,
         show != 0 ? text : reinterpret_cast<const unsigned char*>(""), length);
}

// Copies the whole record (from its start) into the state's previous buffer, growing it first
// when the record is longer than any before.
void keepPrevious(SequenceCheckState* state, const SequenceRecordFormat* format,
                  const unsigned char* key) {
  const unsigned char* start = recordStart(format, key);
  // Everything before the text plus the text itself: a variable record with data offset 4 and
  // length 20 takes 6 + 20 = 26 bytes.
  int64_t extent = (textOf(format, start) - start) + textLength(format, start);
  // vhchkseq adds keyAreaOffset to the buffer to get back to the key area, so the copy is at least
  // that long.
  if (extent < format->keyAreaOffset) extent = format->keyAreaOffset;
  if (extent > state->previousCapacity) {
    // The old content can go before the new block is filled, because the record copied is one of
    // the current call's, not the buffer itself.
    if (state->previous != nullptr) vhfrmef(reinterpret_cast<void**>(&state->previous));
    state->previous = static_cast<unsigned char*>(vhgtmef(extent));
    state->previousCapacity = extent;
  }
  std::memcpy(state->previous, start, static_cast<size_t>(extent));
}

}  // namespace

int32_t vh_sequence_check_mode(int32_t withOutput, int32_t summarize) {
  // The odd modes leave the caller's count alone. The even ones set it to 0, which vhchkseq tests
  // for as 2 or 4.
  if (withOutput != 0) return summarize != 0 ? 3 : 1;
  return summarize != 0 ? 4 : 2;
}

void vh_sequence_check_init(SequenceCheckState* state, int32_t mode, RecordKeyComparison compare,
                            const KeyCompareContext* keys) {
  state->mode = mode;
  state->firstPending = 1;
  state->previous = nullptr;
  // Zero capacity makes the first keepPrevious with a non-empty extent allocate the buffer.
  state->previousCapacity = 0;
  state->compare = compare;
  state->keys = keys;
  if (compare == nullptr) {
    state->compare = vh_compare_records_by_keys;
    // May still be null here. vhchkseq looks again when the first records arrive.
    if (keys == nullptr) state->keys = vhctx()->keyCompareContext;
  }
}

void vhchkseq(const SequenceOutputControl* output, SequenceRecordFormat* format,
              unsigned char* const* records, int32_t* count, int32_t showRecords) {
  SequenceCheckState* state = format->sequence;
  // An output without a check, or one whose fault has been reported, keeps its count, so its
  // records pass unchanged.
  if (state == nullptr || state->mode == 0) return;
  if (output->kind != 1 && output->kind != 2 && output->kind != 4) vhinterr("VHCHKSEQ", 1);
  const int32_t total = *count;
  if (total == 0) {
    if (state->mode == 2 || state->mode == 4) *count = 0;
    return;
  }
  if (state->keys == nullptr && state->compare == vh_compare_records_by_keys) {
    state->keys = vhctx()->keyCompareContext;
    if (state->keys == nullptr) vhinterr("VHCHKSEQ", 2);
  }
  int32_t next = 0;
  const unsigned char* previous;
  if (state->firstPending != 0) {
    // The very first record has nothing before it, so it serves as the previous one and comparing
    // starts at index 1.
    previous = records[0];
    state->firstPending = 0;
    next = 1;
  } else {
    // The buffer holds a whole record from its start, while the comparison expects key-area
    // addresses. All records of this call, from index 0, are compared with it.
    previous = state->previous + format->keyAreaOffset;
  }
  const unsigned char* last = previous;
  for (int32_t i = next; i < total; ++i) {
    const unsigned char* record = records[i];
    // Each record is compared with its direct neighbour: for keys 10, 20, 15 the first comparison
    // is negative, and 20 against 15 is positive, so the third record is reported.
    const int32_t order = state->compare(previous, record, state->keys);
    last = record;
    if (order > 0) {
      reportFault(kMsgOutOfSequence, output, format, record, showRecords);
      if (state->mode == 2 || state->mode == 4) vhperr_raise(kMsgTerminated, 1024, 0);
      // Switches the check off for later calls too, so a warning appears once for the output.
      state->mode = 0;
      break;
    }
    if (order == 0 && (state->mode == 3 || state->mode == 4)) {
      // The mode is cleared before the report, so the old value is held back to decide whether the
      // run ends.
      const int32_t mode = state->mode;
      state->mode = 0;
      reportFault(kMsgEqualKey, output, format, record, showRecords);
      if (mode == 4) vhperr_raise(kMsgTerminated, 1024, 0);
      break;
    }
    previous = record;
  }
  // The caller's records need not outlive this call, so the last one is copied for the next call
  // to compare with.
  keepPrevious(state, format, last);
  if (state->mode == 2 || state->mode == 4) *count = 0;
}
