// The sort application: runs a sort task through the sort core, either in one piece from its
// inputs to its outputs or half-way for the calling program, which then releases the input
// records one by one (invocation state 5) and fetches the sorted records one by one (state 6).
//
// Everything here works on the invocation's SortControl (vhfetch.h); the task is freed by the
// set-up and never read again. The fast return path copies a record out of the current batch
// without raising; every other case goes through the wrapped path inside the call wrapper.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/sort/vhkeycmp.h"

struct LabelValue;
struct StateRecord;
struct SortFileRun;
struct FileOutputSet;

// The level output of an aggregation pass run as a sort: the merge hands it the folded records
// of the path's finest level, block by block (records addresses as the summary leaves them), and
// once more at the end, before the outputs close. It writes through vhsort_write_records.
struct AggregationPathState;
struct SortLevelSink {
  void* owner;
  void (*records)(void* owner, SortFileRun* run, KeyAddress* records, int32_t count);
  void (*end)(void* owner, SortFileRun* run);
  // The path's hash aggregation (vhagghash.h), tried before the sort, or none.
  AggregationPathState* hash;
  // Records already folded per grouping set (level: its place in the path's entries), each
  // written with the labels of its grouping set and, where labelValues[i] is given, the label
  // values the record's own group gives its date/time dimensions (vhsumlab.h); no cascade
  // follows.
  void (*grouped)(void* owner, SortFileRun* run, KeyAddress* records, const int32_t* levels,
                  const LabelValue* const* labelValues, int32_t count);
  // 1: the level output folds the finest level itself (averages carried across levels); the
  // run hands it its sorted records unsummarised.
  int32_t foldsFinest;
  // Records of the finest level already folded, each with its averages' extension (at most
  // extensionBound bytes, engine/execution/vhAvgExt.h), handed up the levels with it.
  void (*carried)(void* owner, SortFileRun* run, KeyAddress* records,
                  unsigned char* const* extensions, int32_t extensionBound, int32_t count);
};

// Writes a block of stored records (data addresses as the merge gives them) to every output of
// the run, through the outputs' selections, partitioners and record procedures.
void vhsort_write_records(SortFileRun* run, KeyAddress* records, int32_t count);
struct RunStatistics;
struct ReturnedRecordSet;
struct ReturnServices;
struct KeptLoadsMerge;

// The sorted records handed to the caller: the current batch of data addresses and where the
// next one is. Records are read as the sort stored them: variable records behind a 2-byte
// big-endian length, fixed records of recordLength bytes.
struct SortReturnState {
  int32_t next;          // index of the next record of the batch
  int32_t top;           // records in the batch
  KeyAddress* batch;     // data addresses in sorted order
  uint32_t exhausted;    // 1: no batch follows the current one
  uint32_t finished;     // 1: the output side was closed
  int32_t variable;      // 1: a 2-byte length lies before each record's data
  int32_t recordLength;  // length of every fixed record
  // Output counters of the caller's target.
  int64_t recordsOut;
  int64_t bytesOut;          // bytes handed to the caller: a record cut to its buffer counts its cut
  int32_t longestOut;
  int64_t recordsTruncated;  // records cut to the caller's buffer
  // A sort beyond one load is merged into an unnamed file first and handed out from it one
  // buffer at a time (its records as the batch reads them); descriptor -1 without one.
  int spillFd;
  int64_t spillSize;       // bytes of the file
  int64_t spillRead;       // bytes read from it so far
  unsigned char* spillBuffer;
  int64_t spillCapacity;
  int64_t spillHeld;       // bytes in the buffer
  int64_t spillParsed;     // bytes of them the batch covers
  int32_t batchCapacity;
  // The record addresses of the last set handed to the caller (valid until the next call).
  char** setAddresses;
  int32_t setCapacity;
  // The final merge's return one batch at a time (vhgtrtcs.h).
  const ReturnServices* services;    // the merge, readers and record procedure's services
  void* driver;                      // the merge driver with its per-input readers
  unsigned char** current;           // per input: its current record
  void* procedure;                   // the output record procedure
  int32_t mergeState;
  unsigned char** resumePosition;    // left-over records of the last batch, none when nothing
  int64_t resumeCount;               // the batch count when the batch was summarised
  int64_t handedOut;
  int32_t ended;                     // 1 after the merge delivered its last record
  // Records of the unnamed file carry the 2-byte number of their input in front of them (before
  // a variable record's length); the last set's numbers are given beside it.
  int32_t sourced;
  uint16_t* setSources;
  // 1: the batch is the output record set of the parallel phase 1 (every record where its load
  // holds it, in the run's order); mode 2 of the set path hands it whole.
  int32_t outputSet;
  // The rest of the unnamed file mapped as one set by mode 2 of the set path (valid until the
  // next call), or none.
  FileOutputSet* whole;
  // The merge of the kept loads the output record set comes from, a batch at a time, while it
  // has records to give (the batch is then its part); none otherwise.
  KeptLoadsMerge* keptMerge;
  int32_t keptCapacity;  // addresses the batch holds
};

