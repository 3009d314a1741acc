// Engine services beside the conversions; see vhengsvc.h.
#include "engine/conversions/vhengsvc.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <string>
#include <cstring>

#include "common/Generic/Utilities/TerminalChecks.h"
#include "engine/api/InvocationContext.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhlist.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhqueue.h"
#include "engine/api/vhworker.h"
#include "engine/definitions/vhgetrq.h"
#include "engine/records/EngineFile.h"
#include "engine/records/vhfile.h"
#include "engine/sort/vhioreq.h"
#include "engine/sort/vhworker.h"

namespace {

constexpr int kMsgSystemError = 551;
constexpr int kMsgOpen = 12;

std::atomic<int32_t> gLevelMode{0};

// The request must be on the started list. Its node is deleted there first, and listElement takes
// the new node because it would otherwise still name the deleted one, which the next move would
// use.
void moveTo(EngineList* to, FileRequest* request) {
  FileServices* services = vhfile_services();
  vhlsdel(services->started, request->listElement);
  request->listElement = vhlist_append(to, request);
}

// The requests of the list join the started ones; each keeps its own list node.
void flush(EngineList* from) { vh_splice_lists(vhfile_services()->started, from); }

}  // namespace

void vh_phase1_cleanup() {
  vh_workers_end_kind(kWorkerCpu);
  InvocationQueue* requests = vh_get_request_queue();
  // The queue goes only when no worker is active, the invocation has no sort workers and no
  // request is waiting. The pointer is cleared after the deletion so that the context does not
  // keep a dangling queue.
  if (requests != nullptr && vhworker_active_count() < 1 && vhctx()->sortWorkers == nullptr &&
      vhnumelq(requests) == 0) {
    vhdelq(requests);
    vhctx()->runtime.requestQueue = nullptr;
  }
}

// The second list is made on first use and later calls change nothing, so the functions that touch
// that list call this first.
void vh_io_package_init() {
  FileServices* services = vhfile_services();
  if (services->second == nullptr) services->second = vhlist_new();
}

void vh_io_package_complete_first(FileRequest* request) { moveTo(vhfile_services()->held, request); }

void vh_io_package_complete_second(FileRequest* request) {
  vh_io_package_init();
  moveTo(vhfile_services()->second, request);
}

void vh_io_package_flush_first() { vh_flush_io_package(); }

void vh_io_package_flush_second() {
  vh_io_package_init();
  flush(vhfile_services()->second);
}

void vh_wait_io_second() {
  vh_io_package_init();
  vh_wait_until(
      [](void*, void*) { return vhlist_first(vhfile_services()->second) != nullptr ? 1 : 0; },
      nullptr, nullptr);
}

void vh_wait_io_any() {
  vh_io_package_init();
  vh_wait_until(
      [](void*, void*) {
        const FileServices* services = vhfile_services();
        return vhlist_first(services->held) != nullptr ||
                       vhlist_first(services->second) != nullptr
                   ? 1
                   : 0;
      },
      nullptr, nullptr);
}

int vh_io_package_has_items(void*, void*) {
  return vhlist_first(vhfile_services()->started) != nullptr ? 1 : 0;
}

int vh_file_requests_done(void* file, void*) {
  auto* f = static_cast<EngineFile*>(file);
  // Acquire order lets the caller see the writes made before a releasing update of the counter. A
  // file without requests passes at once (0 against 0); with 3 issued and 2 completed the answer
  // is 0.
  const int32_t done = std::atomic_ref<int32_t>(f->completionCounter).load(std::memory_order_acquire);
  return done >= f->requestCounter ? 1 : 0;
}

int vh_io_request_done(void* request, void*) {
  return std::atomic_ref<int32_t>(static_cast<IoRequest*>(request)->completed)
             .load(std::memory_order_acquire);
}

