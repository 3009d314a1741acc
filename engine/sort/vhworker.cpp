// Worker threads of the sort core and their request loop; see vhworker.h.
//
// The pool record (InvocationContext::sortWorkers) belongs to the master: it is read and changed
// only by the thread that drives the run. Workers see their own WorkerRecord, their queue and the
// requests they are handed.
#include "engine/sort/vhworker.h"

#include <errno.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "engine/api/InvocationContext.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhlist.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhmonitor.h"
#include "engine/api/vhmsgctl.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhqueue.h"
#include "engine/api/vhshm.h"
#include "engine/api/vhthread.h"
#include "engine/api/vhtsd.h"
#include "engine/api/vhworker.h"
#include "engine/definitions/vhgetrq.h"
#include "engine/fields/RecordInstance.h"
#include "engine/fields/vherrreport.h"
#include "engine/records/EngineFile.h"
#include "engine/sort/vhchkliv.h"
#include "engine/sort/vhdasrsa.h"
#include "engine/sort/vhinmsrt.h"
#include "engine/sort/vhioreq.h"
#include "engine/records/vhpiores.h"
#include "engine/tasks/vhppctl.h"
#include "engine/sort/vhrsa.h"
#include "engine/records/vhrtsvc.h"
#include "engine/sort/vhstep.h"

// The sort core's workers of one invocation.
struct WorkerPool {
  InvocationQueue* cpuQueue;     // shared by the CPU workers
  int32_t cpuQueueMadeHere;      // the queue was made by the current vh_cpu_work_queue call
  int32_t stepsInFlight;         // CPU steps queued whose replies the master has not seen
  WorkerRecord* workers[kWorkerLimit];
  int32_t count;
  IoRequest* freeIo;             // free I/O request blocks
  IoRequest* waitedIo;           // the request the master is about to wait for
  WaitRecord masterWait;         // the master's wait for a worker's answer (vhchkliv.h)
};

namespace {

constexpr size_t kWorkerStack = 1048576;
constexpr int kMsgSemaphoreLock = 597;
constexpr int kMsgQuit = 77;
constexpr int kMsgIgnoredOnWorker = 380;
constexpr int kAbortLimit = 10;
// Time-outs of the master's wait for a release that a worker may let pass, during the failed-call
// clean-up, before it is cancelled.
constexpr std::int32_t kReleaseTimeoutsTolerated = 2;

// Whether a worker's stack is set to kWorkerStack rather than the default stack: a smaller
// default is raised to it, and under a data-size limit, which counts a thread's whole stack, a
// larger one is lowered to it.
bool workerStackChanged(size_t stack) {
  return stack < kWorkerStack || (stack > kWorkerStack && vhmem_data_limit() >= 0);
}

WorkerPool* pool(bool make) {
  InvocationContext* ctx = vhctx();
  if (ctx->sortWorkers == nullptr && make) {
    auto* p = static_cast<WorkerPool*>(vhgtmef(sizeof(WorkerPool)));
    std::memset(static_cast<void*>(p), 0, sizeof *p);
    ctx->sortWorkers = p;
  }
  return ctx->sortWorkers;
}

// The reply queue, made on first use with the monitors the workers need: the queue monitor and
// the memory monitor (the general and large-block areas lock while workers exist).
InvocationQueue* replyQueue() {
  RuntimeServices& rt = vhctx()->runtime;
  if (vh_get_request_queue() == nullptr) {
    if (vhqueue_monitor_ensure() == 0) return nullptr;
    rt.requestQueue = vhinitq();
  }
  return vh_get_request_queue();
}

struct StartRecord {
  InvocationQueue* queue;
  WorkerRecord* self;
};

// The error frame of a worker's loop: every error ends the loop.
int workerFrame(ErrorFrame*, int*) { return kFrameJump; }

}  // namespace

