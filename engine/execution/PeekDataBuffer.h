// Bytes read ahead from the start of a file (to look at a header before the file is read) that
// the file's next reads deliver first. The buffer lives in the invocation's memory; its holder is
// cleared once every byte has been taken again.
#pragma once

#include <cstdint>

struct PeekDataBuffer {
  int64_t count;      // bytes held
  int64_t capacity;
  int64_t first;      // index of the next byte to take
  unsigned char* bytes;
};

// Appends count bytes (nothing for a count of 0 or less); makes the buffer on first use.
void peekdatabuffer_append(PeekDataBuffer** holder, const unsigned char* bytes, int64_t count);

// Moves up to capacity bytes from the front into destination; answers their number. When the
// buffer is empty afterwards the holder is cleared. Internal error without a buffer.
int64_t peekdatabuffer_take(PeekDataBuffer** holder, unsigned char* destination, int64_t capacity);

// Copies up to capacity bytes from the front without taking them; answers their number.
// Internal error without a buffer.
int64_t peekdatabuffer_copy(PeekDataBuffer* const* holder, unsigned char* destination,
                            int64_t capacity);
