// Worker-served files: opens, seeks and limit resets run by the I/O worker of the file's device.
// See vhafopen.h.
//
// Every request made here has a FileRequest as its reply target; the reply processing
// (vhpiores) completes the target in the engine thread, so the waits below only watch the
// target's completion flag while they serve the invocation's request queue.
#include "engine/records/vhafopen.h"

#include <errno.h>

#include <atomic>
#include <cstring>

#include "engine/api/InvocationContext.h"
#include "engine/api/vhbusy.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhhostpath.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhqueue.h"
#include "engine/api/vhshm.h"
#include "engine/definitions/vhgetrq.h"
#include "engine/records/EngineFile.h"
#include "engine/records/vhfreq.h"
#include "engine/sort/vhioreq.h"
#include "engine/tasks/vhppctl.h"
#include "engine/sort/vhworker.h"

namespace {

constexpr std::int32_t kMemoryPrivate = 5;

// Waits, serving the request queue, until the reply target is complete.
void waitForReply(FileRequest* target, IoRequest* block) {
  vh_cleanup_wait_register(block);
  vh_wait_until(
      [](void* request, void*) {
        auto* t = static_cast<FileRequest*>(request);
        return std::atomic_ref<int32_t>(t->complete).load(std::memory_order_acquire);
      },
      target, nullptr);
  vh_cleanup_wait_clear();
}

// A new I/O worker on a queue of its own, counted as started; none when it cannot be made
// (counted as an attempt only).
WorkerRecord* newWorker() {
  if (vhqueue_monitor_ensure() == 0) return nullptr;
  InvocationQueue* queue = vhinitq();
  if (queue == nullptr) return nullptr;
  WorkerRecord* worker = vhcrserp(queue, kWorkerIo);
  vhppctl_count_io_start(worker != nullptr ? 1 : 0);
  if (worker == nullptr) vhdelq(queue);
  return worker;
}

void attach(DeviceEntry* entry, WorkerRecord* worker) {
  entry->ioWorker = worker;
  entry->workerQueue = worker != nullptr ? worker->queue : nullptr;
}

// The worker and queue of a worker-served file; a file without them is an internal error.
WorkerRecord* workerOf(const EngineFile* file, const char* traceId) {
  if (file->device == nullptr || file->device->ioWorker == nullptr) vhinterr(traceId, 2);
  return static_cast<WorkerRecord*>(file->device->ioWorker);
}

// Runs a seek (kIoSeek) or limit reset (kIoClearLimit) of the file in its worker: waits until
// the file has nothing in flight, gives the reply target the file's next sequence number (which
// must be the next to complete) and waits for the reply. The block stays with the caller.
IoRequest* runFileOperation(EngineFile* file, int32_t operation, int64_t argument,
                            int32_t secondArgument, const char* traceId) {
  WorkerRecord* worker = workerOf(file, traceId);
  IoRequest* block = vh_get_io_request();
  FileRequest* target = vhfile_new_request();
  target->file = file;
  IoPart* part = block->part;
  part->replyTarget = target;
  part->engineFile = file;
  part->operation = operation;
  part->argument = argument;
  part->secondArgument = secondArgument;
  vh_wait_until_done(file);
  vhfile_take_sequence(target);
  if (target->sequence != file->completionCounter) vhinterr(traceId, 1);
  vhbusy_enter(4);
  vh_queue_worker_request(worker->queue, &part->envelope);
  waitForReply(target, block);
  vh_free_request(&target);
  part->replyTarget = nullptr;
  return block;
}

}  // namespace

