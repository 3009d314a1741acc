// Error frames, raising, the failed-call clean-up and the internal-error stop; see vherrframe.h.
#include "engine/api/vherrframe.h"

#include <csignal>
#include <cstdarg>
#include <cstring>

#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/NotBuilt.h"
#include "engine/api/InvocationContext.h"
#include "engine/api/vhcall.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhinvstate.h"
#include "engine/api/vhmsgctl.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhrc.h"
#include "engine/api/vhthread.h"
#include "engine/api/vhworker.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/conversions/vhcvfix.h"
#include "engine/definitions/vhenghlp.h"
#include "engine/fields/RecordInstance.h"
#include "engine/execution/RunContext.h"
#include "engine/records/vhfile.h"
#include "engine/records/vhrtsvc.h"
#include "engine/sort/vhchkliv.h"
#include "talvane/vhutil.h"

namespace {

// Carries a terminating error from the raise to the finished call. A raise puts its record at the
// head of the thread's pending list and offers it to the error frames from the innermost outwards,
// until a handler resumes the raiser or a jump is thrown to the frame's owner. The failed-call
// clean-up then takes the pending chain, stops the run's activities and workers, and turns the
// chain into the CallResult. The internal-error stop puts each live invocation through that same
// clean-up before it aborts.
ThreadBlock* threadBlock() { return vhinvocation_context_for_thread(); }

void queueRecord(MessageRecord* record) {
  ThreadBlock* block = threadBlock();
  record->next = block->pending;
  block->pending = record;
}

}  // namespace

// The frame is linked, not copied, so it must outlive its place in the list. It starts unarmed,
// and a jump answered for it before vherrframe_arm ends in the abnormal-end stop.
void vherrframe_push(ErrorFrameHandler handler, ErrorFrame* frame) {
  ThreadBlock* block = threadBlock();
  frame->handler = handler;
  frame->armed = 0;
  frame->next = block->frames;
  block->frames = frame;
}

void vherrframe_arm() {
  ErrorFrame* head = threadBlock()->frames;
  if (head != nullptr) head->armed = 1;
}

void vherrframe_pop() {
  ThreadBlock* block = threadBlock();
  if (block->frames != nullptr) block->frames = block->frames->next;
}

void vherrframe_clear() { threadBlock()->frames = nullptr; }

ErrorFrame* vherrframe_head() { return threadBlock()->frames; }

FrameAnswer vherrframe_unwind() {
  ThreadBlock* block = threadBlock();
  ErrorFrame* remembered = block->frames;
  ErrorFrame* frame = remembered;
  while (frame != nullptr) {
    // While a handler runs, the list starts at the next outer frame, so an error raised inside the
    // handler is not offered to that handler again.
    block->frames = frame->next;
    int result = 0;
    int answer = frame->handler != nullptr ? frame->handler(frame, &result) : kFrameDecline;
    if (answer == kFrameResume) {
      // The raiser carries on, so the full list it had is put back.
      block->frames = remembered;
      return FrameAnswer{kFrameResume, result};
    }
    if (answer == kFrameDecline) {
      frame = block->frames;
      continue;
    }
    if (answer == kFrameJump && frame->armed != 0) {
      // The target becomes the head again and the frames inside it are dropped. With A, B, C from
      // the innermost outwards, A declining and B jumping, the list is B, C at the throw, and the
      // pop in vherrframe_guard removes B.
      block->frames = frame;
      throw ErrorFrameJump(frame);
    }
    // Reached for an unknown answer or a jump to an unarmed frame; the call below is reached when
    // every frame declined or there was none.
    vhabsgnl(516);
  }
  vhabsgnl(491);
}

void vhperr_raise(int number, int, int count, ...) {
  va_list inserts;
  va_start(inserts, count);
  MessageRecord* record = vhmsg_build_v(number, 1024, count, inserts);
  va_end(inserts);
  queueRecord(record);
  vherrframe_unwind();
  // Reached only when a handler resumed: this raise promises not to return, so a resume ends in
  // the stop. Callers that can continue use vhperr_raise_resumable.
  vhabsgnl(20);
}

