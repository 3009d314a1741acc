// Records whose layout has groups that occur as many times as a count field of the same record
// says. Before such a record is processed it is expanded in a work buffer: every group takes its
// largest number of occurrences, each missing occurrence is filled with its fields' fill values
// (the bytes between fields as zero bytes, and in a delimited layout each field followed by the
// separator), and the record's length grows by what was inserted. A second walk over the record
// as it was read marks the fields of missing occurrences as absent.
//
// The layout is told by an occurrence map: one descriptor per field in the order of the record,
// a group's descriptor followed by the descriptors of each of its occurrences at the largest
// count (an occurrence's descriptors hold those of its inner groups the same way). Counts are
// read by the count reader of engine/fields/CountedCounts.h (vh_counted_count_value) and checked
// against the group's limits there (2169 ODOFOOR, severity 1024).
//
// Positions count the bytes of the work buffer from the record's start. The bytes before the
// copy position are expanded, the bytes from it on are still those of the record as read.
#pragma once

#include <cstdint>

#include "engine/fields/CountedGroups.h"

struct CountedCounts;
struct RecordInstance;
struct OccurrenceGroup;

// One field of the layout.
struct OccurrenceField {
  int32_t fixedLength;           // the bytes the field takes by its fixed length (mode flag 0)
  int32_t gap;                   // the bytes in front of the field by its position (mode flag 1)
  int32_t length;                // the field's own bytes by its position (mode flag 1)
  const OccurrenceGroup* group;  // a group: its occurrences' descriptors follow; none for a field
  int32_t countOf;               // a count field: its index among the map's counts, else -1
  const unsigned char* fill;     // the field's bytes in a missing occurrence, or none (zero bytes)
  int32_t fillLength;
  int32_t present;               // the marking walk's answer: 1 the record holds the field
};

// A group that repeats.
struct OccurrenceGroup {
  int32_t smallest;              // the count's limits (a fixed group: its occurrences twice)
  int32_t largest;
  int32_t occurrenceLength;      // the bytes of one occurrence at the largest counts
  int32_t adjustment;            // the first occurrence is that much shorter, the last that much
                                 // longer (the last keeps its length when a separator follows)
  int32_t separatorFollows;
  int32_t count;                 // its count among the map's counts; -1 a fixed number (largest)
  int32_t occurrenceFields;      // the descriptors of one occurrence
  const OccurrenceGroup* next;   // the group inside its occurrences, or none
};

// The field separator of a delimited layout.
struct OccurrenceSeparator {
  const unsigned char* bytes;
  int32_t length;
};

struct OccurrenceMap {
  OccurrenceField* fields;
  int32_t fieldCount;
  const CountedCounts* counts;           // how each count reads (CountedCounts::counts)
  const OccurrenceSeparator* separator;  // a delimited layout's, or none
  int32_t expandedLength;  // a positional layout's bytes at the largest counts
  int32_t fillBytes;       // the most bytes that filled occurrences and separators can add
};

// The walk's state for one record: the map, the record's number for messages, where the walk
// found each count field, and (delimited layouts) whether the record's last field was passed.
struct OccurrenceContext {
  const OccurrenceMap* map;
  int64_t recordNumber;
  int32_t* countAt;      // one for each count of the map: the context's own room, or the
  int32_t* countLength;  // thread's for maps of more counts; -1 until the walk passes the count
  int32_t ended;
  int32_t ownAt[kCountedNodesMost];
  int32_t ownLength[kCountedNodesMost];
};

// The descriptors a level walks: from at up to end.
struct OccurrenceCursor {
  OccurrenceField* at;
  OccurrenceField* end;
};

// A context for a new record of the map.
void vh_occurrence_context_init(OccurrenceContext* context, const OccurrenceMap* map,
                                int64_t recordNumber);

// Expands one level of the layout in the record, whose data is the work buffer of capacity
// bytes: the descriptors from the cursor while the position (in/out) is below the limit. Mode
// flag 1 measures a positional field by its position (gap and length), 0 by its fixed length;
// a delimited layout (separator given) measures a field up to the next separator. *start is the
// position the level began at, *consumed grows by the bytes of the record as read that the
// level took. Answers 1 when the level was expanded, 0 when the record ended early (the
// position is then the record's end). A count outside its limits stops the run with 2169; a
// work buffer too small for an inserted separator or an occurrence beyond its level is an
// internal error.
int vhoccicp(int32_t modeFlag, const OccurrenceSeparator* separator, OccurrenceCursor* cursor,
             RecordInstance* record, OccurrenceContext* context, int32_t capacity,
             int32_t* start, int32_t* consumed, int32_t* position, int32_t limit);

// Fills one missing occurrence (its descriptors at the cursor) at the copy position of the
// record: the bytes behind it move up; each field gets its gap as zero bytes (mode flag 1), its
// fill value (zero bytes without one) and, in a delimited layout, the separator; inner groups are
// filled once per occurrence of their largest count; a positional occurrence is completed with
// zero bytes to its span, and a field that would reach beyond the span gets only its gap.
// *written grows by the bytes inserted. A work buffer of capacity bytes that cannot take them is
// internal error "vhoccifl" 1.
void vhoccifl(int32_t position, int32_t span, int32_t capacity, int32_t modeFlag,
              const OccurrenceSeparator* separator, OccurrenceCursor cursor,
              RecordInstance* record, int32_t* written);

// What the marking walk answers: 1, or -1 when the record ends before a count field it needs;
// the last group it walked (none when it met none).
struct OccurrenceMarking {
  int32_t result;
  const OccurrenceGroup* lastGroup;
};

// Marks the fields of the record as read from the position (bytes of the record) over span
// bytes (a delimited layout: the whole record): a field the record holds is present, the fields
// of missing occurrences and those beyond the record's end are absent. A count outside its
// limits stops the run with 2169.
OccurrenceMarking vhodo_mark_absent(RecordInstance* record, OccurrenceContext* context,
                                    int32_t position, int32_t span, int32_t modeFlag,
                                    OccurrenceCursor cursor);
