// The controlling terminal's output stream, opened once per process.
#include "engine/api/vhtty.h"

#include <stdio.h>

FILE* vhtty_stream() {
  static FILE* stream = [] {
    char name[L_ctermid];
    FILE* tty = ctermid(name) != nullptr ? std::fopen(name, "w") : nullptr;
    return tty != nullptr ? tty : stderr;
  }();
  return stream;
}
