// The data-segment limit of the process, as the memory planner and callers read it.
#include <sys/resource.h>

#include <cstdint>
#include <limits>

#include "talvane/vhutil.h"

long long vhulimit(void) {
  struct rlimit limit;
  if (getrlimit(RLIMIT_DATA, &limit) != 0) return -1;
  // RLIM_INFINITY and any limit of 2^63 bytes or more read as negative ("unlimited").
  if (limit.rlim_cur >= (static_cast<rlim_t>(1) << 63)) return std::numeric_limits<long long>::min();
  return static_cast<long long>(limit.rlim_cur);
}
