// The selection of the target a caller fetches a sort's, a merge's or a copy's records from,
// applied to the records on their way to the caller.
#pragma once

#include <cstdint>

#include "engine/sort/vhkeycmp.h"

struct RecordSelection;

// The fetched target's selection of the current record-processing control, or none.
RecordSelection* vh_fetch_selection();

// 1 when the selection takes the record (none: every record), counting it against the target's
// output record count; 0 when it is dropped or the count is used up. A condition that tests the
// record's source (ALIAS) reads the number where the run placed it in the record's key area
// (vh_output_selection_read_sources, counted from the record's data), else source (records the
// caller releases or gives count as the first source's).
int vh_fetch_takes(RecordSelection* selection, const unsigned char* data, int32_t length,
                   uint16_t source = 0);

// The entry of the fetched target's reformat plan that lays out a record the selection takes
// (counting it against the output record count), or -1 when it is dropped. After the task's
// groups that reformat, the number of the task's group that took the record is taskGroup when
// given (>= 0), else read where the run placed it (vh_output_selection_read_groups, counted
// from the record's data). None: 0 for every record.
// The record's source as for vh_fetch_takes.
int32_t vh_fetch_entry(RecordSelection* selection, const unsigned char* data, int32_t length,
                       int32_t taskGroup = -1, uint16_t source = 0);

// Keeps, in order and in place, the records of a batch (data addresses; a variable record's
// 2-byte length lies before its data) that the selection takes. Answers the records kept.
int32_t vh_fetch_select(RecordSelection* selection, KeyAddress* records, int32_t count,
                        int32_t variable, int32_t fixedLength);

// Copies into kept, in order, the addresses of the records of a batch that the selection takes;
// each address is where the record's internal form starts (a variable record's 2-byte length
// first). The batch itself is left as it is, so a merge can still read its last record; kept
// may be the batch itself. sources: the number of each record's source beside the batch (a
// merge's or a copy's), or none; keptSources, when given, receives the numbers of the records
// kept in their order (it may be sources itself). Answers the records kept.
int32_t vh_fetch_keep(RecordSelection* selection, char* const* records, int32_t count,
                      int32_t variable, int32_t fixedLength, char** kept,
                      const uint16_t* sources = nullptr, uint16_t* keptSources = nullptr);
