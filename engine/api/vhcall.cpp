// The call wrapper, its variants and the export epilogue; see vhcall.h.
#include "engine/api/vhcall.h"

#include <cerrno>
#include <cstring>

#include "common/Generic/Utilities/InternalError.h"
#include "common/MessageFormatting/MessageFormatter.h"
#include "common/MessageFormatting/MessageLinePrefix.h"
#include "engine/api/InvocationContext.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhintr.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhinvstate.h"
#include "engine/api/vhmsgctl.h"
#include "engine/api/vhrc.h"
#include "engine/execution/RunContext.h"

namespace {

// What the wrapper's frame carries for its clean-up.
struct WrapperMarks {
  int engineInitialised;
  int cleanupDone;
};

// Offers the pending error to the current record's value-error handling first.
int wrapperHandler(ErrorFrame*, int* result) {
  *result = 0;
  return vhperr_handle_record_error() == 1 ? kFrameResume : kFrameJump;
}

}  // namespace

void vhcall_fail_result(int code, CallResult* result) {
  int packed = vhperr_make_code(code, 1024);
  result->status = static_cast<int16_t>(static_cast<uint32_t>(packed) >> 16);
  result->errorNumber = packed & 0xFFFF;
  char prefix[128];
  int prefixLength = sizeof(prefix);
  int issuerLength = 0;
  vhmsgpre(13, prefix, &prefixLength, &issuerLength);
  message_formatter_get_message_text(13, prefix, prefixLength, code, result->text,
                                     sizeof(result->text));
}

namespace {

// Attaches and claims the invocation named by *handle for the calling thread; a null handle
// becomes defaultHandle, which holds the default invocation 1. False, with the result filled at
// severity 1024, when that fails (6 for an ended invocation's number, 389 while another thread
// is inside a call on it): nothing of any invocation is touched then. *claimedSlot is the slot
// to unclaim when the call ends.
bool attachOrFail(int*& handle, int* defaultHandle, CallResult* result, int* claimedSlot) {
  *defaultHandle = 1;
  if (handle == nullptr) handle = defaultHandle;
  int code = vhinvocation_attach_claimed(handle, claimedSlot);
  if (code == 42) return true;
  vhcall_fail_result(code, result);
  return false;
}

// Attaches the invocation named by the caller's variable (null: the default) and runs the call;
// a failed attachment ends the call at once with that code at severity 1024.
void attachAndRun(CallCallback callback, void* arguments, const StatePair& states,
                  CallResult* result, int* handle, int switchSignals) {
  int defaultHandle;
  int claimedSlot;
  if (!attachOrFail(handle, &defaultHandle, result, &claimedSlot)) return;
  vhcall_run(callback, arguments, states, result, handle, switchSignals);
  vhinvocation_unclaim(claimedSlot);
}

}  // namespace

void vhcall(CallCallback callback, void* arguments, const StatePair& states, CallResult* result,
            int* handle) {
  attachAndRun(callback, arguments, states, result, handle, 1);
}

void vhcall_record(CallCallback callback, void* arguments, const StatePair& states,
                   CallResult* result, int* handle) {
  attachAndRun(callback, arguments, states, result, handle, 0);
}

void vhcall_run(CallCallback callback, void* arguments, const StatePair& states,
                CallResult* result, int* handle, int switchSignals) {
  WrapperMarks marks{0, 0};
  ErrorFrame frame{};
  bool failed = false;
  int severity = 0;
  int messageNumber = 0;
  vherrframe_guard(
      frame, wrapperHandler, &marks,
      [&] {
        InvocationState* state = vhctx()->state;
        if (state == nullptr) state = vhinvocation_new_state(0);
        if (state->engineInitialised == 0) {
          state->engineInitialised = 1;
          vhmsgctl_set_initialiser(vhmsgctl_default_init);
          marks.engineInitialised = 1;
          vhpiini();
          vhctx_set_run_mode(kRunModeProgram, 2);
          vh_task_reset(&state->record.task);
        } else {
          marks.engineInitialised = 1;
        }
        bool switched = switchSignals != 0 && state->perCallInterrupt != 0;
        if (switched) vhintr_handlers(1);
        auto current = static_cast<uint32_t>(state->record.state);
        if (!(static_cast<uint32_t>(states.minimum) <= current &&
              current <= static_cast<uint32_t>(states.maximum))) {
          vhperr_raise(389, 1024, 0);
        }
        callback(&state->record, arguments);
        if (switched) vhintr_handlers(0);
      },
      [&] {
        failed = true;
        vhcall_error_cleanup(marks.engineInitialised, &marks.cleanupDone, &severity,
                             &messageNumber, result);
      });
  if (!failed) {
    vhrc_to_result(result);
    return;
  }
  if (severity == 1024) {
    vhpiini_term();
    vhinvocation_free(handle);
  } else {
    vhctx()->state->record.state = 7;
  }
}

