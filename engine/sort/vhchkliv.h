// Liveness and stop checks that the run-time waits run between their waits, and the predicates
// with which a thread waits for its I/O requests.
#pragma once

#include <cstdint>

struct InvocationQueue;
struct WorkerEntry;
struct WorkerRequest;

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

// The owner of one of the master's waits: the queue it takes its answer from, the worker that is
// to give the answer and how many more time-outs the wait tolerates before that worker is given
// up. A request leaves its queue while a worker holds it, so the record also keeps the request
// whose answer the wait expects, when there is one.
struct WaitRecord {
  InvocationQueue* queue;  // none: no wait
  WorkerEntry* server;     // the serving worker's registry entry, or none
  std::int32_t tolerance;  // time-outs still tolerated
  WorkerRequest* pending;  // the request in the worker's hands, or none
};

// Gives up a wait of the master during the failed-call clean-up: acts only on the master thread,
// while the clean-up runs, for a record with a queue. Without force, a record that still
// tolerates time-outs loses one and nothing else happens. Otherwise the worker that serves the
// pending request (or else the record's own server) is cancelled when it is still running: its
// entry gets state 5 before pthread_cancel, so a second pass leaves it alone. A pending request
// is then answered in the worker's place: its failure words cleared, its completion flag set, it
// is put at the back of the wait's queue, which wakes the wait. Finally the record is cleared.
void vh_cancel_wait(WaitRecord* wait, int force);

// The master's current wait (kept with the sort core's workers, so it outlives a wait left by an
// error); none while the invocation has no workers.
WaitRecord* vh_master_wait();

// Run on a monitor time-out for the queue whose removal waits there: when the master's current
// wait is on that queue, vh_cancel_wait(wait, flag).
void vhqueue_timeout_hook(InvocationQueue* queue, int flag);
