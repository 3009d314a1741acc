// Worker registry and busy counters of an invocation, as the failed-call clean-up uses them.
#pragma once

#include <cstdint>

struct WorkerRecord;
struct InvocationQueue;
struct EngineList;
struct EngineListNode;
struct WorkerEntry;

struct BusyCounters {
  int32_t counts[5];
};

// Stops the workers of a kind and waits for them; kind 2 means every worker.
void vhworker_stop_kind(int kind);
// Stops every worker of the invocation at once (failed-call clean-up).
void vhworker_stop_all_now();
// Waits for the worker to end: a worker process through waitpid when the invocation's workers
// are processes, else by joining its thread; the entry is marked finished.
void vh_wait_worker(WorkerEntry* worker);
// Sets every counter to 0; nothing without counters.
void vhbusy_reset(BusyCounters* counters);

// Enters the worker into the invocation's worker table (made with its lock on first use, on the
// master thread before any worker of the invocation starts).
void vh_worker_register(WorkerRecord* worker);
// The worker's exit path: under the table's lock, marks the worker ended with the severity of
// its current message (0 for none); endPosted is 1 when it has posted its end to the master's
// queue. Called by the ending worker itself, before its thread ends.
void vhworker_mark_exited(WorkerRecord* worker, int32_t severity, int32_t endPosted);
// Calls visit for each entry of the worker table in order under the table's lock until visit
// answers non-zero; answers that entry, or none.
WorkerRecord* vhworker_find_locked(int (*visit)(WorkerRecord* worker));

// A worker of the invocation's registry.
struct WorkerEntry {
  void* identity;          // the thread id, or the process id in process mode
  InvocationQueue* queue;  // requests to the worker
  int32_t state;           // 0 running, 1 stop requested, 2 finished, 3 stop after a failure,
                           // 4 failed, 5 cancelled
  int32_t* load;           // the worker's load counter
  int32_t kind;            // the role its creator gave it
  WorkerRecord* record;
  int32_t selected;
  int32_t number;          // 1, 2, ... in order of registration
};

// Makes the registry once per invocation: the list, the active count 0, no current worker.
void vhworker_registry_init();
// Appends an entry in state 0 and counts it active.
WorkerEntry* vhworker_register(void* identity, InvocationQueue* queue, int32_t kind,
                               WorkerRecord* record, int32_t number);
// The number the next worker gets: the registry's count + 1.
int32_t vhworker_next_number();
EngineList* vhworker_registry();
int32_t vhworker_active_count();
void vhworker_active_dec();
// The entries of kind 1 in states 0, 1 or 3.
int32_t vhworker_count_kind1_alive();
void vhworker_set_current(WorkerEntry* worker);
WorkerEntry* vhworker_current();
// The entry with that worker number, or none.
WorkerEntry* vhworker_find(int32_t number);

// A zeroed list node from the general area.
EngineListNode* vhlist_new_node();
