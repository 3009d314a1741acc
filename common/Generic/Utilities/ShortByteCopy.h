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

// The width of the moves copyBytesOfWidth makes for n bytes, found once where n is known in
// advance (a fixed value's length): 16, 8, 4 or 2 for two moves of that width that overlap in
// the middle (n from the width to twice it), 1 for one byte, 0 for none, 32 for a call (n beyond
// 32).
inline uint8_t shortCopyWidth(uint32_t n) {
  if (n > 32) return 32;
  if (n >= 16) return 16;
  if (n >= 8) return 8;
  if (n >= 4) return 4;
  if (n >= 2) return 2;
  return static_cast<uint8_t>(n);
}

// Copies n bytes between areas that do not overlap, as copyBytesUpTo32 does, in moves of width
// (shortCopyWidth(n)): no test of n, and two moves of two bytes where copyBytesUpTo32 moves
// three single ones. The usual widths are tested first. Calls only for width 32, and only when
// kMayPass32 (else n is at most 32, as for copyBytesUpTo32).
template <bool kMayPass32>
[[gnu::always_inline]] inline void copyBytesOfWidth(unsigned char* to, const unsigned char* from,
                                                    uint32_t n, uint8_t width) {
  const auto twoMoves = [to, from, n](auto word) {
    decltype(word) head;
    decltype(word) tail;
    std::memcpy(&head, from, sizeof head);
    std::memcpy(&tail, from + n - sizeof tail, sizeof tail);
    std::memcpy(to, &head, sizeof head);
    std::memcpy(to + n - sizeof tail, &tail, sizeof tail);
  };
  struct Sixteen {
    unsigned char bytes[16];
  };
  // Tests of single bits (the widths are powers of two), which stay tests and become no table.
  if ((width & 8) != 0) {
    twoMoves(uint64_t{});
  } else if ((width & 4) != 0) {
    twoMoves(uint32_t{});
  } else if ((width & 2) != 0) {
    twoMoves(uint16_t{});
  } else if ((width & 16) != 0) {
    twoMoves(Sixteen{});
  } else if ((width & 1) != 0) {
    to[0] = from[0];
  } else if (kMayPass32 && (width & 32) != 0) {
    std::memcpy(to, from, n);
  }
}

// Copies n bytes between areas that do not overlap, a call only beyond 32 bytes.
[[gnu::always_inline]] inline void copyShortBytes(unsigned char* to, const unsigned char* from,
                                                  uint32_t n) {
  copyBytesUpTo32<true>(to, from, n);
}
