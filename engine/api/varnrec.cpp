// Record exchange with the caller: varn_release_record, varn_release_end, varn_return_record and
// their by-value forms.
//
// Release and return run once per record, so each first tries a fast path that takes neither the
// call wrapper nor a lock nor an error frame: attach the handle, check the state and the
// application type, store or fetch the record through the sort core's inline routines. Anything
// else (another type, a full area, a length out of range, a small caller buffer, every error)
// goes through vhcall_record, whose callback alone may raise; the end of input goes through vhcall.
#include "common/Generic/Utilities/InternalError.h"
#include "engine/api/InvocationContext.h"
#include "engine/api/varninternal.h"
#include "engine/api/varnrec.h"
#include "engine/api/vhcall.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhinvstate.h"
#include "engine/api/vhrc.h"
#include "engine/api/vhstates.h"
#include "engine/tasks/vhcca.h"
#include "engine/tasks/vhfetch.h"
#include "engine/tasks/vhrat2rs.h"
#include "engine/sort/vhs1ctl.h"
#include "engine/tasks/vhsort.h"
#include "talvane/varn_records.h"

namespace {

constexpr int kRecordLengthOutOfRange = 270;  // PRLOR

// Fills the caller's result from the call record after a fast path. The record is reset at the
// end of every wrapped call, so in the common case it holds nothing and is read without the
// message-output lock; when another thread recorded a message meanwhile the locked copy runs.
void fastResult(CallResult* result) {
  ReturnRecord* call = vhctx()->callRecord;
  if (call != nullptr && call->severity == 1 && call->messageNumber == 42) {
    result->status = 0;
    result->errorNumber = 0;
    result->text[0] = '\0';
    return;
  }
  vhrc_to_result(result);
}

// The calling thread's invocation state after a successful claim and attachment, or null (then
// nothing is claimed). *claimedSlot is the slot to unclaim after the fast path.
StateRecord* attachedState(int* handle, int* claimedSlot) {
  *claimedSlot = 0;
  int defaultHandle = 1;
  if (handle == nullptr) handle = &defaultHandle;
  if (!vhinvocation_is_valid(*handle)) return nullptr;
  int slot = vhinvocation_slot_of(*handle);
  if (vhinvocation_claim(slot) != kVhSuccess) return nullptr;
  InvocationState* state = nullptr;
  if (vhinvocation_attach(handle) == kVhSuccess) state = vhctx()->state;
  if (state == nullptr) {
    vhinvocation_unclaim(slot);
    return nullptr;
  }
  *claimedSlot = slot;
  return &state->record;
}

struct ReleaseArguments {
  const char* record;
  const int* length;
};

void releaseRecord(StateRecord* state, void* arguments) {
  auto* a = static_cast<ReleaseArguments*>(arguments);
  if (state->runnable != nullptr)
    vh_raise_not_built("not built: releasing records to a planned run");
  switch (state->applicationType) {
    case 1:
    case 3: {  // a copy's released records go through its own block, or the sort core's run
      if (a->length == nullptr || *a->length < 0 || (a->record == nullptr && *a->length > 0)) {
        vhperr_raise(kRecordLengthOutOfRange, 1024, 0);
      }
      if (state->applicationType == 3 && vhcopy_releasing() != 0) {
        vhcopy_release_record(a->record != nullptr ? a->record : "", *a->length);
        return;
      }
      SortPhase1* phase1 = vhs1_current();
      if (phase1 == nullptr) vh_raise_not_built("not built: releasing records to this task");
      // An empty record given without bytes is stored from an empty text, never read through null.
      vhs1_release(phase1, a->record != nullptr ? a->record : "", *a->length);
      return;
    }
    default:
      reportInternalError("_VARN_RELEASE_RECORD_HOOK", 1);
  }
}

struct ReleaseSetArguments {
  const FetchedRecords* area;
  int32_t next;  // the next record to release
  int32_t one;   // only that record: the sort's fast road takes those after it
};

void releaseRecords(StateRecord* state, void* arguments) {
  auto* a = static_cast<ReleaseSetArguments*>(arguments);
  const int32_t end = a->one != 0 ? a->next + 1 : a->area->count;
  // A copy's own block takes them with its controls looked up once.
  if (state->runnable == nullptr && state->applicationType == 3 && vhcopy_releasing() != 0) {
    vhcopy_release_records(a->area, &a->next, end);
    return;
  }
  while (a->next < end) {
    const char* entry = a->area->records[a->next];
    int length = vhfetch_entry_length(entry);
    ReleaseArguments one{entry + 2, &length};
    releaseRecord(state, &one);
    ++a->next;
  }
}

void releaseEnd(StateRecord* state, void*) {
  if (state->runnable != nullptr)
    vh_raise_not_built("not built: releasing records to a planned run");
  switch (state->applicationType) {
    case 1:
    case 3:
      if (state->applicationType == 3 && vhcopy_releasing() != 0) {
        vhcopy_release_end();
        break;
      }
      if (vhsortctl_current() != nullptr) {
        vhsort_release_end(state);
        return;
      }
      if (vhs1_current() == nullptr)
        vh_raise_not_built("not built: releasing records to this task");
      vhs1_end_input(vhs1_current());
      break;
    default:
      reportInternalError("_VARN_RELEASE_END_HOOK", 1);
  }
  state->state = state->outputKind == 4 ? 6 : 7;
}

struct ReturnArguments {
  char* buffer;
  int* length;
  int delivered;
};

void returnRecord(StateRecord* state, void* arguments) {
  auto* a = static_cast<ReturnArguments*>(arguments);
  if (state->runnable != nullptr)
    vh_raise_not_built("not built: returning records from a planned run");
  switch (state->applicationType) {
    case 1:
      vhreturn_sort(a->buffer, a->length, &a->delivered);
      return;
    case 2:
      vhreturn_merge(a->buffer, a->length, &a->delivered);
      return;
    case 3:
      vhreturn_copy(a->buffer, a->length, &a->delivered);
      return;
    default:
      reportInternalError("_VARN_RETURN_RECORD_HOOK", 1);
  }
}

struct ReturnSetArguments {
  ReturnedRecordSet* set;
  int32_t count;
  int delivered;
  const uint16_t** sources;
  int32_t* stays;
};

void returnRecordSet(StateRecord* state, void* arguments) {
  auto* a = static_cast<ReturnSetArguments*>(arguments);
  if (state->runnable != nullptr)
    vh_raise_not_built("not built: returning records from a planned run");
  switch (state->applicationType) {
    case 1:
    case 2:
    case 3:
      // Merges and copies that run through the sort's road hand out their records as it does;
      // those over their own blocks a block at a time.
      if (vhsortctl_current() == nullptr) {
        if (state->applicationType == 2 && vhmerge_direct() != 0) {
          a->delivered = vhmerge_return_set(a->set, 1, a->sources) != 0 && a->set->count > 0;
          return;
        }
        if (state->applicationType == 3 && vhcopy_reads_blocks() != 0) {
          a->delivered = vhcopy_return_set(a->set, 1, a->sources) != 0 && a->set->count > 0;
          return;
        }
        vh_raise_not_built("not built: returning record sets from this task");
      }
      a->delivered =
          vhsort_return_set(a->set, 1, a->count, a->sources, a->stays) != 0 && a->set->count > 0
              ? 1
              : 0;
      return;
    default:
      reportInternalError("_VARN_RETURN_RECORD_SET_HOOK", 1);
  }
}

int fastFetch(int applicationType, char* buffer, int* length) {
  switch (applicationType) {
    case 1:
      return vhfetch_fast_sort(buffer, length);
    case 2:
      return vhfetch_fast_merge(buffer, length);
    case 3:
      return vhfetch_fast_copy(buffer, length);
    default:
      return 1;
  }
}

}  // namespace

