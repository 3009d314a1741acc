// Names of files that may carry a host prefix.
#pragma once

#include <cstdint>

// Splits a name into host and local path. Answers 1 when the name is local; *localPath is an
// allocated NUL-terminated copy (free it with vhfrmef), *host and *hostLength the host part (none
// for a local name). Host prefixes are not recognised yet: every name is local as written.
int vhparse_host_path(const char* name, int32_t length, const void* connection, char** localPath,
                      const char** host, int32_t* hostLength);