InvocationQueue* vhdevice_get_worker(DeviceEntry* entry, InvocationQueue* replyQueue,
                                     WorkerRecord** previous, int32_t* reused) {
  // Workers reply to the invocation's request queue, which making a worker makes if needed.
  (void)replyQueue;
  *reused = 0;
  if (*previous == nullptr) {
    if (entry->ioWorker != nullptr) {
      *reused = 1;
      *previous = static_cast<WorkerRecord*>(entry->ioWorker);
      return static_cast<InvocationQueue*>(entry->workerQueue);
    }
    if (vhppctl_can_start_io_worker() == 0) return nullptr;
    WorkerRecord* worker = newWorker();
    if (worker == nullptr) return nullptr;
    attach(entry, worker);
    *previous = worker;
    return worker->queue;
  }
  // The previous worker could not open the file: another one, existing or new.
  WorkerRecord* worker = vh_pick_worker(*previous, nullptr, kWorkerIo);
  if (worker != nullptr) {
    *reused = 1;
  } else if (vhppctl_can_start_io_worker() != 0) {
    worker = newWorker();
  }
  if (worker == nullptr) return nullptr;
  attach(entry, worker);
  *previous = worker;
  return worker->queue;
}

int vhafopen(FileDefinition* definition, int flags, int mode, int* descriptor) {
  const ParallelProcessingControl* control = vhppctl_get();
  if (control == nullptr || control->memoryKind != kMemoryPrivate) vhinterr("VHAFOPEN", 1);
  // Object I/O files are opened by their object in the engine thread.
  if (definition->objectIo != nullptr || definition->device == nullptr) return kWorkerOpenNoWorker;

  FileRequest* target = vhfile_new_request();
  IoRequest* block = vh_get_io_request();
  IoPart* part = block->part;
  part->operation = kIoOpen;
  part->replyTarget = target;
  // The worker opens the local path (host prefix removed), copied into the shared pool.
  char* local = nullptr;
  vhparse_host_path(definition->path, definition->pathLength, nullptr, &local, nullptr, nullptr);
  const size_t length = std::strlen(local);
  auto* path = static_cast<char*>(vhgtshmf(static_cast<int64_t>(length) + 1));
  std::memcpy(path, local, length + 1);
  vhfrmef(reinterpret_cast<void**>(&local));
  part->path = path;
  part->openFlags = flags;
  part->openMode = static_cast<mode_t>(mode);
  part->givenDescriptor = *descriptor;
  part->direct = definition->direct;

  auto release = [&] {
    void* copy = path;
    vhfrshmf(&copy);
    vh_free_io_request(&block);
    vh_free_request(&target);
  };

  WorkerRecord* worker = nullptr;
  int32_t reused = 0;
  InvocationQueue* queue = vhdevice_get_worker(definition->device, vh_get_request_queue(), &worker,
                                               &reused);
  while (queue != nullptr) {
    target->status = 0;
    target->complete = 0;
    part->descriptor = -1;
    part->error = 0;
    part->direct = definition->direct;
    vhbusy_enter(4);
    vhaddtq(queue, &part->envelope, 1);
    waitForReply(target, block);
    if (part->descriptor == -1) {
      const int error = part->error;
      if (error == EMFILE && reused == 0) {
        queue = vhdevice_get_worker(definition->device, vh_get_request_queue(), &worker, &reused);
        continue;
      }
      release();
      errno = error;
      return error == EMFILE ? kWorkerOpenNoWorker : kWorkerOpenFailed;
    }
    *descriptor = part->descriptor;
    definition->terminal = part->terminal;
    definition->direct = part->direct;
    release();
    ++*worker->load;
    return kWorkerOpenDone;
  }
  release();
  return kWorkerOpenNoWorker;
}

int vhafopen_served_by_worker(EngineFile* file) {
  if (file->workerServed == 0) return 0;
  const auto* worker =
      file->device != nullptr ? static_cast<const WorkerRecord*>(file->device->ioWorker) : nullptr;
  if (worker != nullptr && worker->state == 0 && worker->queue != nullptr) return 1;
  file->workerServed = 0;
  return 0;
}

double vhaseek(EngineFile* file, double offset, int whence) {
  IoRequest* block = runFileOperation(file, kIoSeek, static_cast<int64_t>(offset), whence, "VHASEEK");
  const auto result = static_cast<double>(block->part->position);
  const int error = block->part->error;
  vh_free_io_request(&block);
  if (result == -1.0) errno = error;
  return result;
}

void vhafrwub(EngineFile* file, int which) {
  IoRequest* block = runFileOperation(file, kIoClearLimit, which, 0, "VHAFRWUB");
  vh_free_io_request(&block);
  vhfile_reset_limit(file, which);
}
