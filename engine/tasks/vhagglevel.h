// The level output of an aggregation path: the cascade of control breaks that turns the folded
// records of the path's largest grouping set, in the path's key order, into every grouping set of
// the path. Level i is the i-th grouping set of the path (largest first) and compares records on
// its own number of leading key parts; each coarser level folds what the level before it writes,
// with a summary of its own. A record a level writes goes to the outputs at once, with the labels
// of the dimensions outside the level's mask, and is then handed up to the next level: a coarser
// level breaks only when the finer one hands it a record with a new key, so the grand total of a
// ROLLUP comes last.
//
// Averages are not folded from records that already hold a group's average: in a path of more
// than one level with an average field every level folds with a summary of its own (the run
// hands its records unsummarised) and each record a level writes travels up with its averages'
// counts and sums (engine/execution/vhAvgExt.h). First and last values are chosen by input
// sequence, not by the key order a coarser level meets them in: with such fields the levels fold
// so too, each record carrying the sequences of its first and last values in its extension.
#pragma once

#include <cstdint>

#include "engine/sort/vhkeycmp.h"
#include "engine/tasks/vhaggapp.h"
#include "engine/tasks/vhsort.h"

struct FieldDefinition;
struct KeyDefinition;
struct SummaryControl;
struct SummaryLabels;
struct TaskDefinition;

struct AggregationLevel {
  TaskDefinition* task;
  const AggregationPath* path;
  int32_t dimensionSetKind;
  int32_t levelCount;
  int32_t ready;                  // the levels are set up (at the first block of the run)
  SummaryControl** summaries;     // by level; level 0's is the run's own
  KeyCompareContext** keys;       // by level: the run's comparison over the level's parts
  unsigned char*** folded;        // by level: room for the two records one fold may give
  SummaryLabels* labels;          // none when no dimension of the path has a label
  int32_t dataOffset;             // key area in front of a stored record's data
  int32_t variable;
  int32_t fixedLength;
  int64_t recordsWritten;         // by every level
  int32_t grouped;                // 1: the path handed its grouping sets folded (no cascade)
  int32_t averages;               // 1: averages travel up the levels in their extensions
  int32_t weights;                // 1: first and last values travel with their input sequences
  int32_t passKeys;               // 1: the run's keys hold the dimensions of other paths too
  SortLevelSink sink;             // what the sort run calls
};

// Prepares the level output of one run of the path (task: the aggregate task, kind: the
// dimension set's kind). The levels are set up when the run hands the first block over.
void vh_level_output_init(AggregationLevel* output, TaskDefinition* task,
                          const AggregationPath* path, int32_t kind);

// 1 when the task's summary list has an average field.
int vh_level_output_has_average(const TaskDefinition* task);

// 1 when the task's summary list has a first or last field (their values depend on the order of
// the records: a coarser level chooses them by the input sequences its records carry).
int vh_level_output_has_ordered(const TaskDefinition* task);

// The offset, from a stored record's address, of the input sequence number the run (its
// context) keeps as its hidden last key part.
int32_t vh_aggregation_sequence_offset(const KeyCompareContext* run);

// The comparison of the first parts dimensions of the path's key order as the run (its context)
// compares them: each dimension's bytes where its field lies in the stored records (dataOffset:
// the key area in front of their data), its copy in the run's key area, or the run's own part
// where the run compares the whole value other than by its bytes (a number, a date, a collated
// text), every part ascending. Where a leading dimension is not at a fixed place (a delimited
// field), the run's own leading parts, one per key of the path, or, where the run holds the
// path's dimensions in another order (runKeys: the run's keys, led by another path's), the run's
// part of each such dimension's field in the path's order (a run that joins or copies its keys
// otherwise stops as not built).
KeyCompareContext* vh_aggregation_level_keys(const KeyCompareContext* run,
                                             const AggregationPath* path, int32_t dataOffset,
                                             int32_t parts, const KeyDefinition* runKeys);

// The comparison of one dimension's field alone as the run (its context, runKeys its keys)
// compares it, ascending, where the run keeps the field's value in each stored record's key area
// (a value the task derives): the run's part for the field, or its bytes within a part that
// joins it with the keys beside it. *section 0: a copy of its own length, which lies *length
// bytes from *offset of a stored record's data (its null-state byte among them); 1 or 2: a value
// of the record's variable section, or one the run finds where it lies (a derived copy of a
// delimited field), the part's slot locating it: kept as it stands or as its weights (a
// sequence's table's or transform's, the locale's) compared byte by byte at its own length (1),
// or compared as bytes filled with the pad byte (2); 3: a value the run compares by a routine of
// its part's own (a collation of text in another encoding than the task's characters, a
// caller's routine, only where the record holds it: the caller hands that routine values
// filled to a length it reads within), where the record holds it or where the part's slot
// locates it, the part with a work area of its own; 4: a value the run compares by its bytes
// where the record holds it up to its end, padded with the pad byte. None when the run keeps the
// value otherwise (as weights filled with the pad byte's, or handed to a caller's routine
// filled, or not at all).
KeyCompareContext* vh_aggregation_copied_key(const KeyCompareContext* run,
                                             const KeyDefinition* runKeys,
                                             const FieldDefinition* field, int32_t dataOffset,
                                             int32_t* offset, int32_t* length, int32_t* section);
