// Input and output entry services: the record format checks of a named source, the file input
// check before a run, bulk selection counts, and small checks of entries.
#pragma once

#include <cstdint>

struct InputEntry;
struct TaskDefinition;

// The source specification of an entry of source kind 2, else none (a null entry is an internal
// error).
struct SourceSpecification* vhdts_source_spec(InputEntry* entry);

// Record format checks: an alignment given with a format other than 1, 2, 3, 7 or 8 gives 539, an
// RDW size with a format other than 2 or 3 gives 540 (severity 32). Without them, formats 1, 2,
// 3, 7 and 8 get alignment 1 and formats 2 and 3 an RDW size of 2. 1 when no message was issued.
int vhdts_check_format(InputEntry* entry);

// Checks a file input before the run: a source naming a previous task's output gives 2235; a
// remote file of organisation 1 or 2 gives 2055, of record format 8 or 12 gives 2058; a missing
// file 2553 ('data file "x" does not exist'), an unreadable one 2554, a name that cannot be looked
// up 2161 (organisation 2 or record format 12) or 339. The messages are issued
// (severity 32) only when report is set. 1 when the file can be used.
int vh_input_open_check(InputEntry* entry, int report);

// File-level bulk selection (the task's skip and stop counts) with an input's own skip or stop
// count gives 311 for each count the input gives. 1 when none was issued.
int vh_input_check_counts(InputEntry* entry, const TaskDefinition* task);

// 242 (severity 32, when report is set) for a size value not above 0; 1 when the value is fine.
int vh_check_positive(int report, double value);
// Stops with 989 for application types other than sort (1) and merge (2).
void vh_check_sort_or_merge(int32_t applicationType);
