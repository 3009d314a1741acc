// The engine's counted text: a length and the bytes, with no terminating NUL implied.
#pragma once

#include <stdint.h>

struct CountedText {
  int32_t length;  // number of bytes
  char* data;      // the bytes; borrowed or a private copy from the invocation's general area
};
