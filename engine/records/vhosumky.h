// The summary field lists of the outputs: for each output, the summary fields in the order of
// their places in its records, as the summary set-up hands them to the code that re-lays a
// summary record whose fields changed their widths.
//
// A list is built once per run, from the general memory area, and only read afterwards. Its
// entries name the set-up's summary fields (engine/tasks/vhsum.h); an entry either carries the
// place an output item gives the field or -1, which stands for the field's own place
// (vhosumky_position).
#pragma once

#include <cstdint>

struct SummaryField;

namespace vhosumky {

// One node of an output's list. (The task's /SUMMARIZE entries are ::SummaryFieldEntry of
// engine/definitions/vhckref.h; these are the lists built from the set-up's fields.)
struct SummaryFieldEntry {
  int32_t position;          // where the field lies in the output record; -1: its own place
  SummaryField* field;
  SummaryFieldEntry* next;
};

}  // namespace vhosumky

// The kinds of summary fields that have a place the lists order by: a field found by the
// delimited fields of its record (its descriptor kind, 7, or 21 while the invocation defines
// enclosing characters for its inputs). Every other field (at a fixed place, a text of an
// offset table, a field that runs to the record's end) has kind 0 here.
constexpr int32_t kSummaryKindDelimited = 7;
constexpr int32_t kSummaryKindEnclosed = 21;

// Item kinds of an output's list as the summary lists read them: a skipped item takes no room
// in the output record; a summary item writes a summary field's value; any other item only
// takes its output length.
constexpr int32_t kOutputItemSkipped = 6;
constexpr int32_t kOutputItemSummary = 13;

// One item of an output's list: its kind, its output length and, for a summary item, the length
// of the value it writes (right-aligned in its output length) and the summary field it writes,
// on the input side and on the output side of the summary.
struct SummaryOutputItem {
  int32_t kind;
  int32_t outputLength;
  int32_t valueLength;
  SummaryField* inputField;
  SummaryField* outputField;
  const SummaryOutputItem* next;
};

// What the lists read of a summary set-up: whether each output has an item list of its own,
// whether the set-up summarises the records in their output form, and its summary fields
// (linked by SummaryField::next), of which excluded ones (a null test keeps every field) are
// left out of the lists.
struct SummaryListSetUp {
  uint32_t perOutputItems;
  uint32_t summarizesOnOutput;
  SummaryField* fields;
  bool (*excluded)(const SummaryField* field);
};

// The summary field lists: one per output (outputCount of them, itemLists[i] the items of
// output i) when the set-up has per-output item lists, else one (from the first output's items
// when itemLists is given). Each list holds an entry for every summary item, at its place in
// the output record (the running output position plus its output length less its value
// length; skipped items take no room), then an entry at -1 for every summary field not
// excluded. Without summarising on output, entries are kept in ascending order of their
// fields' places (vhosumky_position; an entry goes behind those of equal place) and the
// entries that lead a list with a place of their own are dropped, so that it starts with the
// set-up's fields; summarising on output, entries stay in the order they were made. An empty
// list is a null pointer; the array holds the lists in output order.
vhosumky::SummaryFieldEntry** vhosumky_build(const SummaryOutputItem* const* itemLists,
                                             int32_t outputCount,
                                             const SummaryListSetUp* setUp);

// The number of lists vhosumky_build makes for the arguments: outputCount with per-output item
// lists, else 1.
int32_t vhosumky_list_count(int32_t outputCount, const SummaryListSetUp* setUp);

// The kind of a summary field as the lists see it (kSummaryKindDelimited, kSummaryKindEnclosed
// or 0).
int32_t vhosumky_kind(const SummaryField* field);

// The place of a summary field the lists order by: for kinds 7 and 21 the 0-based delimited
// field it starts in. Any other kind is internal error "VHOSUMKY" 1.
int32_t vhosumky_position(const SummaryField* field);
