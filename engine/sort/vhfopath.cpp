// Opening the path of a file definition (see vhfopath.h).
//
// The kernel release is compared number by number: a byte comparison would take "2.10.0" or
// "10.1" for releases older than "2.4.21" and refuse direct I/O on newer kernels.
#include "engine/sort/vhfopath.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "engine/api/vherrframe.h"
#include "engine/api/vhperr.h"
#include "engine/sort/EngineFile.h"

namespace {
constexpr int kMsgNoDirectIo = 817;    // NODIO
constexpr int kMsgKernelLevel = 2232;  // NODIOKLVL
}  // namespace

void vhfile_open_path(FileDefinition* definition, int flags, int mode, int failureMessage,
                      int* descriptor, void** objectIo) {
  if (objectIo != nullptr) *objectIo = nullptr;
  int fd = -1;
  if (definition->direct != 0) {
    fd = vhfile_open_direct(definition->path, flags | O_CLOEXEC, mode);
    // Clearing the flag sends control to the plain open below and leaves the definition showing
    // that its descriptor is not in direct mode.
    if (fd < 0) definition->direct = 0;
  }
  if (fd < 0) fd = open(definition->path, flags | O_CLOEXEC, mode);
  if (fd < 0) {
    const int error = errno;
    vhperr_raise(failureMessage, 1024, 2, kInsertText, definition->path, definition->pathLength,
                 kInsertSystemError, &error, 4);
  }
  definition->terminal = isatty(fd) != 0 ? 1 : 0;
  *descriptor = fd;
}

int vhfile_open_direct(const char* path, int flags, int mode) {
  const int fd = open(path, flags | O_DIRECT, mode);
  if (fd >= 0) return fd;
  // Saved before vhperr, which may change errno; the EINVAL test below depends on it.
  const int error = errno;
  vhperr(kMsgNoDirectIo, 1, nullptr, 1, kInsertText, path, static_cast<int>(std::strlen(path)));
  // Linux can create the file before refusing O_DIRECT with EINVAL; if it stayed, a plain open
  // with O_EXCL would then fail on it.
  if (error == EINVAL && (flags & O_CREAT) != 0) unlink(path);
  return -1;
}

int vh_kernel_release_at_least_2_4_21(const char* release) {
  static const long kLowest[3] = {2, 4, 21};
  const char* p = release;
  for (long lowest : kLowest) {
    char* end = nullptr;
    const long part = std::strtol(p, &end, 10);
    // A part without digits counts as too old: "2.4" matches twice, then finds no third number and
    // gives 0.
    if (end == p) return 0;
    // The first part that differs decides: "2.10.0" gives 1 at 10 against 4, "2.4.9" gives 0 at 9
    // against 21.
    if (part != lowest) return part > lowest ? 1 : 0;
    p = *end == '.' ? end + 1 : end;
  }
  return 1;
}

int vh_direct_io_kernel_ok() {
  // Zeroed so that, if uname fails, the message below gets an empty release instead of unset
  // bytes.
  struct utsname name {};
  if (uname(&name) == 0 && vh_kernel_release_at_least_2_4_21(name.release) != 0) return 1;
  vhperr(kMsgKernelLevel, 1, nullptr, 1, kInsertText, name.release,
         static_cast<int>(std::strlen(name.release)));
  return 0;
}
