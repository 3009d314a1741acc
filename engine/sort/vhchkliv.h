// Liveness and stop checks that the run-time waits run between their waits.
#pragma once

struct InvocationQueue;

// Asks the current invocation's run to stop at the next stop check.
void vh_request_stop();

// Raises message 77 at severity 1024 when a stop was requested and the invocation is not already
// shutting down; returns otherwise.
void vh_check_stop_request();

// Run on a monitor time-out: the master raises a pending stop request; a worker returns.
void vh_check_liveness();

// Run on a monitor time-out for the queue whose removal waits there; nothing to cancel while no
// worker must stop.
void vhqueue_timeout_hook(InvocationQueue* queue, int flag);
