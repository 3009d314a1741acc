// Invocation queues and the master's waiting loop.
#include "engine/api/vhqueue.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <ctime>

#include "common/Generic/Utilities/InternalError.h"
#include "engine/api/InvocationContext.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhlist.h"
#include "engine/api/vhmonitor.h"
#include "engine/api/vhshm.h"
#include "engine/api/vhthread.h"
#include "engine/api/vhworker.h"
#include "engine/sort/vhchkliv.h"
#include "engine/sort/vhioreq.h"
#include "engine/records/vhpiores.h"
#include "engine/sort/vhworker.h"

namespace {

RuntimeServices& queueRt() { return vhctx()->runtime; }

// The waiting master sleeps on an event count that every queue addition advances: a worker's
// answer arrives through the request queue, so the wait wakes as soon as there is something to
// serve. Sleeps are bounded (kWaitSlice) so that a predicate over state that changes without a
// queue addition is still asked again soon. One count serves every invocation of the process; a
// waiter woken by another invocation's addition only asks its predicate once more.
constexpr long kWaitSliceNanoseconds = 2'000'000;
std::atomic<std::uint32_t> queueEvents{0};
std::atomic<std::int32_t> eventSleepers{0};

void announceQueueEvent() {
  queueEvents.fetch_add(1, std::memory_order_seq_cst);
  if (eventSleepers.load(std::memory_order_seq_cst) > 0)
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&queueEvents), FUTEX_WAKE_PRIVATE,
            INT_MAX, nullptr, nullptr, 0);
}

// Sleeps until the event count moves away from `seen` or one slice has passed.
void sleepUntilQueueEvent(std::uint32_t seen) {
  static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t));
  const timespec slice{0, kWaitSliceNanoseconds};
  eventSleepers.fetch_add(1, std::memory_order_seq_cst);
  syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&queueEvents), FUTEX_WAIT_PRIVATE, seen,
          &slice, nullptr, 0);
  eventSleepers.fetch_sub(1, std::memory_order_relaxed);
}

void setMasterBusy(int on) {
  std::atomic_ref<std::int32_t>(queueRt().masterBusy).store(on, std::memory_order_relaxed);
}

QueueNode* newNode() { return static_cast<QueueNode*>(vhgtshmf(sizeof(QueueNode))); }

// Takes a node from a side's free list, or a new one.
QueueNode* takeNode(QueueNode** freeList) {
  QueueNode* node = *freeList;
  if (node == nullptr) return newNode();
  *freeList = node->next;
  return node;
}

void giveNode(QueueNode** freeList, QueueNode* node) {
  node->next = *freeList;
  *freeList = node;
}

void add(InvocationQueue* queue, void* item, int side, bool front) {
  RuntimeServices& r = queueRt();
  QueueNode* node;
  if (side == 1) {
    setMasterBusy(1);
    node = takeNode(&r.masterFreeNodes);
    vhmonitor_enter(r.queueMonitor);
  } else {
    vhmonitor_enter(r.queueMonitor);
    node = takeNode(&r.workerFreeNodes);
  }
  node->item = item;
  node->next = nullptr;
  if (queue->count <= 0 || queue->head == nullptr) {
    queue->head = queue->tail = node;
  } else if (front) {
    node->next = queue->head;
    queue->head = node;
  } else {
    queue->tail->next = node;
    queue->tail = node;
  }
  ++queue->count;
  vhmonitor_leave(r.queueMonitor);
  vhmonitor_leave(queue->monitor);
  announceQueueEvent();
  if (side == 1) setMasterBusy(0);
}

std::int32_t activeWorkers() {
  std::int32_t* count = vhctx()->activeWorkerCount;
  return count == nullptr ? 0 : std::atomic_ref<std::int32_t>(*count).load();
}

WorkerRecord* findWorker(WorkerRecord* worker) {
  EngineList* registry = vhctx()->workerRegistry;
  if (registry == nullptr) return nullptr;
  for (EngineListNode* n = vhlist_first(registry); n != nullptr; n = vhlist_next(registry, n))
    if (vhlist_item(registry, n) == worker) return worker;
  return nullptr;
}

}  // namespace

int vhqueue_monitor_ensure() {
  RuntimeServices& r = queueRt();
  if (r.queueMonitor == nullptr) r.queueMonitor = vhmonitor_new(0);
  return r.queueMonitor != nullptr ? 1 : 0;
}

InvocationQueue* vhinitq() {
  if (queueRt().queueMonitor == nullptr) vhinterr("VHINITQ", 1);
  auto* queue = static_cast<InvocationQueue*>(vhgtshmf(sizeof(InvocationQueue)));
  *queue = InvocationQueue{};
  queue->monitor = vhmonitor_new(1);
  if (queue->monitor == nullptr) {
    vhfrshmf(reinterpret_cast<void**>(&queue));
    return nullptr;
  }
  return queue;
}

void vhaddtq(InvocationQueue* queue, void* item, int side) { add(queue, item, side, true); }
void vhaddbq(InvocationQueue* queue, void* item, int side) { add(queue, item, side, false); }