void* vh_worker_thread_main(void* argument) {
  auto* start = static_cast<StartRecord*>(argument);
  InvocationQueue* queue = start->queue;
  WorkerRecord* self = start->self;
  std::free(start);
  sigset_t blocked;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGINT);
  sigaddset(&blocked, SIGQUIT);
  sigaddset(&blocked, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
  vhtsd_set_current(self->threadRecord);
  vhtsd_set_own(self->threadRecord);
  recordinstance_init(&self->record);
  valueevaluationstate_init(&self->recordState);
  self->record.errorRoutine = vherrreport_value_error;
  recordinstance_set_current(&self->record, &self->recordState);
  vhserreq(queue, self);
  vhworker_mark_exited(self, self->exitSeverity, 1);
  // The master frees the thread record once it has joined the thread.
  vhtsd_set_current(nullptr);
  vhtsd_set_own(nullptr);
  return nullptr;
}

namespace {

void warnNoThread(int32_t code) {
  vhsetppa(18);
  vhperr(kMsgThreadsInsufficient, 2, nullptr, 2, kInsertInteger, &code, 4, kInsertText, "VHCRSERP",
         8);
}

std::int32_t busyCpuWorkers(const WorkerPool* p) { return p->stepsInFlight; }

std::int32_t startedCpuWorkers(const WorkerPool* p) {
  std::int32_t n = 0;
  for (int32_t i = 0; i < p->count; ++i) {
    if (p->workers[i]->kind == kWorkerCpu && p->workers[i]->state != 4) ++n;
  }
  return n;
}

}  // namespace

int vh_want_cpu_worker() {
  const WorkerPool* p = pool(false);
  if (p == nullptr) return 0;
  if (vhppctl_steps_to_workers() == 0 || vhppctl_can_start_cpu_worker() == 0) return 0;
  return startedCpuWorkers(p) <= busyCpuWorkers(p) ? 1 : 0;
}

void vh_wait_until_done(EngineFile* file) {
  vh_wait_until(
      [](void* f, void*) {
        auto* engineFile = static_cast<EngineFile*>(f);
        const int32_t done =
            std::atomic_ref<int32_t>(engineFile->completionCounter).load(std::memory_order_acquire);
        return done >= engineFile->requestCounter ? 1 : 0;
      },
      file, nullptr);
}

void vhio_complete(IoRequest* request) {
  std::atomic_ref<std::int32_t>(request->completed).store(1, std::memory_order_release);
}

WorkerRecord* vhcrserp(InvocationQueue* queue, std::int32_t kind) {
  WorkerPool* p = pool(true);
  if (p->count >= kWorkerLimit) return nullptr;
  vhthread_master();
  vhmonitor_ensure();
  if (replyQueue() == nullptr || vhctx()->runtime.memoryMonitor == nullptr) {
    warnNoThread(2);
    return nullptr;
  }
  auto* self = static_cast<WorkerRecord*>(vhgtmef(sizeof(WorkerRecord)));
  std::memset(static_cast<void*>(self), 0, sizeof *self);
  self->kind = kind;
  self->queue = queue;
  self->index = p->count + 1;
  self->load = &self->loadCount;
  self->replyBlock = static_cast<WorkerRequest*>(vhgtshmf(sizeof(WorkerRequest)));
  std::memset(static_cast<void*>(self->replyBlock), 0, sizeof(WorkerRequest));
  self->dsort = static_cast<DistributionSortState*>(vhgtmef(sizeof(DistributionSortState)));
  *self->dsort = DistributionSortState{};
  self->dsort->enabled = 1;
  int32_t code = 0;
  self->threadRecord = vhthread_record_new(vhinvocation_current());
  if (self->threadRecord == nullptr) code = 2;
  pthread_attr_t attributes;
  bool attributesMade = false;
  if (code == 0) {
    if (pthread_attr_init(&attributes) != 0) {
      code = 3;
    } else {
      attributesMade = true;
      size_t stack = 0;
      if (pthread_attr_setscope(&attributes, PTHREAD_SCOPE_SYSTEM) != 0) {
        code = 4;
      } else if (pthread_attr_getstacksize(&attributes, &stack) != 0) {
        code = 6;
      } else if (workerStackChanged(stack) &&
                 pthread_attr_setstacksize(&attributes, kWorkerStack) != 0) {
        code = 7;
      }
    }
  }
  auto* start = code == 0 ? static_cast<StartRecord*>(std::malloc(sizeof(StartRecord))) : nullptr;
  if (code == 0 && start == nullptr) code = 5;
  if (code == 0) {
    *start = StartRecord{queue, self};
    // Registered before it runs, so that the failed-call clean-up can always stop and join it.
    self->thread = vhthread_create(vh_worker_thread_main, start, &attributes);
    if (self->thread == nullptr) {
      std::free(start);
      code = 5;
    }
  }
  if (attributesMade) pthread_attr_destroy(&attributes);
  if (code != 0) {
    if (self->threadRecord != nullptr) vhthread_record_free(&self->threadRecord);
    warnNoThread(code);
    return nullptr;
  }
  vh_worker_register(self);
  self->entry = vhworker_register(&self->thread->id, queue, kind, self, self->index);
  p->workers[p->count++] = self;
  return self;
}

