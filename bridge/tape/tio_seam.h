// The two system calls through which the tape layer learns what a descriptor is and drives a
// drive: fstat (the device's major number) and ioctl (MTIOCTOP, MTIOCGET and the Atape requests).
// They are reached through this table so that tests can present drives that the machine does not
// have; the layer's reads, writes, opens and seeks go to the system directly.
#pragma once

#include <sys/stat.h>

namespace tio {
struct SystemCalls {
  int (*fstat)(int fd, struct stat* status);
  int (*ioctl)(int fd, unsigned long request, void* argument);
};
// The calls in use; the system's at start.
extern SystemCalls calls;
// The system's own calls, to restore.
SystemCalls systemCalls();
}  // namespace tio
