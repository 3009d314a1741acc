// Closing engine files (see vhfile.h).
#include "engine/sort/vhfile.h"

#include <errno.h>
#include <unistd.h>

#include "engine/api/vherrframe.h"
#include "engine/api/vhperr.h"
#include "engine/sort/EngineFile.h"

namespace {
constexpr int kMsgDelete = 365;  // DELET
}

void vhfile_close(EngineFile* file) {
  OpenFileFacts* facts = file != nullptr ? file->facts : nullptr;
  if (facts == nullptr) return;
  if (facts->ownsDescriptor != 0 && facts->descriptor >= 0) close(facts->descriptor);
  facts->descriptor = -1;
}

void vhfile_close_and_delete(EngineFile* file) {
  vhfile_close(file);
  OpenFileFacts* facts = file != nullptr ? file->facts : nullptr;
  if (facts == nullptr || facts->path == nullptr) return;
  if (unlink(facts->path) != 0) {
    const int error = errno;
    vhperr_raise(kMsgDelete, 1024, 2, kInsertText, facts->path, facts->pathLength,
                 kInsertSystemError, &error, 4);
  }
}
