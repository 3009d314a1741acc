// Hash aggregation of an aggregation path: instead of sorting the inputs by the path's keys,
// phase 1 hands every load of records to the path (the parallel control through
// vh_parallel_records_to_outputs, the serial one through vh_phase1_files_folded), which
// folds them into a hash table keyed by the dimension bytes of its largest grouping set, one
// entry per group holding the group's first record with the summary values folded into it. At
// the end the entries are put in the path's key order and go to the path's level output, so that
// the output is the one the sort would have written.
//
// It serves paths whose dimensions are character fields at a fixed place (their bytes are their
// order and their equality), with summary fields at a fixed place (a path expanding hierarchies
// also numbers and dates, compared by their forms as the hierarchies match them); an entry keeps
// its record with the record's prefix (the run's key area among it). Paths folded from one read of
// sources that cannot be read again take dimensions of other kinds at a fixed place as well
// (numbers, dates, collated text), and delimited fields: their tables compare them as the run's
// keys do, through an index in that order. A path expanding hierarchies takes delimited text
// compared by its bytes, or collated and compared by its weights over the longest element of its
// hierarchies: each part is found in each record once (by its own source's delimiters where the
// sources' differ) and the entry keeps where its value lies, or the text of the element above
// the leaves standing for it, which goes out as the dimension's label. In records of two or
// four bytes a character such a value is padded with the encoding's blank, matched against the
// elements as the characters it spells, and an element goes out in the records' encoding. An
// entry of a summary with averages carries its group's counts and sums in front of its record
// (engine/execution/vhAvgExt.h), which go up the path's levels with it. A path
// only the table serves takes every function of fields without a fixed place (delimited
// amounts, which widen as they grow; maxima, minima, first, last and any values as long as the
// field) as well: each entry keeps its record as read and its group's values beside it
// (vhsum_hold_record), the values as long as a field in a tail behind its record sized by their
// lengths (an entry whose values outgrow it moves to a longer block, its bucket or index node
// pointed at the new one; the old block's bytes come back when the table is next emptied),
// through spills and merges, and the record is
// written, rebuilt where a field widened, as the entry leaves for the level output. A table that
// outgrows the memory it was given releases its entries in key order to the path's sub-sort and
// starts empty; the sub-sort's runs are merged back, equal keys folded again, at the end. Only a
// record that an emptied table cannot hold makes the run report the table outgrown: nothing is
// written, and the owner runs the path again as a sort where it can. Nothing is allocated per
// record: entries are cut from chunks of the table's own memory and the bucket array doubles when
// the entries outnumber it (an index's nodes come from a pool emptied with the table). A table of
// plain dimensions that the parallel control feeds is split by its keys' hashes into one share
// per CPU worker, each a table of its own folding its groups on a worker of its own; the shares'
// entries are merged into key order on their way to the level output.
#pragma once

#include <cstdint>

#include "engine/tasks/vhaggapp.h"
#include "engine/tasks/vhsort.h"

struct AggregationPathState;
struct HierarchyProcessing;
struct SortFileRun;
struct SortRunState;
struct TaskDefinition;

// A hash aggregation for the path of the task within memory bytes, writing into sink; none when a
// dimension is not a field at a fixed place (or is a bit field), or, unless compare, not a
// character field without a collating sequence (with compare a delimited field is taken, and with
// hierarchy delimited text compared by its bytes or collated). With compare the table compares
// such dimensions as the run compares them (an index in the run's order stands for the
// buckets): the run's keys must hold the path's dimensions. A path without dimensions folds
// every record into one entry. With hierarchy (the path's processing, dimensionOfPart by key
// part as vh_hierarchy_path_processing gave it) every record is expanded and folded into each
// grouping set of the path it counts for, and the sets go to the sink's grouped records; its
// dimensions may then be numbers, bit fields, dates/times and text collated by a sequence as
// well, which the table compares by their comparison forms (vhhrynode.h), text (by its bytes or
// collated) and numbers and dates/times written as text null when empty (blanks and tabs of its
// encoding; by NULLIFEMPTY, or TASKSETTING where /NULLIF takes it) at a fixed place or
// delimited, as a hierarchy dimension or beside one, and a field of any type null by a 0 byte
// in front of it at a fixed place (a null equal to every null and before every value, matching
// no leaf, written as the summary writes a null: blanks of its encoding, a bit field's bits as
// zeros; delimited, an empty value; one whose bytes a summed field shares keeps its null state
// as read and leaves the total's bytes as the fold writes them), a value the task derives
// beside a hierarchy dimension (read from the stored record's key area, compared as the run
// compares it), text at a fixed place
// running to the record's end as a hierarchy dimension or beside one (compared over the shorter
// value, the rest against the pad byte; an element above the leaves stands for a hierarchy
// dimension's value and is written from its place to the record's end, the record at the
// element's length; so for such text of UTF-8, or of the task's characters collated by a
// sequence or the locale, compared by its weights as delimited text so collated is), and
// text collated by a caller's routine, hashed by the first value the table keeps that the
// routine calls equal to it and ordered by the routine. Runs of both kinds are served by the
// hash table or not at all.
AggregationPathState* vh_path_setup(TaskDefinition* task, const AggregationPath* path,
                                    int64_t memory, const SortLevelSink* sink,
                                    HierarchyProcessing* hierarchy,
                                    const int32_t* dimensionOfPart, int compare = 0);