InvocationQueue* vh_cpu_work_queue() {
  if (vhppctl_steps_to_workers() == 0) return nullptr;
  WorkerPool* p = pool(true);
  bool madeHere = false;
  if (p->cpuQueue == nullptr) {
    if (vhppctl_can_start_cpu_worker() == 0 || replyQueue() == nullptr) return nullptr;
    p->cpuQueue = vhinitq();
    if (p->cpuQueue == nullptr) return nullptr;
    madeHere = true;
  }
  bool started = false;
  if (vh_want_cpu_worker() != 0) {
    if (vhcrserp(p->cpuQueue, kWorkerCpu) != nullptr) {
      vhppctl_count_cpu_start(1);
      started = true;
    }
  }
  if (madeHere && !started) {
    vhdelq(p->cpuQueue);
    p->cpuQueue = nullptr;
    vhsetppa(3);
    return nullptr;
  }
  return p->cpuQueue;
}

WorkerRecord* vh_pick_worker(WorkerRecord* current, InvocationQueue** queue, std::int32_t kind) {
  WorkerPool* p = pool(false);
  WorkerRecord* best = nullptr;
  if (p != nullptr) {
    for (int32_t i = 0; i < p->count; ++i) {
      WorkerRecord* w = p->workers[i];
      w->candidate = w != current && w->kind == kind && w->state == 0 ? 1 : 0;
      if (w->candidate != 0 && (best == nullptr || vhgetlod(w) < vhgetlod(best))) best = w;
    }
  }
  if (queue != nullptr) *queue = best != nullptr ? best->queue : nullptr;
  return best;
}

std::int32_t vhgetlod(const WorkerRecord* worker) {
  if (worker->load == nullptr) vhinterr("VHGETLOD", 1);
  return *worker->load;
}

WorkerRecord* vh_io_worker_for_device() {
  if (vhppctl_io_workers_in_use() == 0) return nullptr;
  WorkerRecord* worker = nullptr;
  if (vhppctl_can_start_io_worker() != 0 && replyQueue() != nullptr) {
    InvocationQueue* queue = vhinitq();
    if (queue != nullptr) {
      worker = vhcrserp(queue, kWorkerIo);
      vhppctl_count_io_start(1);
      if (worker == nullptr) vhdelq(queue);
    }
  }
  if (worker == nullptr) worker = vh_pick_worker(nullptr, nullptr, kWorkerIo);
  if (worker != nullptr) ++*worker->load;
  return worker;
}

void vh_queue_worker_request(InvocationQueue* queue, WorkerRequest* request) {
  if (request->io != nullptr) {
    std::atomic_ref<std::int32_t>(request->io->completed).store(0, std::memory_order_relaxed);
  }
  if (request->kind == kRequestStep) ++pool(true)->stepsInFlight;
  vhaddbq(queue, request, 1);
}

