// Worker records and the requests that travel between an invocation's master and its workers.
#pragma once

#include <sys/types.h>

#include <cstdint>

struct ThreadHolder;
struct EngineMonitor;
struct InvocationQueue;

// One engine worker. State 2 means ended, 4 failed; states 0, 1 and 3 are working states.
struct WorkerRecord {
  std::int32_t state;
  std::int32_t busy;        // set while the worker has work in hand (accessed atomically)
  ThreadHolder* thread;     // thread mode
  pid_t process;            // process mode
  InvocationQueue* queue;   // the worker's own request queue
  std::int32_t releasing;   // the final release was posted
  // Set by the worker's own exit path under the worker table's lock (vhworker_mark_exited): 1
  // the worker has ended without posting its end to the master, 2 it posted its end first (the
  // master's queue settles it); and the severity of its current message then (0 for none).
  std::int32_t exited;
  std::int32_t exitSeverity;
  EngineMonitor* tableLock;  // the worker table's lock, set when the worker is registered
};

// An I/O request; the master waits for its completion flag.
struct IoRequest {
  std::int32_t completed;  // accessed atomically
};

// A request or an answer on a queue. Kinds on the master's queue: 0 and 1 I/O completions,
// 2 worker ended, 4 worker failed. Kind 2 on a worker's queue: the final release.
struct WorkerRequest {
  std::int32_t kind;
  WorkerRecord* worker;
  IoRequest* io;
  void* payload;
};

// Payload of a final release: the worker and two 4-byte cells.
struct ReleasePayload {
  WorkerRecord* worker;
  std::int32_t cells[2];
};

// Marks an I/O request complete (request kinds 0 and 1 on the master's queue).
void vhio_complete(IoRequest* request);
