// Remote-name parsing. The search for the first separator walks whole characters, so a
// separator byte inside a multibyte character is never taken for a separator.
#include "common/Generic/Utilities/RemoteFileName.h"

#include <cstring>
#include <cwchar>
#include <vector>

#include "common/Generic/Utilities/ProcessLocale.h"

int parse_remote_file_name(const char* name, const char** host, int* hostLength, const char** path,
                           int* pathLength, const char** prefix, int* prefixLength) {
  *host = nullptr;
  *hostLength = 0;
  *path = nullptr;
  *pathLength = 0;
  *prefix = nullptr;
  *prefixLength = 0;
  const size_t position = locale_string_span(name, "\\/:");
  if (name[position] != ':' || position < 2 || name[position + 1] != '/') return 0;
  *host = name;
  *hostLength = static_cast<int>(position);
  *path = name + position + 1;
  *pathLength = static_cast<int>(strlen(*path));
  *prefix = name;
  *prefixLength = static_cast<int>(position + 1);
  return 1;
}

size_t locale_string_span(const char* text, const char* set) {
  assertProcessLocaleReady();
  std::vector<wchar_t> wideSet(strlen(set) + 1);
  mbstate_t state{};
  const char* source = set;
  if (mbsrtowcs(wideSet.data(), &source, wideSet.size(), &state) == static_cast<size_t>(-1))
    wideSet[0] = L'\0';
  const size_t length = strlen(text);
  state = mbstate_t{};
  size_t position = 0;
  while (position < length) {
    wchar_t c = 0;
    size_t n = mbrtowc(&c, text + position, length - position, &state);
    if (n == static_cast<size_t>(-1) || n == static_cast<size_t>(-2)) {
      // Not a character of the locale: one byte that matches nothing.
      state = mbstate_t{};
      n = 1;
    } else if (wcschr(wideSet.data(), c) != nullptr) {
      return position;
    }
    position += n;
  }
  return length;
}

int parse_network_path(const char*, int*, int*, int*, int*, int*) { return 0; }
