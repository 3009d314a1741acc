// The field conversion of input records before they are built into internal records: a record
// whose layout has counted groups is expanded to the layout's largest counts in a work buffer
// (engine/records/vhoccicp.h); any other record is cut to its layout's fixed length.
#pragma once

#include <cstdint>

struct OccurrenceMap;
struct ProcessingDescriptor;
struct RecordInstance;
struct ValueEvaluationState;

// One layout a record may have: its fixed length and, when it has groups that occur as a count
// says, its occurrence map. The conversion only reads the layouts: phase-1 workers share them.
struct ExpansionLayout {
  int32_t fixedLength;
  const OccurrenceMap* occurrenceMap;  // none: the layout has no occurrence groups
};

struct ExpansionLayoutSet {
  ExpansionLayout* layouts;
  int32_t count;
};

// Which layout a record has: a decision tree of conditional values (vhcondsel.h) whose leaves,
// in this order, stand for the layouts; no tree: the first layout.
struct ExpansionLayoutSelection {
  ProcessingDescriptor* tree;
  ProcessingDescriptor** leaves;
  int32_t leafCount;
};

// What an input whose records are converted field by field reads (RecLevelProcInfo's field
// conversion): the layouts, how a record's layout is chosen, the layout a record is bound to
// for the choice, the length records are cut to and the work buffer's size.
struct FieldConversion {
  const ExpansionLayoutSelection* selection;
  ExpansionLayoutSet* layouts;
  const void* binding;
  int32_t lengthLimit;
  int32_t capacity;
};

// The work buffer the conversion needs for records cut to lengthLimit with the layouts' fills.
int32_t vh_field_conversion_capacity(const ExpansionLayoutSet* layouts, int32_t lengthLimit);

// Converts the record (data and length of the RecordInstance; its number for messages is the
// sum of its counters) by its layout. A layout with counted groups: the record, cut to the
// length limit, is copied into the buffer, which becomes the record's data, and expanded there;
// the answer is 1 when the record held the whole layout, 0 when it ended early. Otherwise: in
// alternate-zoned mode the record keeps its length (answer 1); else a record at least as long as
// the layout's fixed length is cut to it (answer 1) and a shorter one keeps its length (0). The
// record's length becomes the out length. A record longer than the buffer, or a choice of no
// layout, is an internal error; a count outside its limits stops the run with 2169.
int vhexpodo(const ExpansionLayoutSelection* selection, const ExpansionLayoutSet* layouts,
             const void* binding, RecordInstance* record, ValueEvaluationState* state,
             char* buffer, int32_t capacity, int32_t lengthLimit, int32_t* lengthOut);