void vh_wait_worker_request(IoRequest* flag) {
  std::atomic_ref<std::int32_t> done(flag->completed);
  if (done.load(std::memory_order_acquire) != 0) return;
  vh_check_stop_request();
  vh_cleanup_wait_register(flag);
  while (done.load(std::memory_order_acquire) == 0) vhprres();
  vh_cleanup_wait_clear();
}

void vhscpreq(WorkerRequest* request, WorkerRecord* self) {
  StepContext* step = request->step;
  StepRoutine routine = nullptr;
  StepInitialiser initialiser = nullptr;
  char tag = 0;
  if (step->completionKind == kCompletionMergeStep) {
    vhGetMergeCpuFunc(request->stepCode, &routine, &initialiser, &tag);
  } else {
    vhGetPh1CpuFunc(request->stepCode, &routine, &initialiser, &tag);
  }
  switch (request->stepCode) {
    case kStepSort: {
      // The load's own comparison context gets the worker's own distribution tables, unless
      // the control lent it tables of its own.
      auto* load = static_cast<RecordStorageArea*>(step->workNode);
      KeyCompareContext* context = load->keyWorkContext;
      if (context == nullptr || context == vhctx()->keyCompareContext) vhinterr("VHSCPREQ", 2);
      if (context->dsort != nullptr && context->dsort->lent != 0) break;
      const int16_t kind = context->keys->parts[0].kind;
      self->dsort->lengthFirst = kind == kKeyLengthFirst32 || kind == kKeyLengthFirst16 ? 1 : 0;
      context->dsort = self->dsort;
      break;
    }
    case kStepBuildKeys: case kStepWriteOut: case kStepLoadRecords: case kStepWriteOutput:
    case kStepAggregate: case kStepAggregatePrepare: case kStepAggregatePath:
    case kStepMerge: case kStepPointerFill: case kStepSummary: case kStepMergeLoad:
    case kStepFillOutput: case kStepOutputSet: case kStepReformatLane: case kStepPrefault:
    case kStepMergeFileRange: case kStepKeptMerge: case kStepLineCopy: case kStepCountLeading:
    case kStepCountLines: case kStepCutLines: case kStepPlaceAhead:
      break;
    default:
      vhinterr("VHSCPREQ", 1);
  }
  routine(step);
  // A load's distribution tables are as large as its table of entries: the worker gives its
  // own back after each sort, so that only the loads sorting at once hold them, as planned
  // (tables lent by the control go back to the control with their load).
  if (request->stepCode == kStepSort) vh_worker_final_release(nullptr, self);
}

void vh_worker_final_release(WorkerRequest*, WorkerRecord* self) {
  DistributionSortState* s = self->dsort;
  if (s == nullptr) return;
  vh_dsort_allocators.freeLarge(reinterpret_cast<void**>(&s->buckets));
  vh_dsort_allocators.freeLarge(reinterpret_cast<void**>(&s->scratch));
  vh_dsort_allocators.freeLarge(reinterpret_cast<void**>(&s->links));
  s->capacity = 0;
}

void vhsabort(std::int32_t code, WorkerRecord* self) {
  MessageRecord* pending = vhmsg_take_pending();
  ++self->aborts;
  vh_worker_final_release(nullptr, self);
  vhmsg_append_pending(pending);
  if (code == 1) return;
  MessageRecord* first = vhmsg_first_pending();
  const int32_t number = first != nullptr ? first->number : 20;
  const int32_t severity = first != nullptr ? first->severity : 1024;
  WorkerRequest* reply = self->replyBlock;
  reply->workerIndex = self->index;
  reply->kind = kRequestFailed;
  reply->worker = self;
  reply->failure[0] = number;
  reply->failure[1] = severity;
  self->exitSeverity = severity;
  if (self->aborts >= kAbortLimit) {
    const char* issuer = "VHSABORT";
    fprintf(stderr, "%s : (INERR) an internal error has occurred (%d in %s)\n", issuer, 1,
            "VHSABORT");
    return;
  }
  if (number != kMsgSemaphoreLock) vhaddbq(vhctx()->runtime.requestQueue, reply, 0);
  if (number == kMsgQuit) {
    vhmsg_discard_pending();
  } else if (number == kMsgIgnoredOnWorker) {
    vhmsg_discard_pending();
  } else {
    vhrptex();
  }
}

