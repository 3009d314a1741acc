// Display texts of sources and targets; see vhioendp.h.
#include "engine/files/vhioendp.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/ResourceInterlude/MessageCatalogue.h"
#include "engine/api/vhmem.h"

// Builds the text in a local string, then copies it with its NUL into a block from vhgtmef. A name
// takes precedence: kind is looked at only when name is null or nameLength is not positive.
void describe_io_endpoint(int32_t kind, int following, const char* name, int32_t nameLength,
                          char** text, int32_t* length) {
  std::string shown;
  if (name != nullptr && nameLength > 0) {
    char pattern[256];
    // Keeps one byte back for the NUL stored after the call.
    int patternLength = static_cast<int>(sizeof pattern) - 1;
    resource_text_get(following != 0 ? 10062 : 10061, pattern, &patternLength);
    pattern[patternLength > 0 ? patternLength : 0] = '\0';
    const std::string inserted(name, static_cast<size_t>(nameLength));
    const char* at = std::strstr(pattern, "%s");
    // The name replaces the first %s; a pattern without one is shown unchanged, without the name.
    if (at != nullptr) {
      shown.assign(pattern, static_cast<size_t>(at - pattern));
      shown += inserted;
      shown += at + 2;
    } else {
      shown = pattern;
    }
  } else if (kind == 0) {
    shown = "previous task";
  } else if (kind == 1) {
    shown = "following task";
  } else {
    shown = "file descriptor " + std::to_string(kind);
  }
  auto* block = static_cast<char*>(vhgtmef(static_cast<int32_t>(shown.size()) + 1));
  std::memcpy(block, shown.c_str(), shown.size() + 1);
  *text = block;
  *length = static_cast<int32_t>(shown.size());
}
