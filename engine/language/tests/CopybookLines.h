// Copybook text as the copybook reader takes it: one line buffer per line, in the permanent area.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "engine/api/vhmem.h"
#include "engine/language/vhread.h"

// The lines chained in order; none for no lines.
inline TextLineBuffer* copybookLines(const std::vector<std::string>& lines) {
  TextLineBuffer* first = nullptr;
  TextLineBuffer* last = nullptr;
  for (const std::string& line : lines) {
    auto* buffer = static_cast<TextLineBuffer*>(vhgtmps(sizeof(TextLineBuffer)));
    buffer->text = static_cast<char*>(vhgtmps(static_cast<std::int64_t>(line.size() + 1)));
    std::memcpy(buffer->text, line.data(), line.size());
    buffer->length = static_cast<int32_t>(line.size() + 1);
    buffer->capacity = buffer->length;
    if (last == nullptr) {
      first = buffer;
    } else {
      last->next = buffer;
    }
    last = buffer;
  }
  return first;
}
