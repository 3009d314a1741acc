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

// The moves copyBytesOfKind makes for n bytes, found once where n is known in advance (a fixed
// value's length), as one bit: a single move of 8, 4 or 2 bytes when n is that width; two moves
// of 8, 4 or 16 bytes that overlap in the middle (n from 9 to 15, 5 to 7, 16 to 32); single bytes
// for 1 and 3; a call beyond 32; none for 0.
enum : uint8_t {
  kShortCopyOne8 = 1,
  kShortCopyOne4 = 2,
  kShortCopyOne2 = 4,
  kShortCopyTwo8 = 8,
  kShortCopyTwo4 = 16,
  kShortCopyTwo16 = 32,
  kShortCopyBytes = 64,
  kShortCopyCall = 128,
};

inline uint8_t shortCopyKind(uint32_t n) {
  if (n > 32) return kShortCopyCall;
  if (n >= 16) return kShortCopyTwo16;
  if (n == 8) return kShortCopyOne8;
  if (n > 8) return kShortCopyTwo8;
  if (n == 4) return kShortCopyOne4;
  if (n > 4) return kShortCopyTwo4;
  if (n == 2) return kShortCopyOne2;
  return n == 0 ? 0 : kShortCopyBytes;
}

// Copies n bytes between areas that do not overlap in the moves kind (shortCopyKind(n)) names:
// no test of n, and one move where n is a word's width. The usual kinds are tested first. Calls
// only for kShortCopyCall, and only when kMayPass32 (else n is at most 32, as for
// copyBytesUpTo32).
template <bool kMayPass32>
[[gnu::always_inline]] inline void copyBytesOfKind(unsigned char* to, const unsigned char* from,
                                                   uint32_t n, uint8_t kind) {
  const auto oneMove = [to, from](auto word) {
    std::memcpy(&word, from, sizeof word);
    std::memcpy(to, &word, sizeof word);
  };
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
  // Tests of single bits, which stay tests and become no table.
  if ((kind & kShortCopyOne8) != 0) {
    oneMove(uint64_t{});
  } else if ((kind & kShortCopyOne4) != 0) {
    oneMove(uint32_t{});
  } else if ((kind & kShortCopyOne2) != 0) {
    oneMove(uint16_t{});
  } else if ((kind & kShortCopyTwo8) != 0) {
    twoMoves(uint64_t{});
  } else if ((kind & kShortCopyTwo4) != 0) {
    twoMoves(uint32_t{});
  } else if ((kind & kShortCopyTwo16) != 0) {
    twoMoves(Sixteen{});
  } else if ((kind & kShortCopyBytes) != 0) {
    // One or three bytes: the first, the middle and the last.
    const unsigned char first = from[0];
    const unsigned char middle = from[n / 2];
    const unsigned char last = from[n - 1];
    to[0] = first;
    to[n / 2] = middle;
    to[n - 1] = last;
  } else if (kMayPass32 && (kind & kShortCopyCall) != 0) {
    std::memcpy(to, from, n);
  }
}

// Copies n bytes between areas that do not overlap, a call only beyond 32 bytes.
[[gnu::always_inline]] inline void copyShortBytes(unsigned char* to, const unsigned char* from,
                                                  uint32_t n) {
  copyBytesUpTo32<true>(to, from, n);
}
