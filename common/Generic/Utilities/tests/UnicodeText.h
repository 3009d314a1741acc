// Test texts built from code points, in each transformation format and byte order, written out
// straight from the definitions so that they serve as an independent reference.
#pragma once

#include <stdint.h>

#include <vector>

namespace unicode_text {

using Bytes = std::vector<uint8_t>;
using CodePoints = std::vector<uint32_t>;

inline Bytes utf8(const CodePoints& text) {
  Bytes out;
  for (uint32_t c : text) {
    if (c < 0x80) {
      out.push_back(c);
    } else if (c < 0x800) {
      out.push_back(0xC0 | (c >> 6));
      out.push_back(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out.push_back(0xE0 | (c >> 12));
      out.push_back(0x80 | ((c >> 6) & 0x3F));
      out.push_back(0x80 | (c & 0x3F));
    } else {
      out.push_back(0xF0 | (c >> 18));
      out.push_back(0x80 | ((c >> 12) & 0x3F));
      out.push_back(0x80 | ((c >> 6) & 0x3F));
      out.push_back(0x80 | (c & 0x3F));
    }
  }
  return out;
}

inline Bytes utf16(const CodePoints& text, bool bigEndian) {
  Bytes out;
  auto put = [&](uint16_t u) {
    out.push_back(bigEndian ? u >> 8 : u & 0xFF);
    out.push_back(bigEndian ? u & 0xFF : u >> 8);
  };
  for (uint32_t c : text) {
    if (c < 0x10000) {
      put(c);
    } else {
      put(0xD800 + ((c - 0x10000) >> 10));
      put(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
  }
  return out;
}

inline Bytes utf32(const CodePoints& text, bool bigEndian) {
  Bytes out;
  for (uint32_t c : text)
    for (int k = 0; k < 4; ++k) out.push_back(c >> (8 * (bigEndian ? 3 - k : k)));
  return out;
}

}  // namespace unicode_text