void* vhrmtq(InvocationQueue* queue, int side) {
  RuntimeServices& r = queueRt();
  if (side == 1) {
    setMasterBusy(1);
    queue->monitor->waitedQueue = queue;
  }
  vhmonitor_enter(queue->monitor);
  vhmonitor_enter(r.queueMonitor);
  if (queue->count <= 0) vhinterr("VHRMTQ", 2);
  QueueNode* node = queue->head;
  queue->head = node->next;
  if (--queue->count == 0) queue->tail = nullptr;
  void* item = node->item;
  if (side == 1) {
    vhmonitor_leave(r.queueMonitor);
    giveNode(&r.masterFreeNodes, node);
    setMasterBusy(0);
  } else {
    giveNode(&r.workerFreeNodes, node);
    vhmonitor_leave(r.queueMonitor);
  }
  return item;
}

std::int32_t vhnumelq(InvocationQueue* queue) {
  if (queue == nullptr) vhinterr("VHNUMELQ", 1);
  vhmonitor_enter(queueRt().queueMonitor);
  std::int32_t count = queue->count;
  vhmonitor_leave(queueRt().queueMonitor);
  return count;
}

void vhdelq(InvocationQueue* queue) {
  if (queue == nullptr) vhinterr("VHDELQ", 1);
  vhmonitor_destroy(queue->monitor);
  vhfrshmf(reinterpret_cast<void**>(&queue));
}

int vhqueue_master_busy() {
  return std::atomic_ref<std::int32_t>(queueRt().masterBusy).load(std::memory_order_relaxed);
}

int vh_wait_until(int (*predicate)(void* argument, void* data), void* argument, void* data) {
  vh_check_stop_request();
  for (;;) {
    // Read before asking, so an addition after the question ends the sleep at once.
    const std::uint32_t seen = queueEvents.load(std::memory_order_seq_cst);
    if (int answer = predicate(argument, data)) return answer;
    InvocationQueue* requests = queueRt().requestQueue;
    if (requests != nullptr && vhnumelq(requests) > 0)
      vh_serve_requests();
    else
      sleepUntilQueueEvent(seen);
  }
}

void vh_wait_workers_ended() {
  vh_wait_until([](void*, void*) { return activeWorkers() < 1 ? 1 : 0; }, nullptr, nullptr);
}

void vh_wait_workers_idle() {
  vh_wait_until(
      [](void*, void*) {
        EngineList* registry = vhctx()->workerRegistry;
        if (registry == nullptr) return 1;
        for (EngineListNode* n = vhlist_first(registry); n != nullptr;
             n = vhlist_next(registry, n)) {
          auto* worker = static_cast<WorkerRecord*>(vhlist_item(registry, n));
          const int state = worker->state;
          if ((state == 0 || state == 1 || state == 3) &&
              std::atomic_ref<std::int32_t>(worker->busy).load() != 0)
            return 0;
        }
        return 1;
      },
      nullptr, nullptr);
}

void vh_wait_io_request(IoRequest* request) {
  vh_wait_until(
      [](void* r, void*) {
        return std::atomic_ref<std::int32_t>(static_cast<IoRequest*>(r)->completed).load(
            std::memory_order_acquire);
      },
      request, nullptr);
}

void vhprres() {
  auto* request = static_cast<WorkerRequest*>(vhrmtq(queueRt().requestQueue, 1));
  switch (request->kind) {
    case 0:
      // An engine file's request completes through its reply target; the sortwork layer's own
      // requests through the block's flag.
      if (request->io != nullptr && request->io->part != nullptr &&
          request->io->part->replyTarget != nullptr) {
        vhpiores(request);
      } else {
        vhio_complete(request->io);
      }
      break;
    case 1:
      vhpcpres(request);
      break;
    case 2: {
      WorkerRecord* worker = request->worker;
      // Already joined: the second answer of a worker cancelled in a failed run's clean-up.
      if (worker->state == 2) break;
      worker->state = 2;
      if (std::int32_t* count = vhctx()->activeWorkerCount)
        std::atomic_ref<std::int32_t>(*count).fetch_sub(1);
      if (worker->thread != nullptr) vhthread_join(worker->thread);
      worker->state = 2;
      // Joined: the failed-call clean-up has nothing more to stop or wait for.
      if (worker->entry != nullptr) worker->entry->state = 2;
      break;
    }
    case 4: {
      WorkerRecord* worker = findWorker(request->worker);
      if (worker == nullptr) reportInternalError("vhpsverr", 52);
      worker->state = 4;
      vhperr_raise(77, 1024, 0);
    }
    default:
      vhinterr("VHPRRES", 1);
  }
}

void vh_serve_requests() {
  InvocationQueue* requests = queueRt().requestQueue;
  while (requests != nullptr && vhnumelq(requests) > 0) vhprres();
}

void vhworker_post_release(WorkerRecord* worker) {
  worker->releasing = 1;
  auto* payload = static_cast<ReleasePayload*>(vhgtshmf(sizeof(ReleasePayload)));
  *payload = ReleasePayload{worker, {0, 0}};
  auto* request = static_cast<WorkerRequest*>(vhgtshmf(sizeof(WorkerRequest)));
  *request = WorkerRequest{};
  request->kind = 2;
  request->worker = worker;
  request->payload = payload;
  vhaddbq(worker->queue, request, 1);
}
