// Groups of a copybook record that occur as many times as a count field of the same record says
// (OCCURS ... DEPENDING ON). The layout places every field as for the largest counts; in a
// record an occurrence exists only up to the record's count, and every byte after a counted
// group lies one occurrence's bytes earlier for each occurrence the record lacks. Counted groups
// may follow one another and nest: an occurrence of an outer group holds each inner group with
// the inner count's occurrences, so its bytes vary too. A record's counts are read once
// (CountedCounts, CountedFigures): summaries place their fields by them, keys, conditions and
// reformat items read a field through a CountedReading, which gives each record's place of the
// field as the record expanded to its largest counts would hold it, or tells that the record
// lacks the field's occurrence (the field is absent).
#pragma once

#include <cstdint>
#include <vector>

struct FieldDefinition;
struct TaskDefinition;

// The outermost field of the layout the field is in (a copybook's record); for a RENAMES
// entry, which stands outside the record's groups, that of the field its span starts at.
const FieldDefinition* vh_counted_record_of(const FieldDefinition* field);

// True for a positional field of the task's layouts (no REDEFINES marker or RENAMES).
bool vh_counted_positional(const FieldDefinition* field);

// True for a group (or an elementary item) whose occurrences a count field of its record counts.
bool vh_counted_group(const FieldDefinition* field);

// The mark (FieldDefinition::layout.flags[1]) of a field of the records an input reformat
// reshapes: the reformat wrote its value at a fixed place there.
constexpr int32_t kReshapedField = 1;

// True when a count of its record places the field: it is a member of a counted group, holds
// one, or lies after one (a field of reshaped records never).
bool vh_counted_placed(const TaskDefinition* task, const FieldDefinition* field);

// The count field a counted group's DEPENDING ON names: the field of the group's record with that
// name, inside groups of its qualifiers' names in order outwards; none when there is no such
// field, more than one, or it repeats.
const FieldDefinition* vh_counted_group_count(const TaskDefinition* task,
                                              const FieldDefinition* group);

// The bytes one occurrence of a counted group takes.
int32_t vh_counted_group_step(const FieldDefinition* group);

// A repeated group of a record whose bytes vary with the record's counts: a counted group, or a
// group repeated a fixed number of times that holds one. Places are 0-based, where the layout
// puts them for the largest counts.
struct CountedNode {
  const FieldDefinition* group;
  int64_t start;                 // the first occurrence's first byte
  int64_t step;                  // the bytes of one occurrence at the largest counts
  int32_t largest;               // the occurrences the layout places
  int32_t smallest;              // the count's smallest (the largest for a group without one)
  int32_t parent;                // the node whose first occurrence holds it, -1 none
  const FieldDefinition* count;  // its count field; null for a group without one, or a counted
                                 // group whose DEPENDING ON names no single field
  // An occurrence of a group made a node of its own (vh_counted_unrolled): with threshold k the
  // node is occurrence k of a counted group, present when the count reaches k, within the
  // group's limits countSmallest..countLargest (the node's own largest is 1).
  int32_t threshold = 0;
  int32_t countSmallest = 0;
  int32_t countLargest = 0;
  int64_t countAt = -1;  // where its count stands (the count of its own occurrence of an
                         // unrolled group); -1 the count field's place
};

// A term of a place: with occurrences 0 the bytes one whole node lacks (it lies before the
// place), else that many times the bytes each occurrence of the node lacks (the place lies in a
// later occurrence of it). As a need: the occurrence (1-based) of a counted node the place lies
// in, which the record's count must reach.
struct CountedTerm {
  int32_t node;
  int32_t occurrences;
};

// Where bytes the layout places lie in a record: the layout place less its terms; present when
// the record's counts reach every need. Bytes that hold whole nodes (a group that holds a
// counted group) lack in the record what those nodes lack: their held terms (occurrences 0).
struct CountedPlace {
  std::vector<CountedTerm> terms;
  std::vector<CountedTerm> needs;
  std::vector<CountedTerm> held;
};

// The nodes of the record the field belongs to, each before the nodes it holds; none when no
// count varies that record. Nodes that overlap without one holding the other are refused with
// NORED at the REDEFINES that puts one over the other.
std::vector<CountedNode> vh_counted_nodes(const TaskDefinition* task, const FieldDefinition* field);

