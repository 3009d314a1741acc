// Small queries of the running process and host for the engine's planning and tracing.
#pragma once

#include <cstdint>

// Number of online processors.
long get_online_processor_count();

// Number of processors the calling thread may run on (its affinity mask, read at each call);
// the online processors when the mask cannot be read.
long get_permitted_processor_count();

// Clock ticks per second, the unit of the times() results.
long get_clock_ticks_per_second();

// The calling thread's POSIX thread id.
uint64_t get_current_thread_id();

// The user ticks unchanged: the CPU time a time-trace entry records.
long user_cpu_ticks(long userTicks, long systemTicks, long childUserTicks, long childSystemTicks);

// Memory the platform keeps back from the engine's planning; 0 here.
long get_platform_memory_reserve();
