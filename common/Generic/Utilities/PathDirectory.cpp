// Directory part of a path: everything up to the last "/".
#include "common/Generic/Utilities/PathDirectory.h"

#include <cstring>

int path_directory_length_counted(const char* path, int length) {
  for (int i = length - 1; i >= 0; --i) {
    if (path[i] == '/') return i + 1;
  }
  return 0;
}

int path_directory_length(const char* path) {
  return path_directory_length_counted(path, static_cast<int>(strlen(path)));
}
