// Opening the paths of file definitions.
#include "engine/records/vhfopath.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "engine/api/vhbusy.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhperr.h"
#include "engine/records/EngineFile.h"
#include "engine/records/vhafopen.h"
#include "engine/records/vhfile.h"
#include "engine/tasks/vhppctl.h"

namespace {

// Raises the open's failure message with the path (and the remote connection's name for 2260)
// and the system error.
[[noreturn]] void raiseOpenFailure(const FileDefinition* definition, int failureMessage,
                                   int32_t error) {
  if (failureMessage == 2260) {
    vhperr_raise(failureMessage, 1024, 3, kInsertText, definition->path, definition->pathLength,
                 kInsertText, definition->remoteName, definition->remoteNameLength,
                 kInsertSystemError, &error, 4);
  }
  vhperr_raise(failureMessage, 1024, 2, kInsertText, definition->path, definition->pathLength,
               kInsertSystemError, &error, 4);
}

}  // namespace

void vhfile_open_path(FileDefinition* definition, int flags, int mode, int failureMessage,
                      int* descriptor, void** objectIo) {
  const FileDescriptorRecord* record = definition->descriptorRecord;
  *descriptor = record != nullptr ? record->descriptor : -1;
  if (objectIo != nullptr) *objectIo = definition->objectIo;
  if (definition->tape != nullptr) vh_raise_not_built("not built: tape files");
  // Until now the worker-served word held the open's request; from here on it says whether an
  // I/O worker serves the file.
  const bool requested = definition->workerServed != 0;
  definition->workerServed = 0;
  if (requested && vhppctl_io_workers_in_use() != 0 &&
      (*descriptor == -1 || isatty(*descriptor) == 0)) {
    const int answer = vhafopen(definition, flags, mode, descriptor);
    if (answer == kWorkerOpenDone) {
      definition->workerServed = 1;
      return;
    }
    if (answer == kWorkerOpenFailed) {
      *descriptor = -1;
      raiseOpenFailure(definition, failureMessage, errno);
    }
    // No worker could take the file: it is opened here.
  }
  vhbusy_enter(4);
  vhsfopen(definition->path, flags, mode, -1, &definition->direct, definition->objectIo,
           descriptor);
  const int32_t error = errno;
  vhbusy_leave(4);
  if (*descriptor == -1) raiseOpenFailure(definition, failureMessage, error);
  definition->terminal = isatty(*descriptor) != 0 ? 1 : 0;
}

int vhfile_open_direct(const char* path, int flags, int mode) {
  const int descriptor = open(path, flags | O_DIRECT, mode);
  if (descriptor != -1) return descriptor;
  const int error = errno;
  vhperr(817, 1, nullptr, 1, kInsertText, path, static_cast<int>(std::strlen(path)));
  if (error == EINVAL && (flags & O_CREAT) != 0) unlink(path);
  errno = error;
  return -1;
}

int vh_kernel_release_at_least_2_4_21(const char* release) {
  // Release numbers are compared as numbers: "10.1" is later than "2.4.21", which a byte
  // comparison would deny.
  static const long wanted[3] = {2, 4, 21};
  const char* cursor = release;
  for (long part : wanted) {
    if (*cursor < '0' || *cursor > '9') return 0;
    char* end = nullptr;
    const long value = std::strtol(cursor, &end, 10);
    if (value != part) return value > part ? 1 : 0;
    cursor = end;
    if (*cursor == '.') ++cursor;
  }
  return 1;
}

int vh_direct_io_kernel_ok() {
  struct utsname names {};
  if (uname(&names) == 0 && vh_kernel_release_at_least_2_4_21(names.release) != 0) return 1;
  const char* release = names.release;
  vhperr(2232, 1, nullptr, 1, kInsertText, release, static_cast<int>(std::strlen(release)));
  return 0;
}