void vhperr_raise_pending() {
  vherrframe_unwind();
  vhabsgnl(20);
}

FrameAnswer vhperr_raise_resumable(int number, int count, ...) {
  va_list inserts;
  va_start(inserts, count);
  MessageRecord* record = vhmsg_build_v(number, 1024, count, inserts);
  va_end(inserts);
  queueRecord(record);
  return vherrframe_unwind();
}

void vhabsgnl(int) { reportInternalError("vhabsgnl", 43); }

int vhctx_in_error_cleanup() { return vhctx()->inErrorCleanup; }

void vhcall_error_cleanup(int engineInitialised, int* cleanupDone, int* severity,
                          int* messageNumber, CallResult* result) {
  InvocationContext* ctx = vhctx();
  ctx->inErrorCleanup = 1;
  MessageRecord* first = vhmsg_first_pending();
  // An error with nothing pending is treated like message 20, as an internal error. Both tests
  // must read the record before the chain is taken off the list below.
  if (first == nullptr || first->number == 20) ctx->internalError = 1;
  if (first != nullptr && first->number == 597) ctx->semaphoreFailure = 1;
  MessageRecord* pending = vhmsg_take_pending();
  // A wait the error left gives up its worker before anything below waits for the workers.
  vh_cancel_wait(vh_master_wait(), 1);

  // The caller's flag is set before the steps run, so a second entry with the same flag skips them
  // and goes on to the workers and the result.
  if (*cleanupDone == 0) {
    *cleanupDone = 1;
    runcontext_stop_activities();
    vhagg_end_in_progress();
    if (ctx->state != nullptr && ctx->state->record.task != nullptr) {
      vhtask_release_field_lists(ctx->state->record.task);
    }
    vhtmpf_cleanup();
    vh_run_cleanup_list0();
    vhregistry_cleanup(1);
  }

  // SIGCHLD has its default action while the workers are stopped, so an installed handler does not
  // run for their exits; the previous action returns afterwards.
  struct sigaction defaultAction {};
  struct sigaction previous {};
  defaultAction.sa_handler = SIG_DFL;
  sigemptyset(&defaultAction.sa_mask);
  sigaction(SIGCHLD, &defaultAction, &previous);
  vhworker_stop_all_now();
  sigaction(SIGCHLD, &previous, nullptr);
  vhbusy_reset(ctx->busyCounters);
  // Finished steps the failed run did not take point into its phases' memory: forgotten.
  ctx->firstDoneStep = nullptr;
  ctx->lastDoneStep = nullptr;

  if (engineInitialised != 0) {
    // The chain taken off above goes back on the list for reporting. Messages 77 and 380 are
    // discarded and leave only their effect on the run's status; any other goes to vhrptex.
    vhmsg_push_pending(&pending);
    first = vhmsg_first_pending();
    int endMessage = 0;
    if (first != nullptr && first->number == 77) {
      vhrc_raise_severity(1024);
      vhmsg_discard_pending();
    } else if (first != nullptr && first->number == 380) {
      // The run was stopped (a failed sequence check, a task only shown): a failure, whatever
      // status the messages before it carried.
      vhmsg_discard_pending();
      vhrc_mark_terminated();
      endMessage = 380;
    } else {
      vhrptex();
    }
    vhmsg_end_of_run(endMessage, nullptr);
    *severity = vhrc_severity();
    *messageNumber = vhrc_message_number();
    vhrc_to_result(result);
  } else {
    // With no engine set up, the chain is freed unreported and the caller gets the fixed result,
    // message 69 at severity 1024.
    vhmsg_free_chain(pending);
    *severity = 1024;
    *messageNumber = 69;
    vhcall_fail_result(69, result);
  }
  ctx->inErrorCleanup = 0;
}

void vh_raise_not_built() { vhperr_raise(1402, 1024, 0); }

void vh_raise_not_built(const char* what) {
  // The overload without text does not return, so strlen never sees null.
  if (what == nullptr) vh_raise_not_built();
  vhperr_raise(1402, 1024, 1, kInsertLine, what, static_cast<int>(std::strlen(what)));
}

