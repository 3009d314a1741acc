// Input file lookup; see vhlkinpf.h.
#include "engine/conversions/vhlkinpf.h"

#include <unistd.h>

#include <cstring>
#include <string>

// Tests a local path for existence and then, only if it exists, for read access.
int vh_lookup_input_file(const char* name, int32_t length, InputFileLookup* found) {
  *found = InputFileLookup{0, 0, 0};
  // An embedded NUL would cut the c_str() path short and test another file.
  if (name == nullptr || length <= 0 || std::memchr(name, '\0', static_cast<size_t>(length))) {
    return 0;
  }
  const std::string path(name, static_cast<size_t>(length));
  found->exists = ::access(path.c_str(), F_OK) == 0 ? 1 : 0;
  found->readable = found->exists != 0 && ::access(path.c_str(), R_OK) == 0 ? 1 : 0;
  return 1;
}