// Length of a returned record at its data address.
inline int32_t vhsort_record_length(const SortReturnState* r, const unsigned char* data) {
  if (r->variable == 0) return r->recordLength;
  return (static_cast<int32_t>(data[-2]) << 8) | data[-1];
}

// Counts one record of n bytes as written to the caller's target.
inline void vhsort_count_output(SortReturnState* r, int32_t n) {
  ++r->recordsOut;
  r->bytesOut += n;
  if (n > r->longestOut) r->longestOut = n;
}

// The fast path of varn_return_record in state 6: 0 when a record that fits the caller's buffer
// was delivered (copied, counted, *length set), 1 when the wrapped path must run.
inline int vhsort_return_record_fast(SortReturnState* r, char* buffer, int* length) {
  if (r->next >= r->top) return 1;
  const unsigned char* data = r->batch[r->next];
  int32_t n = vhsort_record_length(r, data);
  if (*length < n) return 1;
  std::memmove(buffer, data, static_cast<size_t>(n));
  ++r->next;
  *length = n;
  vhsort_count_output(r, n);
  return 0;
}

// Runs a sort task (from the run dispatcher, application type 1). state->task is freed by the
// set-up. With caller-released input the run stops after the release set-up; with
// caller-fetched output after phase 1 and the return set-up.
void vhsort_run(StateRecord* state);

// The same run keeping the records in their input order (no key part compared): the copy of
// file inputs and of released records into files goes through the sort core's file road.
void vhsort_run_in_input_order(StateRecord* state);

// The caller's last record was released: ends phase 1 and either sets up the return to the
// caller or merges to the outputs. Sets the next state (6 caller-fetched output, else 7).
void vhsort_release_end(StateRecord* state);

// The wrapped path of varn_return_record: 1 when a record was delivered into the buffer, 0 at
// the end of the data (then *length is 0, also on every later call). A buffer shorter than the
// record gets its first *length bytes and warning 348.
int vhsort_return_record(char* buffer, int* length);

// A record of recordLength bytes handed to a caller whose buffer holds bufferLength bytes, fewer
// than the record: warning 348 with the buffer length, the record's number (recordNumber, shown
// as text) and the record length. Returns how many bytes to copy: the buffer length, 0 for a
// negative one. Serves every application whose records the caller fetches.
int32_t vhsort_cut_to_buffer(int32_t bufferLength, int32_t recordLength, int64_t recordNumber);

// The set path of the caller's fetch: describes up to count of the next sorted records as the
// set (each address where its record starts: a variable record's 2-byte length, else its data).
// 1 when records were given, 0 at the end of the data (an empty set, also on every later call).
// The set stays valid until the next call. Mode 2 hands, in one set, every record not yet
// fetched (count is not read): where a parallel phase 1 of files left them in memory, where
// phase 1 kept the caller's records in one load, else the rest of the merged records as the
// unnamed file of the return holds them (mapped whole); 0 and an empty set once none is left.
// sources, when given, receives the numbers of the
// records' inputs beside the set (valid as the set), or none when the records do not carry them
// (the run numbers them for a caller that asks: RecordProcessingControl::sourcesNumbered).
// stays, when given, receives 1 when the records lie in the loads the parallel phase 1 kept
// (they stay until the run ends), else 0.
int vhsort_return_set(ReturnedRecordSet* set, int mode, int32_t count,
                      const uint16_t** sources = nullptr, int32_t* stays = nullptr);

// The run's statistics block, made on the first call and refreshed on every call; none while no
// sort runs in the invocation.
RunStatistics* vhsort_statistics();

// Ends the sort at varn_end: closes what the run still holds and clears the holder.
void vhsort_end();

// The comparison by keys of a run of the sort (the keys its merge orders by).
const KeyCompareContext* vhsort_run_keys(const SortFileRun* run);
