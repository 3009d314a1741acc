// The invocation's counters of operations in progress, by kind: 0 reads, 1 writes, 2 phase-1
// steps, 3 merge steps, 4 other I/O (open, seek, close, limit reset).
#pragma once

#include <cstdint>

struct BusyCounters;

// The invocation's counters, made zeroed on first use.
BusyCounters* vhbusy_counters();
// One operation of the kind starts or ends.
void vhbusy_enter(int kind);
void vhbusy_leave(int kind);
// 1 when no operation of any kind is in progress.
int vhbusy_idle();
