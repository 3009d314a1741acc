// Records handed over by an input routine of the calling program: the table of the caller's
// sources, and the fetch of one record at a time (the master-thread test vhismast is in vhrtsvc.h).
//
// The caller's routine is called as routine(&sourceNumber, buffer, &length, &handle): the source
// number counts from 1, length holds the buffer's room on entry and the record's length on
// return. It answers 0 (a record is in the buffer), 3 (no more records) or anything else (an
// error: message 298, ending the run).
#pragma once

#include <cstdint>

#include "common/Generic/Utilities/CountedText.h"

using CallerInputRoutine = int (*)(int* sourceNumber, char* buffer, int* length, int* handle);

struct CallerInputTable {
  int32_t sourceCount;
  CallerInputRoutine routine;
  void* context;              // the caller's value that came with the routine
  void* levelInfo;            // the input's RecLevelProcInfo, or none
  CountedText* sourceNames;   // "1", "2", ... one per source
  int32_t nameCount;
};

// Makes the table: kind 2 several sources (count above 0), kind 3 one source (count 1); any
// other kind, or kind 2 without sources, is an internal error.
void vhiuial(int32_t count, void* context, int32_t kind, CallerInputRoutine routine,
             CallerInputTable** table);

// Where a fetched record goes: answers 0 stored, 1 no room, 2 not stored (the next record is
// fetched at once).
using CallerRecordSink = int (*)(void* argument, const char* record, int32_t length,
                                 int32_t sourceIndex);

// Fetches records of one source until one is stored: 42 a record was stored, 171 (SUEOI) the
// routine answered 3. Another answer raises 298 with the answer. buffer holds maxLength bytes.
int vhiuir(CallerInputTable* table, int32_t sourceIndex, int handle, char* buffer,
           int32_t maxLength, CallerRecordSink sink, void* sinkArgument);
