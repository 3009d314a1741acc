// Multibyte validity check, restartable so it keeps no hidden state between calls.
#include "common/Generic/Utilities/MultibyteCheck.h"

#include <cwchar>

int check_multibyte_text(const char* bytes, long length, long* count) {
  *count = 0;
  if (length <= 0) return 0;
  mbstate_t state{};
  long position = 0;
  while (position < length) {
    const size_t n = mbrlen(bytes + position, static_cast<size_t>(length - position), &state);
    if (n == static_cast<size_t>(-1) || n == static_cast<size_t>(-2)) {
      *count = position;
      return 2;
    }
    position += n == 0 ? 1 : static_cast<long>(n);
  }
  *count = position;
  return 0;
}
