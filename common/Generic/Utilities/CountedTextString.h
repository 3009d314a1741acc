// The bytes of a counted text as a string.
#pragma once

#include <string>

#include "common/Generic/Utilities/CountedText.h"

// The text's bytes; empty for a text without bytes (no data, or a length of 0 or less).
inline std::string countedtext_to_string(const CountedText& text) {
  return text.data != nullptr && text.length > 0
             ? std::string(text.data, static_cast<size_t>(text.length))
             : std::string();
}
