// Replies of I/O and CPU workers, processed in the engine thread; see vhpiores.h.
//
// A worker never touches the invocation's lists or busy counters: it runs the request and hands
// the block back. Only here, in the engine thread, does a worker-served file's request reach the
// started list, so the checks of finished requests see it exactly as an inline one.
#include "engine/records/vhpiores.h"

#include <sys/times.h>

#include <atomic>

#include "engine/api/InvocationContext.h"
#include "engine/api/vhbusy.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhlist.h"
#include "engine/records/EngineFile.h"
#include "engine/records/vhfile.h"
#include "engine/records/vhfreq.h"
#include "engine/sort/vhioreq.h"
#include "engine/tasks/vhppctl.h"
#include "engine/sort/vhstep.h"
#include "engine/sort/vhworker.h"

namespace {

// Takes finished worker requests back into the engine's bookkeeping. An I/O reply turns the
// worker's raw result into a status on its waiting request, while a CPU step's reply is put on a
// list for the code that waits for it. Both paths pair the reply with one busy counter, which must
// be the kind the work was started under, and both can leave an entry in the shared time trace.
// Whatever a waiter reads has to be in place before its completion flag is set.
constexpr std::int32_t kIoRecordSetCallback = 1;
constexpr std::int32_t kIoDirect = 9;
constexpr int kBusyRead = 0;
constexpr int kBusyWrite = 1;
constexpr int kBusyPhase1Step = 2;
constexpr int kBusyMergeStep = 3;
constexpr int kBusyOtherIo = 4;

// The release store makes everything written to the request before it, the status above all,
// visible to a thread that reads the flag with acquire. Call it after the last write to the
// request.
void complete(FileRequest* target) {
  std::atomic_ref<int32_t>(target->complete).store(1, std::memory_order_release);
}

void countCompletion(EngineFile* file) {
  if (file != nullptr) ++file->completionCounter;
}

}  // namespace

void vh_trace_worker_entry(StepTraceTable* table, char tag, int64_t start, int64_t end,
                           int32_t worker, int64_t value) {
  if (table == nullptr || table->on == 0) return;
  StepTraceEntry& e = table->entries[table->next];
  e.tag = tag;
  e.startElapsed = start;
  e.endElapsed = end;
  e.startCpu = 0;
  e.endCpu = 0;
  e.thread = worker;
  e.value = static_cast<int32_t>(value);
  // The last slot is still filled, then tracing stops with next left on it, so next never runs
  // past the table.
  if (table->next == kTraceEntries - 1) {
    e.tag = '*';
    table->on = 0;
  } else {
    ++table->next;
  }
}

void vhpiores(WorkerRequest* reply) {
  IoRequest* block = reply->io;
  IoPart* part = block->part;
  FileRequest* target = part->replyTarget;
  switch (part->operation) {
    // An open leaves through its own exit because, unlike the other operations, it does not count
    // a completion on the file.
    case kIoOpen:
      target->status = part->descriptor == -1 ? kRequestIoError : kRequestDone;
      vhbusy_leave(kBusyOtherIo);
      complete(target);
      return;
    case kIoRecordSetCallback:
    case kIoSeek:
      target->status = part->position == -1 ? kRequestIoError : kRequestDone;
      break;
    case kIoFlush:
      target->status = part->result != 0 ? kRequestDone : kRequestIoError;
      break;
    case kIoClearLimit:
      target->status = kRequestDone;
      break;
    case kIoRead:
    case kIoWrite: {
      // During error clean-up the request is only flagged, so a waiter can go on; no trace entry,
      // started list or busy counter is touched here.
      if (vhctx()->inErrorCleanup != 0) {
        complete(target);
        return;
      }
      const ParallelProcessingControl* control = vhppctl_get();
      if (control == nullptr || control->ioKind != kIoDirect) vhinterr("VHPIORES", 2);
      const bool read = part->operation == kIoRead;
      vh_trace_worker_entry(vh_time_trace_table(), read ? 'r' : 'w', part->clockBefore,
                            part->clockAfter, reply->workerIndex, target->elapsedTicks);
      // The file is fetched before the request is handed on and the block freed. After that only
      // the locals read and file are used, not part.
      EngineFile* file = target->file;
      vhfile_request_started(target);
      vh_free_io_request(&block);
      vhbusy_leave(read ? kBusyRead : kBusyWrite);
      countCompletion(file);
      return;
    }
    default:
      vhinterr("VHPIORES", 1);
  }
  vhbusy_leave(kBusyOtherIo);
  // The file named in the part wins over the request's own; when both are null nothing is counted.
  countCompletion(part->engineFile != nullptr ? part->engineFile : target->file);
  complete(target);
}

