// Module timing: the clock ticks since the module started and the tracked allocator's counters.
#pragma once

#include <sys/times.h>

#include "bridge/runtime/tessexport.h"

extern "C" {
TESS_EXPORT extern struct tms ms_glob_tms;
// Records the process times as the module's start.
TESS_EXPORT void ms_init_time(void);
// Prints "MODULE(name) total(ticks) malloc(..) free(..) total(bytes) nummalloc(n)" on standard
// output.
TESS_EXPORT void msg_gen_perf_stats(const char* module);
}
