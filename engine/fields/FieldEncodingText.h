// ASCII texts of the task (separators, enclosing characters, blanks) in a file's encoding: every
// character of the text converted from ASCII, whole characters of the encoding's width (EBCDIC
// code pages through the engine's translation tables, Unicode forms as their code units).
#pragma once

#include <cstdint>
#include <string>

class FieldEncodingText {
 public:
  // The text of length ASCII bytes in the encoding (an engine encoding id; 9 counts as ASCII).
  FieldEncodingText(const char* ascii, int32_t length, int32_t encoding);

  const char* data() const { return bytes_.data(); }
  uint32_t length() const { return static_cast<uint32_t>(bytes_.size()); }
  // Bytes per character of the encoding: 1, 2 or 4.
  int32_t width() const { return width_; }

 private:
  std::string bytes_;
  int32_t width_;
};

// Bytes per character of an encoding id: 2 for the UTF-16 forms, 4 for UTF-32, else 1.
int32_t fieldencodingtext_width(int32_t encoding);
