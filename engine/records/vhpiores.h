// Replies of workers, processed in the engine thread: vhpiores completes the FileRequest that an
// I/O reply names as its reply target (an open, a transfer, a seek, a flush or a limit reset of
// an engine file); vhpcpres books a CPU step's reply. The reply dispatcher (vhprres) calls them
// with the reply taken from the invocation's request queue.
#pragma once

#include <cstdint>

struct WorkerRequest;
struct StepTraceTable;

// Processes an I/O reply whose part has a reply target. Open, seek, flush, limit reset and
// record-set callback set the target's status (42 or 184), count one other I/O operation as
// finished and set its completion flag; the last four also count the file's completion on. A read
// or write goes onto the started list, complete, with its I/O block freed and its operation
// counted as finished; while the call's error clean-up runs it is only marked complete. An unknown
// operation is internal error "VHPIORES" 1; a transfer reply outside direct I/O is case 2.
void vhpiores(WorkerRequest* reply);

// Processes a CPU step's reply: a time-trace entry with the step type's tag while tracing, the
// step onto the invocation's second request list (where vh_wait_step collects it), one phase-1
// (busy kind 2) or merge (kind 3) step counted as finished, and the step's completion flag set.
// An unknown step type is internal error "VHPCPRES".
void vhpcpres(WorkerRequest* reply);

// One time-trace entry of a worker's work: its tag, start and end clock ticks, the worker and a
// value. The entry that fills the table is marked '*' and switches tracing off.
void vh_trace_worker_entry(StepTraceTable* table, char tag, int64_t start, int64_t end,
                           int32_t worker, int64_t value);
