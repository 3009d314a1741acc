// Unicode texts for the end-to-end tests: code points written in UTF-8 or in a layout field's
// Unicode encoding.
#pragma once

#include <clocale>
#include <cstdint>
#include <string>

// Tests by switching the process-wide locale and restoring it, so it must not run while another
// thread uses the locale. The current name is copied into a string first because a later setlocale
// call may overwrite the buffer it came from.
inline bool unicodeLocaleInstalled(const char* name) {
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  const bool found = std::setlocale(LC_ALL, name) != nullptr;
  std::setlocale(LC_ALL, saved.c_str());
  return found;
}

// Each range takes the shortest UTF-8 form, six bits per trailing byte: U+00E9 gives 0xC0 | 3 and
// 0x80 | 0x29, the bytes C3 A9. Surrogate values are not rejected.
inline std::string utf8Of(const std::u32string& text) {
  std::string out;
  for (char32_t c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

inline void putUnit(std::string* out, uint32_t unit, int bytes, bool bigEndian) {
  for (int i = 0; i < bytes; ++i) {
    // For two bytes the shifts run 8, 0 in big-endian order and 0, 8 in little-endian order,
    // whatever the host's own order.
    const int shift = 8 * (bigEndian ? bytes - 1 - i : i);
    *out += static_cast<char>((unit >> shift) & 0xFF);
  }
}

// The text in the layout encoding named (UTF-8, UTF-16BE/LE, UTF-32BE/LE).
inline std::string encode(const std::u32string& text, const std::string& encoding) {
  if (encoding == "UTF-8") return utf8Of(text);
  // A name without BE is written little-endian.
  const bool big = encoding.find("BE") != std::string::npos;
  std::string out;
  for (char32_t c : text) {
    if (encoding.rfind("UTF-32", 0) == 0) {
      putUnit(&out, c, 4, big);
    } else if (c >= 0x10000) {
      // U+1F600 less 0x10000 is 0xF600: its upper ten bits give D83D and its lower ten DE00.
      putUnit(&out, 0xD800 + ((c - 0x10000) >> 10), 2, big);
      putUnit(&out, 0xDC00 + ((c - 0x10000) & 0x3FF), 2, big);
    } else {
      putUnit(&out, c, 2, big);
    }
  }
  return out;
}
