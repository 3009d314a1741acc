// Copies of a few bytes without a library call: record builders copy values of a few words each,
// where a call per value costs more than the copy and its size branches are hard to predict.
#pragma once

#include <cstdint>
#include <cstring>

// Copies n bytes between areas that do not overlap: for 4 to 16 bytes four moves of 4 bytes that
// overlap as n asks (one path for all these lengths, so that their mix costs no mispredicted
// branch), byte by byte below, a call beyond.
inline void copyShortBytes(unsigned char* to, const unsigned char* from, uint32_t n) {
  if (n > 16) {
    std::memcpy(to, from, n);
  } else if (n >= 4) {
    // Offsets 0, a, b and n - 4 cover [0, n): a = min(4, n - 4), b = max(0, n - 8).
    const uint32_t a = n >= 8 ? 4 : n - 4;
    const uint32_t b = n >= 8 ? n - 8 : 0;
    uint32_t w0;
    uint32_t w1;
    uint32_t w2;
    uint32_t w3;
    std::memcpy(&w0, from, 4);
    std::memcpy(&w1, from + a, 4);
    std::memcpy(&w2, from + b, 4);
    std::memcpy(&w3, from + n - 4, 4);
    std::memcpy(to, &w0, 4);
    std::memcpy(to + a, &w1, 4);
    std::memcpy(to + b, &w2, 4);
    std::memcpy(to + n - 4, &w3, 4);
  } else {
    for (uint32_t k = 0; k < n; ++k) to[k] = from[k];
  }
}
