// The peek buffer of a file; see PeekDataBuffer.h.
#include "engine/execution/PeekDataBuffer.h"

#include <cstring>

#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"

// Holds bytes read ahead in one growing array, where the bytes from first up to count are still to
// be delivered. Appending writes at count, taking advances first, and copying moves neither, so a
// take after a copy delivers the same bytes again.
void peekdatabuffer_append(PeekDataBuffer** holder, const unsigned char* bytes, int64_t count) {
  if (count <= 0) return;
  PeekDataBuffer* p = *holder;
  if (p == nullptr) {
    p = static_cast<PeekDataBuffer*>(vhgtmef(sizeof(PeekDataBuffer)));
    *p = PeekDataBuffer{};
    *holder = p;
  }
  const int64_t held = p->count - p->first;
  // Space in front of first is not reused until the array grows. With capacity 8, count 8, first 6
  // and 4 new bytes, 2 are held: the new capacity is 16, first becomes 0 and count goes from 2 to
  // 6.
  if (p->count + count > p->capacity) {
    // Grow (and move the bytes still held to the front).
    int64_t capacity = p->capacity * 2 > held + count ? p->capacity * 2 : held + count;
    auto* grown = static_cast<unsigned char*>(vhgtmef(capacity));
    if (held > 0) std::memcpy(grown, p->bytes + p->first, static_cast<size_t>(held));
    if (p->bytes != nullptr) {
      void* old = p->bytes;
      vhfrmef(&old);
    }
    p->bytes = grown;
    p->capacity = capacity;
    p->first = 0;
    p->count = held;
  }
  std::memcpy(p->bytes + p->count, bytes, static_cast<size_t>(count));
  p->count += count;
}

int64_t peekdatabuffer_take(PeekDataBuffer** holder, unsigned char* destination, int64_t capacity) {
  PeekDataBuffer* p = *holder;
  if (p == nullptr) vhinterr("PEEKTAKE", 1);
  int64_t n = p->count - p->first;
  if (n > capacity) n = capacity;
  if (n > 0) std::memcpy(destination, p->bytes + p->first, static_cast<size_t>(n));
  p->first += n;
  // Only the caller's pointer is cleared, so the next append starts a new buffer.
  if (p->first >= p->count) *holder = nullptr;
  return n;
}

int64_t peekdatabuffer_copy(PeekDataBuffer* const* holder, unsigned char* destination,
                            int64_t capacity) {
  const PeekDataBuffer* p = *holder;
  if (p == nullptr) vhinterr("PEEKCOPY", 1);
  int64_t n = p->count - p->first;
  if (n > capacity) n = capacity;
  if (n > 0) std::memcpy(destination, p->bytes + p->first, static_cast<size_t>(n));
  return n;
}