// Runs the sort run's phase 1 as the hash aggregation, fed by the parallel phase-1 control
// where it reads the run, else by the serial phase 1: 0 when it cannot serve the run (nothing
// was read: the run sorts, or folds a path without dimensions in input order; a path that only
// the table serves stops as not built instead), 1
// when the path's records went to the level output, 2 when the table outgrew its memory (the
// inputs were read, nothing was written).
int vh_agghash_run(AggregationPathState* hash, SortFileRun* fileRun, SortRunState* run);

// Feeds another path's table (made for the same task) from the loads of hash's run: its
// entries go to its own sink after hash's, its level output ended at once. The run is then
// served by the tables or not at all.
void vh_agghash_add_companion(AggregationPathState* hash, AggregationPathState* other);

// 1 after a run whose table, or a companion's, outgrew its memory.
int vh_agghash_overflowed(const AggregationPathState* hash);

// The groups the last run held (0 before a run).
int64_t vh_agghash_groups(const AggregationPathState* hash);

// Lets the table spill when its memory is full: its entries go in key order to a run of an
// unnamed work file in the task's first work-space directory and the table starts empty; the
// runs are merged, equal keys folded again, when the path's records go to the level output.
void vh_agghash_allow_spill(AggregationPathState* hash);

// The bytes the table's runs took in its work file (0 when it never spilled).
int64_t vh_agghash_spilled_bytes(const AggregationPathState* hash);

// Frees the table's memory and ends its sub-sort.
void vh_path_teardown(AggregationPathState* hash);

// The records the path hands its level output at a time at the end of phase 1: at most 4,096,
// and no more entries of its longest record than 4 MiB hold. Internal error "VHAGGHASH" 3
// before a run set the table up.
int32_t vh_path_records_per_batch(const AggregationPathState* hash);

// The sub-sort of a path whose table cannot leave the path to a sort: what the table releases
// when full, in key order, waits there for the end of phase 1, where it is merged back into
// key order with the table's last entries (equal keys folded again).
struct AggregationSubSort;

// Lets the path release entries to its sub-sort, whose work file goes into the task's first
// work-space directory.
void vh_subsort_setup(AggregationSubSort* subSort, const TaskDefinition* task);

// Starts the sub-sort at the table's first release: its unnamed work file is made (352 when
// it cannot be, with the directory).
void vh_subsort_start(AggregationSubSort* subSort);

// Ends the sub-sort: its work file is closed; workspaceOut is the work space it used (0 when
// never started).
void vh_subsort_end(AggregationSubSort* subSort, int64_t* workspaceOut);

// The split of a hash table's bytes: an odd prime count of 8-byte bucket heads taking about 4 %
// of them (vh_next_odd_prime of truncate(bytes x 0.04) / 8), the rest the entry area.
void vh_hash_table_sizing(int64_t bytes, int64_t* entryBytes, int64_t* bucketCount);

// The smallest odd number k >= truncate(x) (an even start raised by 1) with no divisor d,
// 3 <= d <= truncate(sqrt(k)) + 1; 1 and 3 are their own answer.
double vh_next_odd_prime(double x);
