// The helper program's completion record; see vhpftchk.h.
#include "engine/api/vhpftchk.h"

#include <unistd.h>

#include <cerrno>

#include "engine/api/vherrframe.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhsmallutil.h"
#include "engine/records/EngineFile.h"

namespace {

// Turns the four-word record from a helper's status descriptor into either a quiet return or a
// raised message. The file variant only forwards its helper part, so the already-read mark lives
// in that part's stateFlags and both entry points share it.
constexpr int32_t kRecordRead = 2;  // the file's helper flag: completion record read
constexpr int32_t kCompletionTag = 3;
constexpr int32_t kHelperEnded = 80;
constexpr int kMsgIoFailed = 184;  // NTSUC

struct CompletionRecord {
  int32_t tag;
  int32_t number;
  int32_t length;
  int32_t value;
};


}  // namespace

void vhpftchk(EngineFile* file, const char* name, int32_t length) {
  vhpftchk_part(&file->helper, name, length);
}

void vhpftchk_part(HelperProgramPart* helper, const char* name, int32_t length) {
  if ((helper->stateFlags & kRecordRead) != 0) return;
  // Marked before the read, so a call after a failed or raising one returns at once and does not
  // read the descriptor again.
  helper->stateFlags |= kRecordRead;
  CompletionRecord record{};
  if (vh_read_whole(helper->statusDescriptor, &record, sizeof record) != sizeof record ||
      record.tag != kCompletionTag) {
    // A short read and a wrong tag both report EPROTO; errno is not consulted.
    const int32_t error = EPROTO;
    vhperr_raise(kMsgIoFailed, 1024, 2, kInsertText, name, length, kInsertSystemError, &error, 4);
  }
  if (record.number == kHelperEnded) return;
  vhperr_raise(record.number, 1024, 2, kInsertText, name, length, kInsertInteger, &record.value, 4);
}