void vhpcpres(WorkerRequest* reply) {
  struct StepKind {
    char tag;
    int busy;
  };
  StepKind kind{};
  // The tag is only for the trace, but the busy kind selects the counter that is lowered. Tags
  // repeat across kinds: kStepMergeFileRange and kStepMerge both trace as 'M', yet the first
  // leaves kind 2 and the second kind 3.
  switch (reply->stepCode) {
    // The cut steps (0, 2) and a load's output set (15) are phase-1 steps of this sort core.
    case kStepCutRecords:
    case kStepCutLines: kind = {'R', kBusyPhase1Step}; break;
    case kStepCutAndBuild: kind = {'K', kBusyPhase1Step}; break;
    case kStepOutputSet: kind = {'O', kBusyPhase1Step}; break;
    case kStepBuildKeys: kind = {'K', kBusyPhase1Step}; break;
    case kStepSort: kind = {'S', kBusyPhase1Step}; break;
    case kStepWriteOut:
    case kStepWriteOutput:
    case kStepReformatLane: kind = {'F', kBusyPhase1Step}; break;
    case kStepLoadRecords: kind = {'L', kBusyPhase1Step}; break;
    case kStepPrefault: kind = {'T', kBusyPhase1Step}; break;
    case kStepMergeFileRange: kind = {'M', kBusyPhase1Step}; break;
    case kStepPlaceAhead: kind = {'F', kBusyPhase1Step}; break;
    case kStepLineCopy: kind = {'C', kBusyPhase1Step}; break;
    case kStepCountLeading:
    case kStepCountLines: kind = {'D', kBusyPhase1Step}; break;
    case kStepMerge: kind = {'M', kBusyMergeStep}; break;
    case kStepPointerFill: kind = {'P', kBusyMergeStep}; break;
    case kStepSummary: kind = {'U', kBusyMergeStep}; break;
    case kStepMergeLoad: kind = {'L', kBusyMergeStep}; break;
    case kStepFillOutput: kind = {'F', kBusyMergeStep}; break;
    case kStepKeptMerge: kind = {'K', kBusyMergeStep}; break;
    case kStepAggregate:
    case kStepAggregatePrepare: kind = {'a', kBusyPhase1Step}; break;
    case kStepAggregatePath: kind = {'A', kBusyPhase1Step}; break;
    default: vhinterr("VHPCPRES", 1);
  }
  StepTraceTable* trace = vh_time_trace_table();
  // The clock is read only while tracing is on. Start and end are the same tick, so the entry
  // marks when the reply was processed, not how long the step ran.
  if (trace != nullptr && trace->on != 0) {
    struct tms ignored {};
    const auto now = static_cast<int64_t>(times(&ignored));
    vh_trace_worker_entry(trace, kind.tag, now, now, reply->workerIndex, 0);
  }
  // The step waits on the finished list until vh_wait_step collects it.
  vhlist_append(vh_get_io_package2(), reply->step);
  vhbusy_leave(kind.busy);
  // Completion comes last, when the step is already on the list where its waiter looks for it.
  vhio_complete(reply->io);
}
