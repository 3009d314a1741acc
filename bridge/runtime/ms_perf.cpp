// Module timing (see ms_perf.h).
#include "bridge/runtime/ms_perf.h"

#include <cstdio>

#include "bridge/runtime/ms_memor.h"

// Reports the clock ticks elapsed since a recorded start, together with the allocator's counters.
// ms_init_time must run first: until then the start is 0 and the printed total is the raw value of
// times.
struct tms ms_glob_tms;

namespace {
clock_t moduleStart = 0;
}

void ms_init_time(void) { moduleStart = ::times(&ms_glob_tms); }

void msg_gen_perf_stats(const char* module) {
  struct tms now;
  // Wall-clock ticks, not CPU time: a start of 1200 and a reading of 1500 print total(300).
  clock_t ticks = ::times(&now) - moduleStart;
  std::printf("MODULE(%s) total(%ld) malloc(%ld) free(%ld) total(%ld) nummalloc(%ld)\n", module ? module : "",
              static_cast<long>(ticks), ms_ticks_in_malloc, ms_ticks_in_free, static_cast<long>(ms_total_malloced),
              static_cast<long>(ms_num_times_malloced));
}
