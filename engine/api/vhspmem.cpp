// The physical memory size of the machine, or the size support staff configure instead.
#include <cstdint>
#include <cstdio>

#include "engine/api/vhswitch.h"
#include "talvane/vhutil.h"

namespace {

// MemTotal of /proc/meminfo in kilobytes; 0 when it cannot be read.
long double memTotalKilobytes() {
  std::FILE* f = std::fopen("/proc/meminfo", "r");
  if (f == nullptr) return 0;
  char line[256];
  unsigned long long kb = 0;
  while (std::fgets(line, sizeof line, f) != nullptr)
    if (std::sscanf(line, "MemTotal: %llu", &kb) == 1) break;
  std::fclose(f);
  return static_cast<long double>(kb);
}

}  // namespace

long long vhspmem(int* over_limit) {
  // The configured size wins and spares reading the system's figure.
  std::int32_t megabytes = 0;
  long double size = vhgetenv_int("TLV_SYSTEM_PHYSICAL_MEMORY", &megabytes) != 0
                         ? megabytes * 1048576.0L
                         : memTotalKilobytes() * 1024.0L;
  const long double limit = 9223372036854775808.0L;  // 2^63
  if (over_limit != nullptr) *over_limit = size > limit ? 1 : 0;
  if (size >= limit) return INT64_MAX;
  if (size < 0) return 0;
  return static_cast<long long>(size);
}
