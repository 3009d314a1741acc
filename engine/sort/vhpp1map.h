// Phase 1 over mapped inputs: the records of plain fixed-length files are sorted where a
// read-only mapping of the files' pages holds them (vhmapin.h). The loads keep the records'
// addresses only, so neither a copy of the file into read buffers nor fresh pages for stored
// copies are paid. The records carry no prefix then: the run's hidden part orders equal keys by
// address, and the inputs are mapped at rising addresses in input order, so that address order
// is input order across every input. Where the loads can take them so, the records are dealt into
// the loads by the leading bytes of their key (vh_deal_mapped_records) instead of in input order:
// each load then holds a key range of its own, and the sorted loads follow one another.
//
// Text lines are sorted so too: each line's data address goes into the loads, and the writer
// finds its length again from the terminator that follows it in the mapping (or the mapping's
// end for a last line without one). Only inputs whose every line the record procedure would
// deliver whole and unchanged go this way: no line shorter than the key or the input's minimum,
// none longer than its maximum, none that starts with a NUL the procedure passes over. The lines
// are counted in stretches on the CPU workers, and the same stretches are then cut into the
// loads on them at once, each stretch's lines at the places the counts of the stretches before
// it give; what the record procedure would leave in each input's counters is settled on the
// control thread in input order.
//
// The mappings live until the run's merge has written every record; a file cut short meanwhile
// reads as zeros from the cut, and the run then ends with the read error for that file instead
// of reporting the zeros it wrote as success.
#pragma once

#include <cstdint>

#include "engine/sort/vhkeycmp.h"

struct SortRunState;
struct StepContext;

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

// As vh_mappable_input_records for a run of text lines: every input a regular file as above,
// cut by the stream procedure into lines of one terminator byte, the same for every input (no
// enclosure that may hold it, no alignment or skip), none of them one of the run's open
// outputs: the terminator byte when they all are, -1 otherwise (the run reads as before). Their
// lines are counted once they are mapped (vh_count_mapped_lines).
int32_t vh_mappable_line_inputs(const SortRunState* run);

// Maps every input of the run; false, with nothing mapped, when one cannot be mapped or the
// mappings do not rise in input order. The records have no prefix then (vh_record_prefix).
bool vh_map_phase1_inputs(SortRunState* run);

// Equal keys of the mapped records in input order: the run's hidden part orders by address.
void vh_order_mapped_by_address(SortRunState* run);

// The lines of the mapped inputs, as their record procedure cuts them.
struct MappedLineCount {
  int64_t lines;
  int64_t bytes;     // their data, without terminators
  int32_t shortest;
  int32_t longest;
};

// A stretch of a mapped text as its lines were counted: from a line's start to just past a
// terminator, or to the mapping's end, where the last `open` bytes are a line without
// terminator; `lines` lines end in it, the longest of them `longest` bytes.
// With the leading values of the lines' keys counted as the lines were (LineLeading): the
// stretch's lines of each leading value and their bytes with a terminator each (65,536 of each),
// and each line's value and length (value << 16 | length) for the first seenCount lines, every
// line's (the open one last) when seenWhole; null when they were not counted.
struct MappedLineStretch {
  int32_t input;
  const unsigned char* from;
  const unsigned char* to;
  int64_t lines;
  int64_t longest;
  int64_t open;
  int32_t* counts = nullptr;
  int64_t* bytes = nullptr;
  uint32_t* seen = nullptr;
  int64_t seenCount = 0;
  bool seenWhole = false;
};

// The leading value of each line's key, counted as the lines are: its first part's first two
// bytes from offset in the line (the first alone when not two), their complements for a
// descending part (flip 0xFFFF).
struct LineLeading {
  int32_t offset;
  bool two;
  uint32_t flip;
};

// Counts the lines of every mapped input (a last line without terminator among them); false
// when one of them would not reach the procedure whole and as it stands: shorter than shortest
// or than the input's minimum, longer than its maximum, or starting with a NUL it passes over.
// The inputs are counted in stretches of about equal bytes on the CPU workers and this thread
// at once (step type 22), each stretch from a line's start to just past a terminator. The
// stretches are kept in the run for the cut (vh_cut_mapped_lines) when their memory can be had;
// vh_end_mapped_inputs lets them go. Where the key may deal the lines by key range, each
// stretch's leading values are counted in the same pass (LineLeading), for the deal.
bool vh_count_mapped_lines(SortRunState* run, int32_t shortest, MappedLineCount* count);

// Counts the lines of `count` texts (maps[i].length bytes from maps[i].base each) into counts[i],
// which come with the terminator and the NUL rule and no lines yet, as vh_count_lines counts each
// text whole, in about `stretches` stretches of equal bytes at once: all but the first on the CPU
// workers (step type 22; inline where steps do not go to workers). False as vh_count_lines, or
// when the stretches' memory cannot be had. With kept, a true count also leaves there the
// stretches it counted, in text order, in a block of the general area (*kept null when that
// cannot be had), and their number in *keptCount; with leading as well, the stretches kept
// carry the leading values of their lines, counted in the same pass over their bytes, when the
// memory for them can be had (else none does).
struct LineCount;
struct MappedInput;
bool vh_count_lines_in_stretches(const MappedInput* maps, int32_t count, int32_t stretches,
                                 LineCount* counts, MappedLineStretch** kept = nullptr,
                                 int32_t* keptCount = nullptr,
                                 const LineLeading* leading = nullptr);