void vhcall_stream(CallCallback callback, void* arguments, const StatePair& states,
                   CallResult* result, int* handle, int* completed) {
  int remembered = vhinvocation_current();
  int creating = vhinvocation_parent_or_current();
  *completed = 0;
  int defaultHandle;
  int claimedSlot;
  if (!attachOrFail(handle, &defaultHandle, result, &claimedSlot)) return;
  if (vhctx()->state == nullptr) vhinvocation_new_state(creating);
  CallResult nested{};
  vhcall_run(callback, arguments, states, &nested, handle, 1);
  vhinvocation_unclaim(claimedSlot);
  int severity = 1024;
  if (nested.status != -1 && nested.status != 111) {
    severity = vhrc_highest_severity();
    *completed = 1;
  }
  if (vhinvocation_is_valid(remembered)) vhinvocation_attach(&remembered);
  vhrc_record_result(nested.status, nested.errorNumber, nested.text, severity);
  *result = nested;
}

void vhcall_new_invocation(CallCallback callback, void* arguments, const StatePair& states,
                           CallResult* result, int* handle, int shareReturnRecords) {
  int creating = vhinvocation_current();
  ReturnRecordPair pair{nullptr, nullptr};
  if (shareReturnRecords != 0) pair = vhrc_pair();
  int claimedSlot;
  int code = vhinvocation_attach_claimed(handle, &claimedSlot);
  if (code != 42) {
    vhcall_fail_result(code, result);
    return;
  }
  if (shareReturnRecords != 0) vhrc_share(pair);
  if (vhctx()->state != nullptr) {
    // An invocation that already lives cannot be made again: the caller's call is out of order.
    vhinvocation_unclaim(claimedSlot);
    vhcall_fail_result(389, result);
    return;
  }
  vhinvocation_new_state(creating);
  vhcall_run(callback, arguments, states, result, handle, 1);
  vhinvocation_unclaim(claimedSlot);
}

void vhcall_end(CallResult* result, int* handle) {
  result->status = 0;
  result->errorNumber = 0;
  result->text[0] = '\0';
  int defaultHandle = 1;
  if (handle == nullptr) handle = &defaultHandle;
  if (!vhinvocation_is_valid(*handle)) return;
  // An invocation ended from inside another one (a linked task whose owner is torn down) gives
  // the thread back to the invocation it was working for.
  int remembered = vhinvocation_current();
  int claimedSlot;
  if (!attachOrFail(handle, &defaultHandle, result, &claimedSlot)) return;
  vhpiini_term();
  vhinvocation_free(handle);  // ends the claim with the slot
  vhinvocation_unclaim(claimedSlot);
  if (vhinvocation_is_valid(remembered)) vhinvocation_attach(&remembered);
}

namespace {
void storeLastError(const CallResult& result) {
  if (result.errorNumber != 0) {
    vhlasterr_store(result.errorNumber, result.text);
  } else {
    vhlasterr_clear_number();
  }
  errno = result.errorNumber;
}
}  // namespace

int vhcall_map_status(int status) {
  if (status == 0 || status == 100) return 0;
  if (status == 1 || status == 2) return status;
  return -1;
}

int vhcall_epilogue_mapped(const CallResult& result) {
  storeLastError(result);
  return vhcall_map_status(result.status);
}

int vhcall_epilogue_raw(const CallResult& result) {
  storeLastError(result);
  return result.status;
}