void vhserreq(InvocationQueue* queue, WorkerRecord* self) {
  int32_t failure = 0;
  bool ended = false;
  ErrorFrame frame{};
  vherrframe_guard(
      frame, workerFrame, self,
      [&] {
        while (!ended) {
          auto* request = static_cast<WorkerRequest*>(vhrmtq(queue, 0));
          std::atomic_ref<std::int32_t>(self->busy).store(1);
          switch (request->kind) {
            case kRequestIo:
              vhsioreq(request->io->part, nullptr);
              break;
            case kRequestStep:
              vhscpreq(request, self);
              break;
            case kRequestRelease:
              vh_worker_final_release(request, self);
              ended = true;
              break;
            case kRequestStop:
              failure = 1;
              ended = true;
              break;
            default:
              vhinterr("VHSERREQ", 2);
          }
          std::atomic_ref<std::int32_t>(self->busy).store(0);
          if (request->kind != kRequestStop) {
            request->workerIndex = self->index;
            request->worker = self;
            vhaddbq(vhctx()->runtime.requestQueue, request, 0);
          }
        }
      },
      [&] {
        if (failure == 0) failure = 2;
        ended = true;
      });
  if (failure != 0) vhsabort(failure, self);
}

void vh_workers_end() { vh_workers_end_kind(-1); }

