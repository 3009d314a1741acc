// VHDFSWD: default sortwork directory candidates. Callers walk the indexes from 0 up to the first
// one without a candidate; other users take index 0 only.
#include "common/Generic/Utilities/vhdfswd.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "common/Generic/Utilities/Environment.h"
#include "common/Generic/Utilities/InternalError.h"

namespace {
void answer(const char* text, int textLength, char* buffer, int capacity, int* length) {
  if (textLength > capacity) reportInternalError("VHDFSWD", 1);
  memcpy(buffer, text, static_cast<size_t>(textLength));
  *length = textLength;
}
}  // namespace

void vhdfswd(int index, char* buffer, int* length) {
  int capacity = *length;
  *length = 0;

  char tmpdir[257];
  int tmpdirLength = 255;
  // An empty TMPDIR names no directory (it would make "/" the work space): taken as unset.
  bool tmpdirSet = getenv_into_buffer("TMPDIR", 6, tmpdir, &tmpdirLength) == 1 && tmpdirLength > 0;

  if (tmpdirSet) {
    if (index != 0) return;
    tmpdir[tmpdirLength] = '/';
    answer(tmpdir, tmpdirLength + 1, buffer, capacity, length);
    return;
  }
  switch (index) {
    case 0:
      answer("/usr/tmp/", 9, buffer, capacity, length);
      break;
    case 1:
      answer("/tmp/", 5, buffer, capacity, length);
      break;
    case 2: {
      struct stat info;
      if (stat("/var/tmp/", &info) != 0 && errno == ENOENT) return;
      answer("/var/tmp/", 9, buffer, capacity, length);
      break;
    }
    default:
      break;
  }
}