// The nodes with every group whose occurrences hold counts of their own (a count field inside
// the group, counting a group in the same occurrence: G OCCURS DEPENDING ON N holding M and
// H OCCURS DEPENDING ON M) made one node per occurrence, each holding its own copies of the
// inner nodes, counted by the count of that occurrence; other nodes as they are. A count that
// has no one value for the group it counts stops the run before it: one that does not precede
// its group (241 PFAVF, as a field after a variable length one), one in an occurrence of a
// group that does not hold the group it counts (473 ISCRP, the count is named without the
// occurrence it stands in).
std::vector<CountedNode> vh_counted_unrolled(const TaskDefinition* task,
                                             const std::vector<CountedNode>& nodes);

// How the counts place length bytes the layout puts at place. Bytes that hold whole nodes (a
// group holding a counted group) run to the end of the last occurrence each record's counts
// give. Bytes of a REDEFINES of or over a counted group (its occurrences in part or whole) are
// refused with NORED at the REDEFINES.
CountedPlace vh_counted_place(const std::vector<CountedNode>& nodes, int64_t place,
                              int64_t length, const FieldDefinition* field = nullptr);

// True when a field the counts place (vh_counted_placed) covers bytes of a counted group, or of
// a group that holds one, that lie in no one of its occurrences (a whole counted group, an
// occurrence of a group holding a counted group, a field that redefines part of one): no one
// place of the record holds its value (vh_counted_place would stop the run).
bool vh_counted_over_groups(const TaskDefinition* task, const FieldDefinition* field);

// The count fields of one record, for the steps that read its fields (summaries, keys,
// conditions, reformat items): the nodes of the record, its count fields in the order of their
// places and the terms that place each count. Made once in the general area; read for each
// record without allocating, by any thread (engine/fields/CountedCounts.h).
struct CountedCounts;

// The counts of the record the nodes (vh_counted_nodes) belong to. Counts that are no fixed
// number (a missing, ambiguous or repeated count, one not before its group, of a type that is
// no number) stop the run with notBuilt.
CountedCounts* vh_counted_counts(const std::vector<CountedNode>& nodes, const char* notBuilt);

// What one record's counts give: for each count its value and where it stands in the record;
// for each node its occurrences, whether the record holds an occurrence of each node around it,
// the bytes it lacks and the bytes each of its occurrences lacks. Arrays of at least the
// counts' node count each.
struct CountedFigures {
  int64_t* value;
  const unsigned char** standing;
  int64_t* occurrences;
  uint8_t* reached;
  int64_t* missing;
  int64_t* shrink;
};

// Figures for the counts, in the general area.
CountedFigures vh_counted_figures(const CountedCounts* counts);

// The bytes terms move a place back by in the record whose counts were read (figures of this
// form, or of the same members as arrays).
template <typename Figures>
inline int64_t vh_counted_shift(const Figures& figures, const CountedTerm* terms, int32_t count) {
  int64_t shift = 0;
  for (const CountedTerm* t = terms; t < terms + count; ++t) {
    shift += t->occurrences == 0 ? figures.missing[t->node]
                                 : t->occurrences * figures.shrink[t->node];
  }
  return shift;
}

// True when the record whose counts were read reaches every need.
template <typename Figures>
inline bool vh_counted_reaches(const Figures& figures, const CountedTerm* needs, int32_t count) {
  for (const CountedTerm* t = needs; t < needs + count; ++t) {
    if (t->occurrences > figures.occurrences[t->node]) return false;
  }
  return true;
}

// How the counts of its record place one field, for keys, conditions and reformat items: the
// record's counts and the field's terms and needs (CountedPlace). Made once when the field's
// value is set up (general area); read for each record without allocating, by any thread.
struct CountedReading;

// The reading of a positional field the counts place, for one field of place (0-based, where
// the layout puts it) and length. Counts that are no fixed number (a missing, ambiguous or
// repeated count, one not before its group, one of no numeric or character kind) stop the run
// with "not built: fields placed by a count field of this kind".
CountedReading* vh_counted_reading(const TaskDefinition* task, const FieldDefinition* field,
                                   int64_t place, int64_t length);

// The nodes whose figures a reader keeps on its stack; records of more nodes keep theirs in
// vh_counted_thread_figures.
constexpr int32_t kCountedNodesMost = 64;

// Figures of at least nodes entries each, the calling thread's own, kept for its later records
// (made the first time a thread reads a record of that many nodes, never per record).
CountedFigures vh_counted_thread_figures(int32_t nodes);

// Where a record holds the field: 1 with *place its first byte and *bytes its length there (the
// reading's length less what the counted groups it holds lack), 0 when the record lacks the
// occurrence the field lies in (an absent field), -1 when the record ends before a count. A
// count outside its limits stops the run with 2169 (ODOFOOR) naming recordNumber.
int vh_counted_read_place(const CountedReading* reading, const unsigned char* data,
                          int32_t length, int32_t recordNumber, int64_t* place, int64_t* bytes);
