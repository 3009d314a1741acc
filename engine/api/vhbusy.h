// The invocation's counters of operations in progress, by kind: 0 reads, 1 writes, 2 phase-1
// steps, 3 merge steps, 4 other I/O (open, seek, close, limit reset).
#pragma once

#include <cstdint>

struct BusyCounters;

// The invocation's counters, made zeroed on first use.
BusyCounters* vhbusy_counters();
// One operation of the kind starts or ends; kinds outside 0-3 count as other I/O (4).
void vhbusy_enter(int kind);
void vhbusy_leave(int kind);
// The operations in progress of all kinds; 0 before the counters exist.
int32_t vhbusy_total();
