// The error and version exports of the varn family: they read process-wide state and do not
// use the call wrapper.
#include <cerrno>
#include <cstring>

#include "engine/api/vhlock.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhswitch.h"
#include "engine/api/vhthread.h"
#include "engine/api/vhversion.h"
#include "engine/api/vhrc.h"
#include "talvane/varn.h"

int varn_get_error_number(void) { return vhlasterr_number(); }

// A missing buffer or length is a buffer of no room: nothing is written and 0 is returned.
int varn_get_error_message(char* buffer, int* length) {
  if (buffer == nullptr || length == nullptr) return 0;
  return vhlasterr_text(buffer, length);
}

int varn_get_errno(int* value) {
  int current = errno;
  if (value != nullptr) *value = current;
  return current;
}

int varn_get_library_version(char* buffer, int* length) {
  if (buffer == nullptr || length == nullptr || *length <= 0) return 0;
  char version[16];
  int versionLength = 0;
  vhversion_text(version, &versionLength);
  int n = versionLength < *length - 1 ? versionLength : *length - 1;
  std::memcpy(buffer, version, n);
  buffer[n] = '\0';
  *length = n;
  return n;
}
