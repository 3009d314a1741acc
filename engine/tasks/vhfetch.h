// Output records handed to the caller one by one: the buffer of finished output records that
// varn_return_record reads, and the fetch routines of the sort, merge and copy applications.
//
// The buffer holds whole records back to back: variable records each behind a 2-byte big-endian
// length prefix, fixed records of the output's record length. The fast fetch never raises; the
// return routines run inside the call wrapper and may. Refilling the buffer belongs to the merge
// and copy cores, which are not built yet: a return routine that needs more records than the
// buffer holds reports that with message 1402.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/sort/vhrunblk.h"

struct OutputRecordBuffer {
  const char* next;      // the next record (its prefix for variable records)
  const char* end;
  int32_t variable;      // 1: records carry the 2-byte length prefix
  int32_t recordLength;  // length of every fixed record
  int32_t lastBuffer;    // 1: no records follow this buffer
  // Output statistics.
  int64_t recordsOut;
  int64_t bytesOut;
  int32_t longestOut;
};

// The sort application's control block: the merge's current output buffer (what the fetch
// reads), the path word and the six run blocks that sort set-up fills, in their fixed order.
struct SortReturnState;
struct RunStatistics;
struct SortFileRun;

struct SortControl {
  OutputRecordBuffer mergeOutput;
  int32_t path;  // 0 files, 1 caller records
  int32_t callerStage;           // 1: the caller releases or fetches; varn_end closes sortwork
  int32_t probeMark;             // 1: a join's probe run, ended after the set-up
  RunStatistics* statistics;     // made by the first statistics call
  SortReturnState* returnState;  // the caller's fetch of sorted records, or none
  RunInputDescription input;
  RunOutputDescription output;
  SortMemoryPlan plan;
  SortworkSet sortwork;
  RunRecordInfo recordInfo;
  RunModes modes;
  SortFileRun* fileRun;          // the sort core's run of a sort with file inputs, or none
  int32_t inputOrder;            // 1: records keep their input order (a copy)
  const struct SortLevelSink* levelSink;  // an aggregation pass's level output (vhsort.h), or none
  // Released records summarised on their way to the caller's fetch: the run whose summary folds
  // them as they go into the return file; none otherwise.
  SortFileRun* callerFold;
  // What the address list of a record set handed to the caller may take (OutputSetRoom): the
  // run's memory under the task's limit (0 without one), and the message when it does not fit.
  int64_t setMemory;
  int32_t setMessage;
};

// Length of the next record of the buffer, -1 when the buffer holds none (or a cut record).
inline int vhfetch_next_length(const OutputRecordBuffer* b) {
  int64_t left = b->end - b->next;
  if (b->variable == 0) return left >= b->recordLength && b->recordLength >= 0 ? b->recordLength : -1;
  if (left < 2) return -1;
  auto* p = reinterpret_cast<const unsigned char*>(b->next);
  int length = (p[0] << 8) | p[1];
  return left - 2 >= length ? length : -1;
}

// Delivers the next record of the buffer into the caller's buffer when *length is at least the
// record's length: copies it, sets *length and counts it. Returns 0 delivered, 1 declined.
inline int vhfetch_fast_buffer(OutputRecordBuffer* b, char* buffer, int* length) {
  int n = vhfetch_next_length(b);
  if (n < 0 || *length < n) return 1;
  const char* bytes = b->variable != 0 ? b->next + 2 : b->next;
  std::memcpy(buffer, bytes, static_cast<size_t>(n));
  b->next = bytes + n;
  *length = n;
  ++b->recordsOut;
  b->bytesOut += n;
  if (n > b->longestOut) b->longestOut = n;
  return 0;
}

// The fast fetch of each application type: 0 delivered, 1 declined. The merge and copy
// applications keep no output buffer yet and always decline.
int vhfetch_fast_sort(char* buffer, int* length);
int vhfetch_fast_merge(char* buffer, int* length);
int vhfetch_fast_copy(char* buffer, int* length);

// Records fetched many at a time by the engine's own nested invocations: each record behind its
// 2-byte big-endian length, back to back in bytes, its address in records.
struct FetchedRecords {
  char* bytes;
  int64_t room;     // bytes the area holds
  int32_t longest;  // the longest record the invocation hands over
  int32_t most;     // the most records one fetch delivers (records holds as many)
  char** records;
  int32_t count;    // records delivered
  int64_t used;     // bytes taken by them
};

// Whether the area has room for one more record.
inline bool vhfetch_area_open(const FetchedRecords* a) {
  return a->count < a->most && a->used + 2 + a->longest <= a->room;
}

// The length of the area's record at entry (its 2-byte big-endian header); the data follows.
inline int vhfetch_entry_length(const char* entry) {
  const auto* at = reinterpret_cast<const unsigned char*>(entry);
  return (at[0] << 8) | at[1];
}

// Takes the record of length bytes just placed behind the header of the area's next entry
// (a->bytes + a->used + 2) into the area.
inline void vhfetch_area_take(FetchedRecords* a, int length) {
  char* at = a->bytes + a->used;
  at[0] = static_cast<char>(length >> 8);
  at[1] = static_cast<char>(length);
  a->records[a->count++] = at;
  a->used += 2 + length;
}

// Appends records while the area has room and the fast fetch delivers (0 delivered, 1 declined).
template <typename Fetch>
inline void vhfetch_fill_area(FetchedRecords* a, Fetch fetch) {
  while (vhfetch_area_open(a)) {
    int length = a->longest;
    if (fetch(a->bytes + a->used + 2, &length) != 0) return;
    vhfetch_area_take(a, length);
  }
}

// The fast fetch of the application type, looped: the application's control is looked up once
// for the records a call delivers. Stops where the area is full or the fast fetch declines (the
// next record then takes the wrapped road).
void vhfetch_fast_records(int applicationType, FetchedRecords* area);
void vhfetch_fast_sort_records(FetchedRecords* area);

// The wrapped return routine of each application type. Sets *delivered to 1 when a record was
// delivered; an exhausted last buffer delivers nothing (end of data). Raises 212 when the
// caller's buffer is smaller than the next record and 1402 when more records are needed than the
// buffer holds (the merge and copy cores are not built yet).
void vhreturn_sort(char* buffer, int* length, int* delivered);
void vhreturn_merge(char* buffer, int* length, int* delivered);
void vhreturn_copy(char* buffer, int* length, int* delivered);

// The calling invocation's sort control, or null; and its setter.
SortControl* vhsortctl_current();
void vhsortctl_set_current(SortControl* control);
