// Invocation queues between an invocation's master thread and its workers, and the master's
// waiting loop that keeps serving the workers' answers while it waits.
//
// A queue's links change only under the invocation's queue monitor; its own counting monitor
// (available = items not yet taken) lets a taker sleep until an item arrives. Lock order: the
// queue's own monitor, then the queue monitor. Side is 1 for the master thread, 0 for a worker;
// each side recycles queue nodes through its own free list.
#pragma once

#include <cstdint>

struct EngineMonitor;
struct WorkerRecord;
struct IoRequest;

struct QueueNode {
  QueueNode* next;
  void* item;
};

struct InvocationQueue {
  EngineMonitor* monitor;  // kind 1: available = items not yet taken
  std::int32_t count;
  QueueNode* head;
  QueueNode* tail;
  std::int64_t reserved[3];
};

// Makes the invocation's queue monitor on first use; 1 when it exists, 0 when it cannot be made.
int vhqueue_monitor_ensure();

// A new queue (internal error VHINITQ case 1 without the queue monitor).
InvocationQueue* vhinitq();

// Puts the item at the front / at the back and wakes a waiting taker.
void vhaddtq(InvocationQueue* queue, void* item, int side);
void vhaddbq(InvocationQueue* queue, void* item, int side);

// Waits for and takes the front item.
void* vhrmtq(InvocationQueue* queue, int side);

// The item count (VHNUMELQ case 1 for no queue).
std::int32_t vhnumelq(InvocationQueue* queue);

// Destroys the queue's monitor and frees it (VHDELQ case 1 for no queue).
void vhdelq(InvocationQueue* queue);

// Set while the master is inside a queue operation.
int vhqueue_master_busy();

// Raises a pending stop request, then asks the predicate until it answers non-zero, serving the
// master's request queue between the questions. Between questions with nothing to serve the
// thread sleeps until any queue gets an item or two milliseconds have passed; it never spins.
// Returns the predicate's answer.
int vh_wait_until(int (*predicate)(void* argument, void* data), void* argument, void* data);

// Waits until the active-worker count is below 1.
void vh_wait_workers_ended();

// Waits until no worker in state 0, 1 or 3 has its busy flag set.
void vh_wait_workers_idle();

// Waits until the request's completion flag is set.
void vh_wait_io_request(IoRequest* request);

// Takes one item from the master's request queue and handles it by its kind.
void vhprres();

// Repeats vhprres until the request queue is empty.
void vh_serve_requests();

// Posts the final release to the worker's queue as the master.
void vhworker_post_release(WorkerRecord* worker);