void vh_workers_end_kind(std::int32_t kind) {
  WorkerPool* p = pool(false);
  if (p == nullptr) return;
  auto chosen = [kind](const WorkerRecord* w) { return kind < 0 || w->kind == kind; };
  // CPU workers share a queue: one release per living one, each taken by one worker.
  int32_t living = 0;
  WorkerRequest* releases[kWorkerLimit] = {};
  for (int32_t i = 0; i < p->count; ++i) {
    WorkerRecord* w = p->workers[i];
    if (!chosen(w) || w->state != 0 || w->entry == nullptr || w->entry->state != 0) continue;
    ++living;
    w->releasing = 1;
    auto* release = static_cast<WorkerRequest*>(vhgtshmf(sizeof(WorkerRequest)));
    *release = WorkerRequest{};
    release->kind = kRequestRelease;
    release->worker = w;
    releases[i] = release;
    vhaddbq(w->queue, release, 1);
  }
  // Each release comes back as a kind-2 reply; the worker's thread is joined then.
  auto released = [p, &chosen] {
    for (int32_t i = 0; i < p->count; ++i) {
      const WorkerRecord* w = p->workers[i];
      if (chosen(w) && w->releasing != 0 && w->state == 0) return false;
    }
    return true;
  };
  InvocationQueue* replies = vhctx()->runtime.requestQueue;
  // The wait names one worker at a time, the first whose release is unanswered: during the
  // failed-call clean-up a worker that lets kReleaseTimeoutsTolerated more time-outs pass is
  // cancelled and its release answered in its place (vh_cancel_wait).
  WaitRecord& wait = p->masterWait;
  int32_t waitedFor = -1;
  auto nameWaitedWorker = [&] {
    if (waitedFor >= 0 && wait.queue != nullptr && p->workers[waitedFor]->state == 0) return;
    wait = WaitRecord{};
    waitedFor = -1;
    for (int32_t i = 0; i < p->count; ++i) {
      WorkerRecord* w = p->workers[i];
      if (releases[i] == nullptr || w->state != 0) continue;
      if (w->entry != nullptr && w->entry->state == 5) continue;  // given up: answered for it
      wait = WaitRecord{replies, w->entry, kReleaseTimeoutsTolerated, releases[i]};
      waitedFor = i;
      return;
    }
  };
  while (living > 0 && !released()) {
    nameWaitedWorker();
    auto* request = static_cast<WorkerRequest*>(vhrmtq(replies, 1));
    if (request->kind == kRequestRelease) {
      WorkerRecord* w = request->worker;
      // A cancelled worker that still got to its release answers it a second time.
      if (w->state == 2) continue;
      w->state = 2;
      vhworker_active_dec();
      vhthread_join(w->thread);
      if (w->entry != nullptr) w->entry->state = 2;
    } else if (request->kind == kRequestFailed) {
      request->worker->state = 4;
    } else if (request->kind == kRequestStep) {
      vhpcpres(request);
    } else if (request->io != nullptr && request->io->part != nullptr &&
               request->io->part->replyTarget != nullptr) {
      // An engine file's request completes through its reply target, as the dispatcher does.
      vhpiores(request);
    } else if (request->io != nullptr) {
      vhio_complete(request->io);
    }
  }
  wait = WaitRecord{};
  int32_t kept = 0;
  for (int32_t i = 0; i < p->count; ++i) {
    WorkerRecord* w = p->workers[i];
    if (!chosen(w)) {
      p->workers[kept++] = w;
      continue;
    }
    if (w->entry != nullptr && w->entry->state == 0) {
      if (w->state == 4) {
        // A failed worker ended its own loop.
        vhthread_join(w->thread);
        vhworker_active_dec();
      }
      w->entry->state = 2;
    } else if (w->entry != nullptr && w->entry->state == 5 && w->state != 2) {
      // Given up and cancelled, its release answered for it before this wait: its thread ends
      // before the records it may still touch are freed.
      if (w->thread != nullptr) vhthread_join(w->thread);
      vhworker_active_dec();
      w->entry->state = 2;
    }
    w->state = 2;
    if (w->threadRecord != nullptr) vhthread_record_free(&w->threadRecord);
    if (w->kind == kWorkerIo && w->queue != nullptr) vhdelq(w->queue);
    w->queue = nullptr;
  }
  p->count = kept;
  ParallelProcessingControl* control = vhppctl_get();
  if (kind < 0 || kind == kWorkerCpu) {
    if (p->cpuQueue != nullptr) vhdelq(p->cpuQueue);
    p->cpuQueue = nullptr;
    p->stepsInFlight = 0;
    if (control != nullptr) control->cpuWorkersAlive = 0;
  }
  if (kind < 0 || kind == kWorkerIo) {
    if (control != nullptr) control->ioWorkersStarted = 0;
  }
  if (p->count > 0) return;
  vhctx()->sortWorkers = nullptr;
  void* block = p;
  vhfrmef(&block);
}

std::int32_t vh_cpu_steps_in_flight() {
  WorkerPool* p = pool(false);
  return p != nullptr ? p->stepsInFlight : 0;
}

void vh_note_step_reply() {
  WorkerPool* p = pool(false);
  if (p != nullptr && p->stepsInFlight > 0) --p->stepsInFlight;
}

int vh_errno_value() { return errno; }

// ---- I/O request blocks (vhioreq.h) kept with the pool ----

IoRequest* vh_worker_pool_take_io() {
  WorkerPool* p = pool(true);
  IoRequest* block = p->freeIo;
  if (block != nullptr) {
    p->freeIo = block->part->link;
    block->part->link = nullptr;
  }
  return block;
}

void vh_worker_pool_give_io(IoRequest* block) {
  WorkerPool* p = pool(true);
  block->part->link = p->freeIo;
  p->freeIo = block;
}

void vh_cleanup_wait_register(IoRequest* request) {
  if (vhismast() == 0) return;
  pool(true)->waitedIo = request;
}

void vh_cleanup_wait_clear() {
  if (vhismast() == 0) return;
  WorkerPool* p = pool(false);
  if (p != nullptr) p->waitedIo = nullptr;
}

WaitRecord* vh_master_wait() {
  WorkerPool* p = pool(false);
  return p != nullptr ? &p->masterWait : nullptr;
}

IoRequest* vh_cleanup_wait_request() {
  WorkerPool* p = pool(false);
  return p != nullptr ? p->waitedIo : nullptr;
}
