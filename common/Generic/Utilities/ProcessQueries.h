// Small queries of the running process and host for the engine's planning and tracing.
#pragma once

#include <cstdint>

// Number of online processors.
long get_online_processor_count();

// Number of processors the calling thread may run on: its affinity mask, at most the processors
// a CPU quota of the process's control group grants; both read at each call. The online
// processors when the mask cannot be read.
long get_permitted_processor_count();

// Processors a CPU quota grants the process: for each control group from the process's own up to
// the root, its quota over its period rounded up, the smallest of them; 0 when no group has a
// quota or none can be read. `root` is where the control groups are mounted ("/sys/fs/cgroup"),
// `membership` the text of /proc/self/cgroup; both the unified hierarchy (cpu.max) and the
// separate cpu controller (cpu.cfs_quota_us, cpu.cfs_period_us) are read.
long get_cgroup_quota_processors(const char* root, const char* membership);

// Clock ticks per second, the unit of the times() results.
long get_clock_ticks_per_second();

// The calling thread's POSIX thread id.
uint64_t get_current_thread_id();

// The user ticks unchanged: the CPU time a time-trace entry records.
long user_cpu_ticks(long userTicks, long systemTicks, long childUserTicks, long childSystemTicks);

// Memory the platform keeps back from the engine's planning; 0 here.
long get_platform_memory_reserve();
