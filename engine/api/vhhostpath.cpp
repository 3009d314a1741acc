// Host prefixes of file names. The remote-file layer is not built, so every name is local.
#include "engine/api/vhhostpath.h"

#include <cstring>

#include "engine/api/vhmem.h"

int vhparse_host_path(const char* name, int32_t length, const void*, char** localPath,
                      const char** host, int32_t* hostLength) {
  auto* copy = static_cast<char*>(vhgtmef(static_cast<int64_t>(length) + 1));
  if (length > 0) std::memcpy(copy, name, static_cast<size_t>(length));
  copy[length] = '\0';
  *localPath = copy;
  if (host != nullptr) *host = nullptr;
  if (hostLength != nullptr) *hostLength = 0;
  return 1;
}
