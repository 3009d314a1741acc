// Worker threads of the sort core and the requests that travel between an invocation's master
// (the thread that drives the run) and its workers.
//
// A worker is a thread of the calling process that owns one request queue, takes requests from
// it one at a time, runs each and hands it back on the invocation's request queue (the reply
// queue the master serves while it waits). I/O workers carry out transfers of the files they
// serve; CPU workers run the steps of phase 1 and of the merge. CPU workers share one queue.
//
// How many workers may exist is planned once per invocation (vhppctl); workers are made lazily
// within those counts. A request is one batch of work (a whole memory load, a whole output
// block, one multi-block transfer): nothing is queued per record.
//
// Rules for whoever hands work to a worker:
//   - A request and everything it points to belong to the worker from the moment it is queued
//     until the master has seen its reply (vh_wait_worker_request); the master neither reads nor
//     frees it in between.
//   - Work run on a worker may allocate from the invocation's general and large-block areas (they
//     lock while workers exist) but must not touch the permanent area, the sortwork bookkeeping
//     or any state the master changes meanwhile.
//   - An error raised on a worker ends that worker: it reports its messages, sends one failure
//     reply (kind 4) and the master's wait raises message 77.
//   - vh_workers_end stops every worker of the invocation; vh_sort_core_end calls it before the
//     sortwork files close, also after a failed run.
//
// Use from the master:
//   CPU work: StepContext* s = vh_start_phase1_step(kStepSort, load);   (vhstep.h; runs inline
//             when the plan gives no CPU worker) ... vh_wait_step(s); then take the completion
//             with vh_take_step_completion / vhPh1CpuCheck as for an inline step. A step's data
//             must be private to it while it runs (a load's own KeyCompareContext copy, an
//             output's own buffer); the worker attaches its own DistributionSortState.
//   I/O work: IoRequest* r = vh_get_io_request(); fill r->part (vhioreq.h);
//             vh_start_io_request(worker, r); ... vh_wait_worker_request(r); vh_free_io_request(&r).
//             Sortwork transfers do this through vhsw_start_transfer / vhsw_wait_transfer.
#pragma once

#include <sys/types.h>

#include <cstdint>

#include "engine/fields/RecordInstance.h"

struct ThreadHolder;
struct ThreadRecord;
struct EngineMonitor;
struct InvocationQueue;
struct WorkerEntry;
struct WorkerRequest;
struct StepContext;
struct StepTraceTable;
struct DistributionSortState;

// Worker kinds.
constexpr std::int32_t kWorkerIo = 0;
constexpr std::int32_t kWorkerCpu = 1;

// Request kinds on a worker's queue; kind 4 only in a failure reply.
constexpr std::int32_t kRequestIo = 0;
constexpr std::int32_t kRequestStep = 1;
constexpr std::int32_t kRequestRelease = 2;
constexpr std::int32_t kRequestStop = 3;
constexpr std::int32_t kRequestFailed = 4;

// Message 603 (NTAI): the number of threads available is insufficient for optimum performance.
constexpr int kMsgThreadsInsufficient = 603;

// One engine worker. State 2 means ended, 4 failed; states 0, 1 and 3 are working states.
struct WorkerRecord {
  std::int32_t state;
  std::int32_t busy;        // set while the worker has work in hand (accessed atomically)
  ThreadHolder* thread;     // thread mode
  pid_t process;            // process mode
  InvocationQueue* queue;   // the worker's own request queue (the shared one of CPU workers)
  std::int32_t releasing;   // the final release was posted
  // Set by the worker's own exit path under the worker table's lock (vhworker_mark_exited): 1
  // the worker has ended without posting its end to the master, 2 it posted its end first (the
  // master's queue settles it); and the severity of its current message then (0 for none).
  std::int32_t exited;
  std::int32_t exitSeverity;
  EngineMonitor* tableLock;  // the worker table's lock, set when the worker is registered
  // Made by vhcrserp.
  std::int32_t kind;                // kWorkerIo or kWorkerCpu
  std::int32_t index;               // the number of workers before it + 1
  std::int32_t* load;               // files the worker serves (I/O workers), the count below
  std::int32_t loadCount;
  std::int32_t candidate;           // used while choosing the least-loaded worker
  WorkerRequest* replyBlock;        // the worker's failure reply
  WorkerEntry* entry;               // its entry in the failed-call registry
  ThreadRecord* threadRecord;       // its own error frames and pending messages
  DistributionSortState* dsort;     // the worker's own distribution sort tables
  std::int32_t aborts;              // failures seen by the worker's loop
  // The worker thread's own current record, made current in its block when the thread starts.
  RecordInstance record;
  ValueEvaluationState recordState;
};

