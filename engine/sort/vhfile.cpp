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

void vhfile_close(void* handle) {
  auto* file = static_cast<EngineFile*>(handle);
  if (file == nullptr) return;
  // A descriptor the engine does not own stays open and is only forgotten here; the -1 set below
  // makes a second close do nothing.
  if (file->ownsDescriptor != 0 && file->descriptor >= 0) close(file->descriptor);
  file->descriptor = -1;
}

void vhfile_close_and_delete(EngineFile* file) {
  // Null is tested after this call because vhfile_close accepts it; a file without a path is still
  // closed.
  vhfile_close(file);
  if (file == nullptr || file->path == nullptr) return;
  if (unlink(file->path) != 0) {
    const int error = errno;
    vhperr_raise(kMsgDelete, 1024, 2, kInsertText, file->path, file->pathLength,
                 kInsertSystemError, &error, 4);
  }
}
