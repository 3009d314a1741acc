// The hand-over of a batch of records to the outputs; see vhntgso.h.
//
// Runs per batch, never per record: the record procedures move many records per call, and the
// buffers are written in whole blocks by the output layer.
#include "engine/sort/vhntgso.h"

#include "common/Generic/Utilities/InternalError.h"
#include "engine/modules/RecordInstance.h"
#include "engine/sort/vhmpptype.h"
#include "engine/sort/vhofxsi.h"
#include "engine/sort/vhoutfmt.h"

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
  const int role = vh_get_mpp_type();
  if (role == kMppSorter || role == kMppMerger) {
    if (batch->count > 0) vhmpswrt(set->mppMover, batch->records, batch->count);
    batch->count = 0;
    return 1;
  }
  int anyOpen = 0;
  for (int32_t i = 0; i < set->count; ++i) {
    OutputTargetSide& side = set->outputs[i];
    char** next = batch->records;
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