// Cuts every line of the mapped inputs into the tables at once, in the order and with the
// counters vh_cut_mapped_records leaves when it fills one table after the other: table j takes
// the capacities[j] lines after those of the tables before it, dealt[j] gets how many it took.
// The counters and position of each input and its last line without terminator (reported and
// repaired as the procedure's input end does) are settled on this thread in input order; the
// stretches the lines were counted in are then cut on the CPU workers and this thread at once
// (step type 23), each stretch's first line going to the place the lines of the stretches before
// it leave. False, with nothing cut, when the count kept no stretches, the cursor is not at the
// inputs' start, the tables cannot hold every line or the memory of the cut cannot be had; else
// the cursor is past the last line and the stretches are let go.
bool vh_cut_mapped_lines(SortRunState* run, MappedRecordCursor* cursor, KeyAddress* const* tables,
                         const int64_t* capacities, int32_t loads, int32_t* dealt);

// As vh_cut_mapped_lines, the lines dealt by key range as vh_deal_mapped_records deals fixed
// records: every line goes into the table of its key's leading value, the tables taking ranges
// of values that follow one another, each stretch's lines of a table after those of the
// stretches before it (so that each table holds its lines in input order). The leading values
// are counted first, a step for each stretch, and the lines then dealt, a step for each stretch
// again. With values, values[j] gets the leading value of each line of table j beside its
// entry. False, with nothing cut, where vh_cut_mapped_lines answers false, where
// vh_deal_mapped_records would not deal (shortest is the shortest line), when a stretch has
// too many lines for a table's count or when there are more than 64 stretches (inputs of many
// small files). The leading values the first count kept with the stretches are taken as they
// stand (vh_count_mapped_lines counts them with the lines where they may be dealt so); else they
// are counted in a pass of their own. A true deal leaves in run->dealtLines what it
// dealt of each value (none when its memory cannot be had).
bool vh_deal_mapped_lines(SortRunState* run, MappedRecordCursor* cursor, KeyAddress* const* tables,
                          const int64_t* capacities, int32_t loads, int32_t* dealt,
                          uint16_t* const* values, int32_t shortest);

// The lines vh_deal_mapped_lines dealt, by the leading value of their keys (the values in the
// order the dealt tables follow one another): how many lines each value has, and their bytes as
// a target of such lines takes them, each line's data and one terminator. The final merge places
// the lines of each range of values in the targets from these alone.
constexpr int32_t kDealtLineValues = 65536;
struct DealtLineValues {
  int64_t lines[kDealtLineValues];
  int64_t bytes[kDealtLineValues];
};

// Step 'R' (on a CPU worker): cuts, counts or deals the lines of the stretch that is its work
// node, for vh_cut_mapped_lines and vh_deal_mapped_lines.
void vh_step_cut_lines(StepContext* context);

// Step 'D' (on a CPU worker): counts the lines of the stretch of a text that is its work node,
// for vh_count_lines_in_stretches.
void vh_step_count_lines(StepContext* context);

// The data length of the mapped line at data: up to the terminator that ends it, or the end of
// its mapping.
int32_t vh_mapped_line_length(const SortRunState* run, const unsigned char* data);

// Whether data lies in one of the run's mappings (else it is a copy of a record).
bool vh_in_mapped_input(const SortRunState* run, const unsigned char* data);

// The mapping data lies in, as the bytes from *low up to *high (both null when it lies in none).
void vh_mapping_around(const SortRunState* run, const unsigned char* data,
                       const unsigned char** low, const unsigned char** high);

// Cuts up to room records of the mapped inputs from the cursor on into table (their data
// addresses), through each input's record procedure, which counts them as read; answers the
// records cut, 0 once every input has ended. A last line without terminator is repaired and
// reported as the procedure's input end does, and is taken where the mapping holds it.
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
// The values are counted in stretches of the records, a step for each stretch on the CPU workers
// and this thread at once, and the stretches are then dealt so again, each stretch's records of
// a table after those of the stretches before it; each input's counters and position are left
// as its record procedure leaves them once it has cut every record (vh_cut_mapped_records).
// With values, values[j] gets the leading value of each record of table j beside its entry (the
// bytes' complements for a descending part).
bool vh_deal_mapped_records(SortRunState* run, MappedRecordCursor* cursor, KeyAddress* const* tables,
                            const int64_t* capacities, int32_t loads, int32_t* dealt,
                            uint16_t* const* values);

// Step 'D' (on a CPU worker): counts the leading key values of the stretch of mapped records
// that is its work node, or deals its records by them, for vh_deal_mapped_records.
void vh_step_count_leading(StepContext* context);

// Unmaps the run's inputs (nothing when none are mapped). With check, once every mapping is
// gone, an input that was cut short while mapped raises message 81 for its file.
void vh_end_mapped_inputs(SortRunState* run, bool check);