int varn_release_record(const char* record, int* length, int* handle) {
  CallResult result;
  int claimedSlot;
  StateRecord* state = attachedState(handle, &claimedSlot);
  if (state != nullptr && state->state == 5 && state->applicationType == 1 &&
      state->runnable == nullptr && length != nullptr && record != nullptr) {
    SortPhase1* phase1 = vhs1_current();
    if (phase1 != nullptr && vhs1_store_fast(phase1, record, *length) == 1) {
      fastResult(&result);
      vhinvocation_unclaim(claimedSlot);
      return vhcall_epilogue_raw(result);
    }
  }
  if (state != nullptr) vhinvocation_unclaim(claimedSlot);
  ReleaseArguments arguments{record, length};
  vhcall_record(releaseRecord, &arguments, call_states::varn_release_record, &result, handle);
  return vhcall_epilogue_raw(result);
}

int varn_put_record(const char* record, int length, int handle) {
  return vhcall_map_status(varn_release_record(record, &length, &handle));
}

int varn_release_end(int* handle) {
  CallResult result;
  vhcall(releaseEnd, nullptr, call_states::varn_release_end, &result, handle);
  return vhcall_epilogue_raw(result);
}

// varn_release_end for the engine's own modules: status 111 becomes -1.
int varn_release_end_internal(int* handle) {
  int status = varn_release_end(handle);
  return status == 111 ? -1 : status;
}

