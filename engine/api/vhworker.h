// Worker registry and busy counters of an invocation, as the failed-call clean-up uses them.
#pragma once

#include <cstdint>

struct WorkerRecord;

struct BusyCounters {
  int32_t counts[5];
};

// Stops the workers of a kind and waits for them; kind 2 means every worker.
void vhworker_stop_kind(int kind);
// Stops every worker of the invocation at once (failed-call clean-up).
void vhworker_stop_all_now();
// Sets every counter to 0; nothing without counters.
void vhbusy_reset(BusyCounters* counters);

// Enters the worker into the invocation's worker table (made with its lock on first use, on the
// master thread before any worker of the invocation starts).
void vhworker_register(WorkerRecord* worker);
// The worker's exit path: under the table's lock, marks the worker ended with the severity of
// its current message (0 for none); endPosted is 1 when it has posted its end to the master's
// queue. Called by the ending worker itself, before its thread ends.
void vhworker_mark_exited(WorkerRecord* worker, int32_t severity, int32_t endPosted);
// Calls visit for each entry of the worker table in order under the table's lock until visit
// answers non-zero; answers that entry, or none.
WorkerRecord* vhworker_find_locked(int (*visit)(WorkerRecord* worker));
