// Internal entries of the varn family, used by the engine's own nested invocations (join sides,
// aggregation sub-sorts, metadata accesses). Same conventions as the exports, not exported.
#pragma once

#include <cstdint>
#include <cstdio>

struct ReturnedRecordSet;
struct FetchedRecords;

// What varn_return_record_set_internal asks: the invocation and the most records one set holds.
// sources, when given, receives the numbers of the records' inputs (0-based, in the task's input
// list) beside the set, valid as long as the set; none when the records do not carry them (a run
// numbers them when its task asks, TaskDefinition::joinSideSources).
struct ReturnSetRequest {
  int* handle;
  int32_t count;
  const uint16_t** sources = nullptr;
  // stays, when given, receives 1 when the set's records stay where they are until the run ends
  // (a sort's kept loads), so that only the set's address list changes with the next call; else 0.
  int32_t* stays = nullptr;
};

// What varn_probe_internal hands over in state 4.
struct ProbeBlock {
  void* recordProcedures;  // the sort control's record-procedure block
  void* plannedRun;        // the invocation's planned-run block
};

// As varn_run, with the invocation's messages written to the creator's log stream.
int varn_run_internal(int handle, FILE* const* creatorLog);
// Completes and validates only (state 3).
int varn_prepare_internal(int handle);
// In state 4: the record-procedure and planned-run blocks; a null block is an internal error.
int varn_probe_internal(int handle, ProbeBlock* block);
// The statistics object of the run (null while there is none); status 111 becomes -1.
int varn_statistic_internal(void** statistics, int handle);
// varn_end with status 111 mapped to -1.
int varn_end_internal(int* handle);
// In state 6: describes up to request->count of the next output records as the set (sort, and
// merge and copy runs through the sort's road; a merge or a copy of files over their own blocks
// hands a block at a time, which may hold more). Raw status; 2 when no record was delivered (the
// end of the data); 111 becomes -1.
int varn_return_record_set_internal(ReturnSetRequest* request, ReturnedRecordSet* set);
// In state 6: the next records into the area (engine/tasks/vhfetch.h), as many as it has room
// for, each as varn_get_record would hand it over. The invocation is attached once for the
// records its fast road delivers; a record that road declines (the next block, the end of the
// data, an error) takes varn_get_record's full road. varn_get_record's status: 0 when the area
// filled, else the status of the call that stopped (2 at the end of the data); area->count
// records were delivered before it in either case.
int varn_return_records_internal(int handle, FetchedRecords* area);
// In state 5: releases the records of the area (engine/tasks/vhfetch.h: area->count records, each
// behind its 2-byte big-endian length) in their order, each as varn_put_record would. The
// invocation is attached once for the records the sort's fast road stores; the others are
// released inside one wrapped call. -1 when a record failed (the records after it are not
// released), else varn_put_record's status of the last call (0, or 1 after a warning).
int varn_release_records_internal(int handle, const FetchedRecords* area);
