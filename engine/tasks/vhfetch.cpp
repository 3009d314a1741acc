// Fetch and return routines of the applications whose output goes to the caller; see vhfetch.h.
#include "engine/tasks/vhfetch.h"

#include "engine/api/InvocationContext.h"
#include "engine/api/vherrframe.h"
#include "engine/tasks/vhcca.h"
#include "engine/tasks/vhcma.h"
#include "engine/tasks/vhsort.h"

namespace {

// Delivers finished output records to the caller, singly or packed into an area, for the sort,
// merge and copy applications. The fast routines answer 1 when they cannot deliver, and the
// wrapped return routines then sort out the reason: end of data, a short buffer or an error. For a
// sort, both start from the invocation's current sort control, whose return state, if set, goes
// before its plain output buffer.
constexpr int kOutputBufferTooSmall = 212;  // IVOTL

void returnFromBuffer(OutputRecordBuffer* b, char* buffer, int* length, int* delivered) {
  *delivered = 0;
  if (b == nullptr) vh_raise_not_built("not built: fetching records without an output buffer");
  int n = vhfetch_next_length(b);
  if (n < 0) {
    // A length of -1 means either an empty buffer or a cut record. Only an empty buffer marked as
    // the last one is the end of the data, reported with *delivered still 0.
    if (b->next == b->end && b->lastBuffer != 0) return;  // end of data
    vh_raise_not_built("not built: fetching records of varying length from this buffer");
  }
  if (length == nullptr || buffer == nullptr || *length < n) {
    vhperr_raise(kOutputBufferTooSmall, 1024, 0);
  }
  // The result can be ignored because both reasons to decline, no whole record and too small a
  // buffer, were ruled out above. The call also advances the buffer and counts the record.
  vhfetch_fast_buffer(b, buffer, length);
  *delivered = 1;
}

}  // namespace

SortControl* vhsortctl_current() { return static_cast<SortControl*>(vhctx()->sortControl); }

void vhsortctl_set_current(SortControl* control) { vhctx()->sortControl = control; }

int vhfetch_fast_sort(char* buffer, int* length) {
  SortControl* control = vhsortctl_current();
  if (control == nullptr) return 1;
  // While a return state exists the records come from it, so mergeOutput must not be read.
  if (control->returnState != nullptr)
    return vhsort_return_record_fast(control->returnState, buffer, length);
  return vhfetch_fast_buffer(&control->mergeOutput, buffer, length);
}

int vhfetch_fast_merge(char* buffer, int* length) {
  return vhmerge_return_record_fast(buffer, length);
}

int vhfetch_fast_copy(char* buffer, int* length) {
  return vhcopy_return_record_fast(buffer, length);
}

// Looks the control up once and loops over one source, so the control must not change while the
// area is filled. Without a control the area stays as it was.
void vhfetch_fast_sort_records(FetchedRecords* area) {
  SortControl* control = vhsortctl_current();
  if (control == nullptr) return;
  if (SortReturnState* r = control->returnState; r != nullptr) {
    vhfetch_fill_area(area, [r](char* buffer, int* length) {
      return vhsort_return_record_fast(r, buffer, length);
    });
    return;
  }
  OutputRecordBuffer* b = &control->mergeOutput;
  vhfetch_fill_area(area, [b](char* buffer, int* length) {
    return vhfetch_fast_buffer(b, buffer, length);
  });
}

void vhfetch_fast_records(int applicationType, FetchedRecords* area) {
  switch (applicationType) {
    case 1:
      vhfetch_fast_sort_records(area);
      return;
    case 2:
      vhmerge_return_records_fast(area);
      return;
    case 3:
      vhcopy_return_records_fast(area);
      return;
    // Other types have no fast fetch: the area's count does not change.
    default:
      return;
  }
}

void vhreturn_sort(char* buffer, int* length, int* delivered) {
  SortControl* control = vhsortctl_current();
  if (control != nullptr && control->returnState != nullptr) {
    if (length == nullptr || buffer == nullptr) vhperr_raise(kOutputBufferTooSmall, 1024, 0);
    *delivered = vhsort_return_record(buffer, length);
    return;
  }
  returnFromBuffer(control != nullptr ? &control->mergeOutput : nullptr, buffer, length, delivered);
}

// The choice of path is made anew on each call, so vhmerge_direct must answer the same for the
// whole fetch.
void vhreturn_merge(char* buffer, int* length, int* delivered) {
  // A merge through the sort core's run hands its records out as a sort does.
  if (vhmerge_direct() == 0) {
    vhreturn_sort(buffer, length, delivered);
    return;
  }
  if (length == nullptr || buffer == nullptr) vhperr_raise(kOutputBufferTooSmall, 1024, 0);
  *delivered = vhmerge_return_record(buffer, length);
}

void vhreturn_copy(char* buffer, int* length, int* delivered) {
  if (length == nullptr || buffer == nullptr) vhperr_raise(kOutputBufferTooSmall, 1024, 0);
  *delivered = vhcopy_return_record(buffer, length);
}