namespace {
// The code base's paths that are not built stop the run the way the engine's own do.
void stopNotBuilt(const char* what) { vh_raise_not_built(what); }
// The constant exists for its initialiser, which installs the stop during static initialisation.
const bool kNotBuiltStopInstalled = (notbuilt_install_stop(stopNotBuilt), true);
}  // namespace

void vhinterr(const char* traceId, int caseNumber) {
  int idLength = static_cast<int>(std::strlen(traceId));
  // Every path ends in the same stop: on the master thread with a live invocation, every live
  // invocation is ended with message 20 first; any other thread (worker thread or process)
  // stops at once.
  // The thread test itself, not vhismast: that refuses workers that are processes with an
  // internal error of its own, which must not come back here.
  if (vhinvocation_is_valid(vhinvocation_current()) && vhthread_is(vhthread_master()) == 1) {
    for (;;) {
      InvocationContext* ctx = vhctx();
      // An internal error raised by the clean-up itself arrives here with the flag set; leaving
      // the loop avoids entering the clean-up again.
      if (ctx->inErrorCleanup != 0) break;
      vhmsg_queue(20, 1024, 2, kInsertInteger, &caseNumber, 4, kInsertText, traceId, idLength);
      int cleanupDone = 0;
      int severity = 0;
      int messageNumber = 0;
      CallResult result{};
      vhcall_error_cleanup(1, &cleanupDone, &severity, &messageNumber, &result);
      vhpiini_term();
      int handle = vhinvocation_current();
      vhinvocation_free(&handle);
      int next = 0;
      if (!vhinvocation_find_live(&next)) {
        vhpprclp();
        break;
      }
      // The next round's vhctx() must find the invocation just attached. With two live, round one
      // ends the current one and attaches the other; round two ends that, finds none and leaves
      // for the abort.
      vhinvocation_attach(&next);
    }
  }
  reportInternalError(traceId, caseNumber);
}

bool vhperr_is_overflow_error(int number) {
  switch (number) {
    case 72: case 73: case 74: case 82: case 561: case 1024: case 1025: case 2709:
      return true;
    default:
      return false;
  }
}

bool vhperr_is_record_value_error(int number) {
  return vhperr_is_overflow_error(number) || number == 83 || number == 970 || number == 975 ||
         number == 2720;
}

// The first pending record is changed in place before a routine sees it: severity drops to 32, and
// in a field of kind 1 the numbers 83, 970, 975 and 2720 become 410. For example, 83 there gives
// handlerLevel 2 and goes to vhrecerr_default as 410; unless the answer is 1, number and severity
// are restored. An overflow such as 72 gives level 3 and keeps its number.
int vhperr_handle_record_error() {
  MessageRecord* first = vhmsg_first_pending();
  if (first == nullptr || !vhperr_is_record_value_error(first->number)) return 0;
  RecordInstance* record = recordinstance_get_current();
  if (record == nullptr) return 0;
  // An error no routine takes stays as it was raised.
  const int32_t raisedNumber = first->number;
  const int32_t raisedSeverity = first->severity;
  record->handlerLevel = vhperr_is_overflow_error(first->number) ? 3 : 2;
  first->severity = 32;
  if (record->fieldKind == 1 && (first->number == 83 || first->number == 970 ||
                                 first->number == 975 || first->number == 2720)) {
    first->number = 410;
  }
  // This setting bypasses the record's own routine, and the error counts as taken whatever the
  // handler does.
  if (vhcvconf(3) == 4) {
    vhcnverr_handle(first);
    return 1;
  }
  int answer;
  // 410 can only come from the renumbering above, since the entry test does not accept it.
  if (first->number == 410 || (record->fieldKind == 3 && record->valueMayBeUnset != 0)) {
    answer = vhrecerr_default(first);
  } else {
    answer = record->errorRoutine != nullptr ? record->errorRoutine(first) : 0;
  }
  if (answer == 1) return 1;
  first->number = raisedNumber;
  first->severity = raisedSeverity;
  return 0;
}