int varn_put_record_end(int handle) { return vhcall_map_status(varn_release_end(&handle)); }

int varn_return_record(char* buffer, int* length, int* handle) {
  CallResult result;
  int claimedSlot;
  StateRecord* state = attachedState(handle, &claimedSlot);
  if (state != nullptr && state->state == 6 && state->runnable == nullptr && length != nullptr &&
      buffer != nullptr && fastFetch(state->applicationType, buffer, length) == 0) {
    fastResult(&result);
    vhinvocation_unclaim(claimedSlot);
    return vhcall_epilogue_raw(result);
  }
  if (state != nullptr) vhinvocation_unclaim(claimedSlot);
  ReturnArguments arguments{buffer, length, 0};
  vhcall_record(returnRecord, &arguments, call_states::varn_return_record, &result, handle);
  if (result.status != -1 && result.status != 111 && arguments.delivered == 0) result.status = 2;
  return vhcall_epilogue_raw(result);
}

int varn_return_record_set_internal(ReturnSetRequest* request, ReturnedRecordSet* set) {
  if (request == nullptr || set == nullptr) reportInternalError(__FILE__, __LINE__);
  CallResult result;
  if (request->stays != nullptr) *request->stays = 0;
  ReturnSetArguments arguments{set, request->count, 0, request->sources, request->stays};
  vhcall_record(returnRecordSet, &arguments, call_states::varn_return_record_set_internal, &result,
                request->handle);
  int status = vhcall_epilogue_raw(result);
  if (status == 111) return -1;
  if (status != -1 && arguments.delivered == 0) status = 2;
  return status;
}

int varn_return_records_internal(int handle, FetchedRecords* area) {
  area->count = 0;
  area->used = 0;
  for (;;) {
    int claimedSlot;
    StateRecord* state = attachedState(&handle, &claimedSlot);
    if (state != nullptr && state->state == 6 && state->runnable == nullptr) {
      vhfetch_fast_records(state->applicationType, area);
      if (!vhfetch_area_open(area)) {
        CallResult result;
        fastResult(&result);
        vhinvocation_unclaim(claimedSlot);
        return vhcall_map_status(vhcall_epilogue_raw(result));
      }
    }
    if (state != nullptr) vhinvocation_unclaim(claimedSlot);
    // Filled by the full road's records alone.
    if (!vhfetch_area_open(area)) return 0;
    int length = area->longest;
    const int status = varn_get_record(area->bytes + area->used + 2, &length, handle);
    if (status != 0) return status;
    vhfetch_area_take(area, length);
  }
}

int varn_release_records_internal(int handle, const FetchedRecords* area) {
  int32_t next = 0;
  int status = 0;
  while (next < area->count) {
    int claimedSlot;
    StateRecord* state = attachedState(&handle, &claimedSlot);
    const bool sortRoad = state != nullptr && state->state == 5 && state->applicationType == 1 &&
                          state->runnable == nullptr;
    if (sortRoad) {
      SortPhase1* phase1 = vhs1_current();
      for (; phase1 != nullptr && next < area->count; ++next) {
        const char* entry = area->records[next];
        if (vhs1_store_fast(phase1, entry + 2, vhfetch_entry_length(entry)) != 1) break;
      }
      if (next == area->count) {
        CallResult result;
        fastResult(&result);
        vhinvocation_unclaim(claimedSlot);
        return vhcall_map_status(vhcall_epilogue_raw(result));
      }
    }
    if (state != nullptr) vhinvocation_unclaim(claimedSlot);
    CallResult result;
    ReleaseSetArguments arguments{area, next, sortRoad ? 1 : 0};
    vhcall_record(releaseRecords, &arguments, call_states::varn_release_record, &result,
                  &handle);
    status = vhcall_map_status(vhcall_epilogue_raw(result));
    // A call that released nothing has failed, whatever its status.
    if (status == -1 || arguments.next == next) return -1;
    next = arguments.next;
  }
  return status;
}

int varn_get_record(char* buffer, int* length, int handle) {
  return vhcall_map_status(varn_return_record(buffer, length, &handle));
}
