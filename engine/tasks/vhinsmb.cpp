// The summary work area of a record procedure; see vhinsmb.h.
#include "engine/tasks/vhinsmb.h"

#include <cstring>

#include "engine/api/vherrframe.h"
#include "engine/tasks/vhrpini.h"
#include "engine/tasks/vhsum.h"

// Sizes one summary record and lays two of them, current and spare, back to back at the front of
// the reserved area.
long long vhinsmb_record_bytes(const SummaryControl* summary) {
  // With dataOffset 12 and fixedLength 20, a summary that is not variable takes 2 + 12 + 20 = 34
  // bytes.
  return 2 + static_cast<long long>(summary->dataOffset) +
         (summary->variable != 0 ? summary->maximumSummaryLength : summary->fixedLength);
}

void vhinsmb(SummaryControl* summary, MemoryReservation* reservation) {
  const long long size = reservation->summaryBufferBytes;
  if (reservation->summaryBuffer == nullptr || reservation->summaryBufferSize < size) {
    vhinterr("VHINSMB", 1);
  }
  const long long record = vhinsmb_record_bytes(summary);
  if (size < 2 * record) vhinterr("VHINSMB", 2);
  auto* area = static_cast<unsigned char*>(reservation->summaryBuffer);
  std::memset(area, 0, static_cast<size_t>(2 * record));
  summary->currentRecordBuffer = area;
  summary->spareRecordBuffer = area + record;
  // The whole share is taken off, even where the two records fill less of it.
  reservation->summaryBufferSize -= size;
}
