// Thread-specific keys of the engine core and the per-thread invocation record.
//
// Two process-wide keys exist while any invocation lives: the current-record key (the record the
// calling thread is attached to) and the own-record key (set only by worker threads, their own
// record). A worker's record carries a private thread block, so its error frames, pending
// messages and cloned memory stay its own while everything else of the invocation is shared.
#pragma once

#include <cstdint>

struct ThreadBlock;  // the five-word prefix of an InvocationContext (vhinvoc.h)

// A thread's invocation: the handle and, for a worker, its private thread block (or none).
struct ThreadRecord {
  std::int32_t handle;
  ThreadBlock* block;
};

// Creates both keys once under the key mutex. 42, or 184 when a key cannot be created (the
// first is deleted again when the second fails).
int vhtsd_create_keys();

// Deletes both keys under the key mutex. 42, or 184 when a deletion fails.
int vhtsd_delete_keys();

// Stores the calling thread's current (attached) record. 42, or 184 when refused.
int vhtsd_set_current(ThreadRecord* record);

// Stores a worker thread's own record. 42, or 184 when refused.
int vhtsd_set_own(ThreadRecord* record);

// The calling thread's current record; none before the keys exist.
ThreadRecord* vhtsd_current();

// The calling worker thread's own record; none before the keys exist.
ThreadRecord* vhtsd_own();

// A record for the handle with a zeroed thread block (C allocation); none when memory is short.
ThreadRecord* vhthread_record_new(std::int32_t handle);

// Releases the thread's cloned-memory map, frees the block and the record, clears the pointer.
void vhthread_record_free(ThreadRecord** record);
