// I/O request blocks: the work of I/O workers. A block is a WorkerRequest of kind 0 whose
// payload is a fixed I/O part naming the operation, the file and its arguments and results.
// Blocks live on a per-invocation free list, so a request costs no allocation after its first
// use; the free list is used by the master only (workers get a block through their queue and
// hand it back through the reply queue).
//
// The transfer of an operation 2 or 3 is either an engine file's request (its package read or
// write routine runs on the worker) or a sortwork transfer (the sortwork layer's own transfer on
// the file's descriptor).
#pragma once

#include <sys/types.h>

#include <cstdint>

#include "engine/sort/vhworker.h"

struct FileRequest;
struct EngineFile;
struct SortworkRequest;
struct InputRead;
struct SortworkFile;
struct StepTraceTable;

// Operations of an I/O part.
constexpr std::int32_t kIoOpen = 0;
constexpr std::int32_t kIoClose = 1;
constexpr std::int32_t kIoRead = 2;
constexpr std::int32_t kIoWrite = 3;
constexpr std::int32_t kIoSeek = 4;
constexpr std::int32_t kIoFlush = 5;
constexpr std::int32_t kIoClearLimit = 6;

struct IoPart {
  IoRequest* link;               // next free block while this one is on the free list
  // The engine-file request the reply completes (vhpiores); none for the sortwork layer's own
  // requests, whose waiter watches the block's completion flag.
  FileRequest* replyTarget;
  FileRequest* fileRequest;      // engine-file transfer (operations 2, 3)
  SortworkRequest* transfer;     // sortwork transfer (operations 2, 3)
  InputRead* inputRead;          // phase-1 input read (operation 2)
  std::int32_t operation;
  EngineFile* engineFile;        // the engine file of an engine-file transfer
  SortworkFile* file;            // the sortwork file of operations 1, 4, 5, 6
  const char* path;              // open: the path
  std::int32_t openFlags;        // open settings
  mode_t openMode;
  std::int32_t givenDescriptor;  // open: a descriptor to keep instead of opening (-1 none)
  std::int32_t direct;           // open: O_DIRECT wanted (in), used (out)
  std::int64_t argument;         // seek offset; limit to clear (1 end of file, 2 write limit)
  std::int32_t secondArgument;   // seek origin
  // Results.
  std::int32_t descriptor;       // open: the descriptor, -1 on failure
  std::int32_t error;            // errno of a failed open, close or seek
  std::int32_t terminal;         // open: isatty
  std::int32_t result;           // close result; flush 1 done, 0 failed
  std::int64_t position;         // seek: the new offset
  // Clock ticks and user CPU ticks around a transfer while the time trace is on, else zeros.
  std::int64_t clockBefore;
  std::int64_t clockAfter;
  std::int64_t cpuBefore;
  std::int64_t cpuAfter;
  WorkerRequest envelope;        // the request queued to the worker
};

// A block from the invocation's free list, or a new one with a new I/O part; its envelope is a
// kind-0 request whose completion flag is the block.
IoRequest* vh_get_io_request();

// Puts the block on the invocation's free list and clears the caller's pointer.
void vh_free_io_request(IoRequest** block);

// Clears the block's part for a new operation (the free-list link and the envelope stay).
void vh_io_request_reset(IoRequest* block);

// Queues the block to the worker; the master waits for it with vh_wait_worker_request.
void vh_start_io_request(WorkerRecord* worker, IoRequest* block);

// Runs the payload's operation on the calling thread (a worker, or the master when transfers
// run inline). Seeks, flushes and limit resets act on the engine file when the part names one,
// else on the sortwork file. A code above 6 is internal error "VHSIOREQ" 1.
void vhsioreq(IoPart* part, StepTraceTable* trace);

// Runs the payload's transfer and measures its elapsed clock ticks; a code other than 2 or 3 is
// internal error "VHSRWISF" 1.
void vhsrwisf(IoPart* part);

// Reads the bytes of a file that lie after its last whole block through a one-page mapping:
// 1 when done (*remaining lowered by the bytes copied to destination), 0 with *error (0 when
// ordinary reads must do it: the tail is a page or longer).
int vh_read_file_tail(int fd, double transferLength, double currentPosition,
                      unsigned char* destination, std::int64_t* remaining, int* error);

// Completion of a sortwork read: waits for the transfer when it is in flight and answers its
// status. Reads that fill a merge input's pointer table ahead are not made yet, so every read
// completes through the ordinary read check (vhswrdp) that the caller runs next.
int vhSortWorkReadCheck(SortworkRequest* request, int finalFlag);

// A buffer of a set: busy while its write is in flight, empty while it holds no data.
struct MergeBufferEntry;
struct MergeBufferSet;
// The first buffer of the set that is neither busy nor empty, or none.
MergeBufferEntry* vh_first_ready_buffer(MergeBufferSet* set);

// On the master: stores (or clears) the I/O request the thread is about to wait for, so that
// clean-up after an error can find it.
void vh_cleanup_wait_register(IoRequest* request);
void vh_cleanup_wait_clear();
// The request the master is waiting for, or none.
IoRequest* vh_cleanup_wait_request();