int vh_close_file_by_worker(EngineFile* file, int* error) {
  auto* worker = file->device != nullptr ? static_cast<WorkerRecord*>(file->device->ioWorker)
                                         : nullptr;
  // The close runs in the calling thread when the file is not worker-served, has no I/O worker, or
  // the worker's state is not 0; the worker's file count is then left alone.
  if (file->workerServed == 0 || worker == nullptr || worker->state != 0) {
    const int result = file->close(file);
    if (result == -1) *error = vh_errno_value();
    return result;
  }
  // The close must not overtake requests still issued for the file, so these are waited for first.
  // During error cleanup that wait is skipped.
  if (vhctx()->inErrorCleanup == 0) vh_wait_until_done(file);
  IoRequest* block = vh_get_io_request();
  block->part->operation = kIoClose;
  block->part->engineFile = file;
  vh_start_io_request(worker, block);
  vh_wait_worker_request(block);
  const int result = block->part->result;
  if (result == -1) {
    *error = block->part->error;
  } else {
    // The count is tested before it is lowered, so it cannot drop below zero. A failed close does
    // not come here and leaves the count as it was.
    if (worker->load == nullptr || *worker->load == 0) vhinterr("VHDELLOD", 1);
    --*worker->load;
  }
  vh_free_io_request(&block);
  return result;
}

void* vhopen_engine_file(FileDefinition* d) {
  // A descriptor marked for reopening does not count as open, so its definition takes the path
  // branch below.
  const bool descriptorOpen = d->descriptorRecord != nullptr &&
                              d->descriptorRecord->descriptor >= 0 &&
                              d->descriptorRecord->reopen == 0;
  if (d->standardStream != 0 || descriptorOpen) return vhfile_open(d);
  const std::string path(d->path, static_cast<size_t>(d->pathLength));
  int flags = O_CREAT | O_EXCL | O_CLOEXEC;
  struct stat status {};
  // stat follows a symbolic link and lstat does not, so ENOENT from the first and success from the
  // second mean a link whose target is missing. O_EXCL would refuse such a link with EEXIST, so it
  // is dropped for this case.
  if (stat(path.c_str(), &status) != 0 && errno == ENOENT && lstat(path.c_str(), &status) == 0) {
    flags = O_CREAT | O_CLOEXEC;
  }
  const int32_t access = d->access & (kAccessRead | kAccessWrite);
  if (access == kAccessWrite) flags |= O_WRONLY;
  if (access == (kAccessRead | kAccessWrite)) flags |= O_RDWR;
  const int mode = (d->access & kAccessSortwork) != 0 ? 0600 : 0666;
  int32_t direct = 0;
  const int descriptor = vhsfopen_path(path.c_str(), flags, mode, -1, &direct);
  if (descriptor < 0) {
    // errno is copied at once because later calls may change it; the message insert takes the
    // address of the copy.
    const int32_t error = errno;
    vhperr_raise(kMsgOpen, 1024, 2, kInsertText, d->path, d->pathLength, kInsertSystemError,
                 &error, 4);
  }
  return vhfilstr(d, descriptor);
}

// The tail is read only when the head is set, so a null head is enough to start an empty list. The
// node's first word is overwritten, so the node must not still be linked through it elsewhere.
void vh_list_append_tail(void** head, void** tail, void* node) {
  *static_cast<void**>(node) = nullptr;
  if (*head == nullptr) {
    *head = node;
  } else {
    *static_cast<void**>(*tail) = node;
  }
  *tail = node;
}

int vh_fast_path_allowed(int reformat, int condition, int output, int summary, int firstCheck,
                         int secondCheck, int candidate) {
  if (reformat != 0 || condition != 0 || output != 0 || summary != 0) return 0;
  if (firstCheck != 0 || secondCheck != 0) return 0;
  return candidate;
}

void vh_set_level_mode(int32_t value) { gLevelMode.store(value, std::memory_order_relaxed); }

int32_t vh_get_level_mode() { return gLevelMode.load(std::memory_order_relaxed); }

int vh_warn_terminal_check() {
  const char* call = nullptr;
  int err = 0;
  const int answer = is_interactive_session(&call, &err);
  // The call name starts as null and so tells whether a system call failed. The message does not
  // alter the answer, which is returned either way.
  if (call != nullptr) {
    vhperr(kMsgSystemError, 2, nullptr, 2, kInsertText, call, static_cast<int>(std::strlen(call)),
           kInsertInteger, &err, 4);
  }
  return answer;
}
