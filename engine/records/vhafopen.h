// Worker-served files: a file opened by an I/O worker keeps that worker for its whole life, and
// its seeks and limit resets run there too. The engine thread queues the work and waits for the
// worker's reply, which vhpiores (vhpiores.h) completes in the engine thread.
//
// Files on one device share the device's worker (VARNHOLT_IGNORE_CONTENTION=0 gives two files
// one DeviceEntry); otherwise each file's entry gets a worker of its own while the plan allows.
#pragma once

#include <cstdint>

struct DeviceEntry;
struct EngineFile;
struct FileDefinition;
struct InvocationQueue;
struct WorkerRecord;

// Results of vhafopen.
constexpr int kWorkerOpenDone = 0;      // opened by a worker, *descriptor set
constexpr int kWorkerOpenNoWorker = 1;  // no worker: the caller opens the file itself
constexpr int kWorkerOpenFailed = 2;    // the open failed, errno set

// The queue of the I/O worker for the device entry, or none. Without a previous worker: the
// entry's own worker when it has one (*reused = 1), else a new one while the plan allows
// (*reused = 0). With a previous worker (it could not open a file): another worker, reused or
// new, which the entry keeps. *previous is the chosen worker on return.
InvocationQueue* vhdevice_get_worker(DeviceEntry* entry, InvocationQueue* replyQueue,
                                     WorkerRecord** previous, int32_t* reused);

// Opens the definition's path (flags, mode; a given descriptor other than -1 is kept) on the
// I/O worker of its device and answers kWorkerOpen*. EMFILE on a new worker moves the open to
// another worker; on a reused one the caller opens the file itself. On success the worker
// serves one more file and the definition takes the terminal and direct-I/O flags.
int vhafopen(FileDefinition* definition, int flags, int mode, int* descriptor);

// 1 while the file is served by a running I/O worker. A worker-served file whose worker has
// ended (the sort core ends its workers when its phases are done, while outputs still flush and
// close) is served by this thread from then on: its worker-served flag is cleared and 0 answered.
int vhafopen_served_by_worker(EngineFile* file);

// Seeks a worker-served file in its worker once the file has no request in flight; the new
// offset, or -1 with errno set.
double vhaseek(EngineFile* file, double offset, int whence);

// Clears a limit of a worker-served file (1 read end of file, 2 write limit) in its worker and
// in this thread.
void vhafrwub(EngineFile* file, int which);
