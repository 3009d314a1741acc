// Output-file status over a target's object I/O; see vhOutfileStatus.h.
#include "engine/execution/vhOutfileStatus.h"

#include <cstring>

#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/DefinitionRecords.h"

namespace {

// Runs the cycle in which an output borrows one buffer region at a time from its object I/O: get a
// region, let the caller fill it, then commit it or move on to the next. The status record behind
// *status carries the state between calls, and a null *status means that nothing is held.
constexpr const char* kModule = "VHOUTFILESTATUS";

static_assert(sizeof(OutfileStatus) == 88, "the status record is 88 bytes");

// The case number tells the callers apart in the internal error: 1 get, 2 commit, 3 next, 4
// can-use-buffer.
VarnholtObjectIO* requiredIo(const OutputEntry* output, int caseNumber) {
  VarnholtObjectIO* io = vhoutfilestatus_io(output);
  if (io == nullptr) vhinterr(kModule, caseNumber);
  return io;
}

}  // namespace

VarnholtObjectIO* vhoutfilestatus_io(const OutputEntry* output) {
  return output == nullptr ? nullptr : static_cast<VarnholtObjectIO*>(output->bufferIo);
}

void vhoutfilestatus_get(OutputEntry* output, OutfileStatus** status) {
  VarnholtObjectIO* io = requiredIo(output, 1);
  auto* record = static_cast<OutfileStatus*>(vhgtmef(sizeof(OutfileStatus)));
  std::memset(record, 0, sizeof *record);
  if (vhoio_get_buffer_region(io, &record->region) != 0) {
    record->holdsRegion = 1;
  } else {
    vhoio_report_buffer_full(io);
    // Cleared again, so that a refused region reads as empty whatever the request left in it.
    std::memset(&record->region, 0, sizeof record->region);
  }
  *status = record;
}

void vhoutfilestatus_commit(OutputEntry* output, OutfileStatus** status, int mode) {
  VarnholtObjectIO* io = requiredIo(output, 2);
  OutfileStatus* record = *status;
  if (record == nullptr) return;
  // A record without a region is only freed. Any mode but 1 commits with the flag 0.
  if (record->holdsRegion != 0) io->commitBufferRegion(&record->region, mode == 1 ? 1 : 0);
  vhfrmef(reinterpret_cast<void**>(status));
  *status = nullptr;
}

int vhoutfilestatus_next(OutputEntry* output, OutfileStatus** status) {
  requiredIo(output, 3);
  // With a null *status the commit does nothing, so this function can also fetch the first region.
  vhoutfilestatus_commit(output, status, 1);
  vhoutfilestatus_get(output, status);
  if ((*status)->holdsRegion != 0) return 1;
  vhfrmef(reinterpret_cast<void**>(status));
  *status = nullptr;
  return 0;
}

void vhoutfilestatus_can_use_buffer(OutputEntry* output, int* answer, int* usable) {
  VarnholtObjectIO* io = requiredIo(output, 4);
  int notFull = 0;
  *answer = vhoio_can_use_buffer(io, &notFull);
  *usable = notFull;
  // The full buffer is reported only on the path below.
  if (notFull != 0) return;
  // A full buffer never lets a new region be asked for.
  if (*answer != 0) vhinterr(kModule, 5);
  vhoio_report_buffer_full(io);
}

bool vhoutfilestatus_is_direct(const OutputEntry* output) {
  VarnholtObjectIO* io = vhoutfilestatus_io(output);
  if (io == nullptr) return false;
  const int mode = io->outputMode();
  return mode == 2 || mode == 4;
}
