// Liveness and stop checks that the run-time waits run between their waits, and the predicates
// with which a thread waits for its I/O requests.
#pragma once

struct InvocationQueue;

// Message 605 (CPERROR): a problem was encountered in a child process.
constexpr int kMsgWorkerFailed = 605;

// Asks the current invocation's run to stop at the next stop check.
void vh_request_stop();

// Raises message 77 at severity 1024 when a stop was requested and the invocation is neither in
// its error clean-up nor being ended (vh_set_ending); returns otherwise.
void vh_check_stop_request();

// Marks the current invocation as being ended: a pending stop request no longer raises message 77
// while varn_end tears the run down.
void vh_set_ending();

// Run after each time-out of a monitor wait. On the master thread: the stop-request check, then
// vhchksok. On any other thread: in process mode, the internal error "VHCHKMOK" when the parent
// process has gone; in thread mode nothing.
void vh_check_workers_alive();

// The master's worker check: for each running entry of the worker table (under its lock), a
// worker that has ended after a terminating error (severity 1024) gets state 4 and message 605
// is raised at severity 1024; one that ended without such a message gets state 2 and the
// internal error "VHCHKSOK" case 1 follows. Live workers are left alone. A worker's state is set
// before the message, so a later pass does not examine it again.
void vhchksok();

// The wait predicate "my request is done": walks the invocation's I/O package list and answers 1,
// storing the request in *entry (a FileRequest**), when one carries the identifier (the value the
// caller gave when it started the request); 0 otherwise.
int vh_find_completed_request(void* identifier, void* entry);

// When the invocation's request queue holds requests, serves it until it is empty.
void vh_service_pending_requests();

// The wait predicate "all requests done": 1 when the invocation's five busy counters are all 0
// (or there are none), else 0.
int vh_requests_drained(void* argument, void* data);

// Run on a monitor time-out for the queue whose removal waits there; nothing to cancel while no
// worker must stop.
void vhqueue_timeout_hook(InvocationQueue* queue, int flag);
