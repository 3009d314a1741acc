// Process and host queries: thin forwards to sysconf, sched_getaffinity and pthread_self.
#include "common/Generic/Utilities/ProcessQueries.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

long get_online_processor_count() { return sysconf(_SC_NPROCESSORS_ONLN); }

long get_permitted_processor_count() {
  cpu_set_t permitted;
  CPU_ZERO(&permitted);
  if (sched_getaffinity(0, sizeof permitted, &permitted) != 0) return get_online_processor_count();
  return CPU_COUNT(&permitted);
}

long get_clock_ticks_per_second() { return sysconf(_SC_CLK_TCK); }

uint64_t get_current_thread_id() { return static_cast<uint64_t>(pthread_self()); }

long user_cpu_ticks(long userTicks, long, long, long) { return userTicks; }

long get_platform_memory_reserve() { return 0; }
