// Phase 1 over mapped inputs: the records of plain fixed-length files are sorted where a
// read-only mapping of the files' pages holds them (vhmapin.h). The loads keep the records'
// addresses only, so neither a copy of the file into read buffers nor fresh pages for stored
// copies are paid. The records carry no prefix then: the run's hidden part orders equal keys by
// address, and the inputs are mapped at rising addresses in input order, so that address order
// is input order across every input. Where the loads can take them so, the records are dealt into
// the loads by the leading bytes of their key (vh_deal_mapped_records) instead of in input order:
// each load then holds a key range of its own, and the sorted loads follow one another.
//
// The mappings live until the run's merge has written every record; a file cut short meanwhile
// reads as zeros from the cut, and the run then ends with the read error for that file instead
// of reporting the zeros it wrote as success.
#pragma once

#include <cstdint>

#include "engine/sort/vhkeycmp.h"

struct SortRunState;

// Where the next record of the mapped inputs lies: the input and its byte.
struct MappedRecordCursor {
  int32_t input;
  int64_t byte;
};

// The records of the run's inputs when every one of them can be read through a mapping: a
// regular file (not standard input, no byte-order mark, no compression, no caller object), cut
// by the plain fixed-record procedure without prefix, skip, blocking or alignment into records
// of the run's length, with no limit or reformat of its own, holding whole records only, and
// none of them one of the run's open outputs. -1 otherwise (the run reads as before).
int64_t vh_mappable_input_records(const SortRunState* run);

// Maps every input of the run; false, with nothing mapped, when one cannot be mapped or the
// mappings do not rise in input order. On success the run's hidden part orders by address and
// its records have no prefix (vh_record_prefix).
bool vh_map_phase1_inputs(SortRunState* run);

// Cuts up to room records of the mapped inputs from the cursor on into table (their data
// addresses), through each input's record procedure, which counts them as read; answers the
// records cut, 0 once every input has ended.
int32_t vh_cut_mapped_records(SortRunState* run, MappedRecordCursor* cursor, KeyAddress* table,
                              int32_t room);

// The records of the mapped inputs dealt by key range: every record from the cursor on goes, in
// input order, into one of `loads` tables (room for capacities[j] in table j), each table taking
// a range of values of the key's first two bytes that follows the range of the table before it,
// so that the sorted tables follow one another in key order and no table shares a key with
// another (equal keys keep their input order within their table, by address). The ranges are cut
// at the counts of the leading values so that the tables hold about equal shares. Answers false,
// with nothing cut, when the key does not begin with plain bytes, when one value has more records
// than a table holds, when the records cannot be dealt within the capacities, or when the counting
// tables cannot be had; else dealt[j] holds table j's records and the cursor is past the last one.
// The records are cut through each input's record procedure, as vh_cut_mapped_records cuts them.
// With values, values[j] gets the leading value of each record of table j beside its entry (the
// bytes' complements for a descending part).
bool vh_deal_mapped_records(SortRunState* run, MappedRecordCursor* cursor, KeyAddress* const* tables,
                            const int64_t* capacities, int32_t loads, int32_t* dealt,
                            uint16_t* const* values);

// Step 'D' (on a CPU worker): counts the leading key values of the stretch of mapped records
// that is its work node, for vh_deal_mapped_records.
struct StepContext;
void vh_step_count_leading(StepContext* context);

// Unmaps the run's inputs (nothing when none are mapped). With check, once every mapping is
// gone, an input that was cut short while mapped raises message 81 for its file.
void vh_end_mapped_inputs(SortRunState* run, bool check);