// An I/O request; the master waits for its completion flag. The I/O payload is made with the
// block and kept with it (vhioreq.h).
struct IoPart;
struct IoRequest {
  std::int32_t completed;  // accessed atomically
  IoPart* part;
  IoRequest* freeLink;     // the invocation's free list
};

// A request or an answer on a queue. Kinds on the master's queue: 0 and 1 completions (the
// completion flag is io's), 2 worker ended, 4 worker failed. Kinds on a worker's queue: 0 I/O
// (io->part is the payload), 1 CPU step, 2 final release, 3 stop.
struct WorkerRequest {
  std::int32_t kind;
  WorkerRecord* worker;     // on a reply: the worker that handled it
  IoRequest* io;            // the completion flag (kinds 0 and 1)
  void* payload;
  std::int32_t workerIndex; // written by the worker when it replies
  std::int32_t stepCode;    // kind 1: the step type
  StepContext* step;        // kind 1: the step to run
  std::int32_t failure[2];  // kind 4: the failing message's number and severity
};

// Payload of a final release: the worker and two 4-byte cells.
struct ReleasePayload {
  WorkerRecord* worker;
  std::int32_t cells[2];
};

// Marks an I/O request complete (request kinds 0 and 1 on the master's queue).
void vhio_complete(IoRequest* request);

// Makes a worker of the kind serving the queue and registers it; its record, or none after
// performance warning 603 (the invocation then makes no further worker).
WorkerRecord* vhcrserp(InvocationQueue* queue, std::int32_t kind);

// The invocation's CPU work queue, starting one more CPU worker when every started one is busy
// and the plan allows another; none when steps must run inline.
InvocationQueue* vh_cpu_work_queue();

// 1 when another CPU worker should be made: fewer started than planned, the worker setting on
// and every started CPU worker busy with a step.
int vh_want_cpu_worker();

// The thread entry of a worker: blocks SIGINT, SIGQUIT and SIGTERM, binds the worker's own
// thread record (its error frames and pending messages) and runs the request loop.
void* vh_worker_thread_main(void* startRecord);

// Waits, serving the master's request queue, until every request started on the engine file
// is complete; used before the file's next request is queued to its worker.
struct EngineFile;
void vh_wait_until_done(EngineFile* file);

// The least-loaded worker of a kind other than current (the first on equal loads) and its
// queue; none when there is no such worker.
WorkerRecord* vh_pick_worker(WorkerRecord* current, InvocationQueue** queue, std::int32_t kind);

// A worker's load: the count of files it serves. Internal error "VHGETLOD" 1 without a count.
std::int32_t vhgetlod(const WorkerRecord* worker);

// An I/O worker for a new device: a new one while fewer than planned exist, else the
// least-loaded one; none when transfers must run inline. The chosen worker's load counts one
// more file.
WorkerRecord* vh_io_worker_for_device();

// Queues a request at the back of the worker queue (master side). The request's completion
// flag is cleared first.
void vh_queue_worker_request(InvocationQueue* queue, WorkerRequest* request);

// Serves the master's request queue until the flag is set (blocking between replies). A worker
// failure raises message 77 here.
void vh_wait_worker_request(IoRequest* flag);

// The request loop of a worker; returns when the loop ends (final release, stop or failure).
void vhserreq(InvocationQueue* queue, WorkerRecord* self);

// Runs one CPU step on the calling worker with its own tables and copies.
void vhscpreq(WorkerRequest* request, WorkerRecord* self);

// Frees the tables of the worker's own distribution sort state.
void vh_worker_final_release(WorkerRequest* request, WorkerRecord* self);

// The failure path of a worker's loop: code 1 stopped by request, 2 failed by an error.
void vhsabort(std::int32_t code, WorkerRecord* self);

// Ends every worker of the invocation: final releases to the living ones, joins, forgets the
// queues. Nothing when none was made. Safe on the failure path.
void vh_workers_end();
// The same for the workers of one kind (kWorkerIo or kWorkerCpu); the others stay.
void vh_workers_end_kind(std::int32_t kind);

// The master has seen the reply of a CPU step.
void vh_note_step_reply();

// The invocation's free list of I/O request blocks (vhioreq): a free block or none; give puts one
// back.
IoRequest* vh_worker_pool_take_io();
void vh_worker_pool_give_io(IoRequest* block);

// Number of CPU steps handed to workers whose replies the master has not seen yet.
std::int32_t vh_cpu_steps_in_flight();

// The calling thread's errno.
int vh_errno_value();
