// Copies of a few bytes without a library call: record builders copy values of a few words each,
// where a call per value costs more than the copy and its size branches are hard to predict.
#pragma once

#include <cstdint>
#include <cstring>

// Copies n bytes between areas that do not overlap: two moves of 16, 8 or 4 bytes that overlap
// in the middle for up to 32 bytes, three single bytes below 4, a call beyond (only when
// kMayPass32; else n is at most 32 and the copy never calls). The width is found in two or three
// tests (8 first: most values are a few words).
template <bool kMayPass32>
[[gnu::always_inline]] inline void copyBytesUpTo32(unsigned char* to, const unsigned char* from,
                                                   uint32_t n) {
  if (n >= 8) {
    if (n <= 16) {
      uint64_t head;
      uint64_t tail;
      std::memcpy(&head, from, 8);
      std::memcpy(&tail, from + n - 8, 8);
      std::memcpy(to, &head, 8);
      std::memcpy(to + n - 8, &tail, 8);
    } else if (!kMayPass32 || n <= 32) {
      unsigned char head[16];
      unsigned char tail[16];
      std::memcpy(head, from, 16);
      std::memcpy(tail, from + n - 16, 16);
      std::memcpy(to, head, 16);
      std::memcpy(to + n - 16, tail, 16);
    } else {
      std::memcpy(to, from, n);
    }
  } else if (n >= 4) {
    uint32_t head;
    uint32_t tail;
    std::memcpy(&head, from, 4);
    std::memcpy(&tail, from + n - 4, 4);
    std::memcpy(to, &head, 4);
    std::memcpy(to + n - 4, &tail, 4);
  } else if (n != 0) {
    // One to three bytes: the first, the middle and the last.
    const unsigned char first = from[0];
    const unsigned char middle = from[n / 2];
    const unsigned char last = from[n - 1];
    to[0] = first;
    to[n / 2] = middle;
    to[n - 1] = last;
  }
}

// Copies n bytes between areas that do not overlap, a call only beyond 32 bytes.
[[gnu::always_inline]] inline void copyShortBytes(unsigned char* to, const unsigned char* from,
                                                  uint32_t n) {
  copyBytesUpTo32<true>(to, from, n);
}
