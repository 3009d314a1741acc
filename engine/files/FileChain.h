// Runs of the task's sources and targets (first to last entry, both included; a null last is an
// empty run): their counts, their last entry and the first of a type, the record-length range of
// one source and the range that covers every record of a run.
#pragma once

#include <cstdint>

struct InputEntry;
struct OutputEntry;
struct OutputList;

// The number of sources from first to last; 0 when last is null.
int32_t filechain_count(const InputEntry* first, const InputEntry* last);
// The number of sources of that run that have a record descriptor; 0 when last is null.
int32_t filechain_count_with_descriptor(const InputEntry* first, const InputEntry* last);
// The last source of the chain that starts at the entry.
InputEntry* filechain_last(InputEntry* entry);
// 1 when both sources give the same longest and the same shortest record
// (infile_get_record_length_range), else 0.
int infile_same_record_lengths(const InputEntry* entry, const InputEntry* other);
// The first source from first to last whose input type (vhgtityp) is the given one, or null.
// With check set, a source marked both as a pattern to expand and as made by an expansion is an
// internal error.
InputEntry* filechain_find_type(InputEntry* first, const InputEntry* last, int type, int check);
// 1 when the sources from first to last have the same field separator and enclosing characters
// (vhidlmeq), else 0; 1 for a single source or none.
int filechain_same_delimiters(InputEntry* first, InputEntry* last);
// 1 when the source is a named source of the SAP kind (a /SAPINPUT), else 0.
int infile_is_sap_source(const InputEntry* entry);
// The number of targets from first to last; 0 when last is null.
int32_t outputchain_count(const OutputEntry* first, const OutputEntry* last);
// The first target of the list whose output type (vhgtotyp) is the given one, or null.
OutputEntry* outputchain_find_type(const OutputList* list, int type);

// The longest and shortest record of one source: its given lengths, for a plain file set by its
// record format (fixed formats 1, 7 and 15 have one length; formats 9 and 11 count no 4-byte
// length word as data).
void infile_get_record_length_range(const InputEntry* entry, int32_t* maximum, int32_t* minimum);

// The range that covers every record of every source from first to last: the largest maximum
// and the smallest minimum, each source's range narrowed by its record descriptor when it has
// one. Without sources the maximum is 0 and the minimum the largest int32 value.
void filechain_get_common_record_length_range(const InputEntry* first, const InputEntry* last,
                                              int32_t* maximum, int32_t* minimum);
