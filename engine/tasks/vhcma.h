// The merge application (application type 2): its holder in the invocation, the run from the
// inputs to the outputs, the records handed to a caller that fetches them batch by batch, the
// statistics and the end.
//
// File inputs merge over their own blocks (vhmrgip.h). A merge whose inputs are not files, or
// whose equal keys go to the task's tie-break routine or are summed, runs through the sort
// core's run as a sort of its inputs (equal keys keep their input order there as well).
#pragma once

#include <cstdint>

struct StateRecord;
struct RunStatistics;
struct ReturnedRecordSet;
struct FetchedRecords;

// Runs a merge task. state->task is freed by the set-up.
void vhmerge_run(StateRecord* state);

// The merge application over the holder's control block: a merge task from its inputs to its
// outputs, or up to the first batch for a caller that fetches the merged records. state->task is
// freed by the set-up.
void vh_merge_inputs(StateRecord* state);

// A merge from files to files over run blocks of its own: they are made zeroed, the merge runs
// (vh_merge_inputs), the run's statistics record goes to *statistics and the blocks are freed.
void vh_merge_with_own_blocks(StateRecord* state, RunStatistics** statistics);

// The wrapped path of varn_return_record: 1 when a record was delivered into the buffer, 0 at
// the end of the data (then *length is 0, also on every later call). A buffer shorter than the
// record gets its first *length bytes and warning 348.
int vhmerge_return_record(char* buffer, int* length);

// The fast path: 0 when the next record of the current batch fitted the caller's buffer and was
// delivered, 1 when the wrapped path must run.
int vhmerge_return_record_fast(char* buffer, int* length);

// The fast path looped over the current batch into the area (vhfetch.h): stops where the area
// is full or the batch ends.
void vhmerge_return_records_fast(FetchedRecords* area);

// The next batch as a record set: 1 when a set was given, 0 at the end (an empty set).
// sources, when given, receives the numbers of the records' inputs beside the set (valid as the
// set), none where the merge keeps none. Mode 2 hands every record not yet handed out in one
// set (valid until the next call), merged to the end; 0 and an empty set when none is left.
int vhmerge_return_set(ReturnedRecordSet* set, int mode, const uint16_t** sources = nullptr);

// The merge's statistics block, made on the first call and refreshed on every call; none
// without a merge.
RunStatistics* vhmerge_statistics();

// Ends the merge at varn_end: closes what the run still holds and clears the holder.
void vhmerge_end();

// 1 while the invocation's merge runs over its own blocks (not through the sort core).
int vhmerge_direct();
