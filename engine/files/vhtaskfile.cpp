/*
 * Turns the name of a task file into an absolute path and keeps a copy in the invocation's
 * context, where the getter finds it.
 */
#include "engine/files/vhtaskfile.h"

#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>

#include "engine/api/InvocationContext.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"

int vhtask_set_current_file(const char* name, int length) {
  std::string path;
  // The length is tested first, so an empty name is never read; it keeps the current directory
  // itself.
  if (length <= 0 || name[0] != '/') {
    char directory[PATH_MAX];
    if (::getcwd(directory, sizeof directory) == nullptr) {
      vhperr(2068, 32, nullptr, 0);
      return 0;
    }
    path = directory;
    // In the root directory getcwd already gives a slash, and a second one is not added.
    if (path.empty() || path.back() != '/') path += '/';
  }
  if (length > 0) path.append(name, static_cast<size_t>(length));
  auto* kept = static_cast<char*>(vhgtmps(static_cast<int64_t>(path.size()) + 1));
  std::memcpy(kept, path.c_str(), path.size() + 1);
  vhctx()->currentTaskFile = kept;
  return 1;
}

const char* vhtask_current_file() { return vhctx()->currentTaskFile; }
