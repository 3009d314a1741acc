// The hand-over of a batch of records to the outputs; see vhntgso.h.
//
// Runs per batch, never per record: the record procedures move many records per call, and the
// buffers are written in whole blocks by the output layer.
#include "engine/sort/vhntgso.h"

#include <algorithm>
#include <cstring>

#include "common/Generic/Utilities/InternalError.h"
#include "engine/fields/RecordInstance.h"
#include "engine/sort/vhmrgloop.h"
#include "engine/sort/vhmpptype.h"
#include "engine/records/vhofxsi.h"
#include "engine/records/vhoutfmt.h"

int32_t vh_run_record_procedure_on_buffer(OutputTargetSide* side, char*** records,
                                          int32_t* count) {
  OutputBuffer& b = side->control->buffer;
  char* cursor = b.start + b.length;
  int32_t n = *count;
  auto* stats = static_cast<OutputStatistics*>(side->target->counters);
  if (stats != nullptr) side->record->recordsWrittenTarget = stats->recordsWritten;
  side->procedure(side->source, side->target, side->record, nullptr, *records, nullptr,
                  b.capacity - b.length, &n, &cursor, nullptr);
  b.length = cursor - b.start;
  *records += n;
  *count -= n;
  return n;
}

int vhntgso(MergeOutputBlock* batch, OutputTargetSet* set, int flush) {
  if (vh_mpp_role_takes_output() != 0) {
    if (batch->count > 0) {
      vhmpswrt(set->mppMover, reinterpret_cast<char**>(batch->records), batch->count);
    }
    batch->count = 0;
    return 1;
  }
  int anyOpen = 0;
  for (int32_t i = 0; i < set->count; ++i) {
    OutputTargetSide& side = set->outputs[i];
    char** next = reinterpret_cast<char**>(batch->records);
    int32_t left = batch->count;
    while (left > 0 && side.open != 0) {
      const bool empty = side.control->buffer.length == 0;
      if (vh_run_record_procedure_on_buffer(&side, &next, &left) == 0 && empty) {
        // The plan gives every buffer room for the longest record.
        reportInternalError("VHNTGSO", 1);
      }
      // The buffer is full: its whole blocks go out and the rest moves to its front.
      if (left > 0) vhofflush(side.control, 0);
    }
    if (flush != 0 && side.open != 0) vhofflush(side.control, 1);
    if (side.open != 0) anyOpen = 1;
  }
  batch->count = 0;
  return anyOpen;
}

namespace {

constexpr int64_t kMppBufferBytes = 1 << 20;

// The record form of the batches handed to the MPP outputs, and the buffer lent to the writer;
// the MPP output is one per process, used by the controlling thread only.
int32_t mppFixedLength = 0;
char* mppBuffer = nullptr;

void moveRecords(char* const* records, int32_t count, char* buffer, int64_t room, int32_t* moved,
                 int64_t* used) {
  int64_t at = 0;
  int32_t n = 0;
  for (; n < count; ++n) {
    const auto* record = reinterpret_cast<const unsigned char*>(records[n]);
    const int64_t span = mppFixedLength > 0 ? mppFixedLength : 2 + (record[0] << 8 | record[1]);
    if (at + span > room) break;
    std::memcpy(buffer + at, record, static_cast<size_t>(span));
    at += span;
  }
  *moved = n;
  *used = at;
}

}  // namespace

int vh_mpp_role_takes_output() {
  const int role = vh_get_mpp_type();
  return role == kMppPhase1Processor || role == kMppSorter || role == kMppMerger ? 1 : 0;
}

void vh_mpp_output_batch(char** records, int32_t count, int32_t variable, int32_t fixedLength,
                         int32_t longest) {
  mppFixedLength = variable != 0 ? 0 : fixedLength;
  if (mppBuffer == nullptr) {
    const int64_t bytes = std::max<int64_t>(kMppBufferBytes, 2 + static_cast<int64_t>(longest));
    mppBuffer = new char[static_cast<size_t>(bytes)];
    vhmpswio_add_buffer(mppBuffer, bytes);
  }
  OutputTargetSet set{nullptr, 0, moveRecords};
  MergeOutputBlock batch{reinterpret_cast<KeyAddress*>(records), count, count, nullptr};
  vhntgso(&batch, &set, 0);
}

void vh_mpp_output_end() {
  vhmpswio_end();
  delete[] mppBuffer;
  mppBuffer = nullptr;
}
