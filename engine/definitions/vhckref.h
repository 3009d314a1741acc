// Field-reference, summary-field and delimited-field checks before a run.
#pragma once

#include <cstdint>

#include "engine/definitions/DefinitionRecords.h"

struct FieldDefinition;
struct FieldResolutionContext;
struct PositionPart;
struct SummaryItem;
struct ValueAttributes;

// Resolves a reference (kind 1 the field itself, 2 a name), rejects aggregates (665) and report
// controls (667), checks the field and its function uses.
void vh_check_field_reference(void* reference, FieldResolutionContext* context,
                              int32_t referenceKind, const TextPosition* location,
                              ValueAttributes* result);

// The same with the permissions given; with reformatCheck, a field that does not survive the
// input reformat (available is its null-ended field list) gives 317.
void vh_check_value_reference(void* reference, FieldResolutionContext* context,
                              int32_t referenceKind, const TextPosition* location,
                              int aggregateAllowed, int controlAllowed,
                              FieldDefinition** available, int reformatCheck,
                              ValueAttributes* result);

// Reports one use of the page number (678), the record number (967) or the subcube function
// (2288) and makes the result invalid.
void vh_check_function_use(ValueAttributes* result, const TextPosition* location);

// Usage marks of values.
constexpr uint32_t kUsageRecordNumber = 1;
constexpr uint32_t kUsagePageNumber = 2;
constexpr uint32_t kUsageSubcube = 4;
constexpr uint32_t kUsageUserValueFunction = 8;
constexpr uint32_t kUsageCondition = 16;
constexpr uint32_t kUsageSourceName = 32;
// A value that reads which sides a joined record holds (PAIRED, UNPAIRED): there is none in
// a side's own records.
constexpr uint32_t kUsageJoinRecord = 64;

// One summarized field of /SUMMARIZE: its reference and reference kind, its function (2 TOTAL,
// 6 AVERAGE, ...), whether it is positioned, and where it stands.
struct SummaryFieldEntry {
  void* field;
  int32_t referenceKind;
  int32_t function;
  int32_t positioned;
  TextPosition location;
  SummaryFieldEntry* next;
};

// Where a checked summarized field lies (general area; one per entry that passed).
struct SummaryPositionNode {
  int32_t position;
  int32_t bitOffset;
  int32_t length;
  int32_t isBitField;
  uint32_t occurrence;
  SummaryPositionNode* next;
};

// Moves a checked field's position node to where the records summarised hold the field (the
// records an input reformat reshaped); place is what the routine was given.
using SummaryFieldPlace = void (*)(const void* place, const FieldDefinition* field,
                                   SummaryPositionNode* node);

// Checks the summarized fields: their references, eligibility, availability after the input
// reformat (reformatCheck, with the reformat's null-ended field list) and, when all passed,
// overlaps. Returns 1 when every entry is valid; the position nodes go to *positions in entry
// order, each moved by moveTo when one is given, so that overlaps are judged where the records
// summarised hold the fields. positioned 1 marks every entry positioned first (the fields of a
// task's /SUMMARIZE lie at places in its records: overlapping bytes are 433); 0 leaves each
// entry's own flag. Without reformat checking an entry whose field is not a layout field is
// never positioned.
int vh_check_summary_fields(SummaryFieldEntry* entries, FieldResolutionContext* context,
                            int reformatCheck, FieldDefinition** available,
                            SummaryPositionNode** positions, SummaryFieldPlace moveTo = nullptr,
                            const void* place = nullptr, int positioned = 0);

// 1 when the field may be summarized by the function, 0 when not, -1 when not and already
// reported (818 for a single value of a delimited field).
int vh_summary_eligible(int32_t function, SummaryFieldEntry* entry, ValueAttributes* field);

// Call-interface delimited fields: the field number (503 for 0 or less) and the data type (998
// for a type a delimited field cannot have). Each returns 1 when accepted.
int vh_check_delimited_number(PositionPart* part, int report, const TextPosition* location,
                              int32_t number);
int vh_check_delimited_type(PositionPart* part, int report, const TextPosition* location,
                            int32_t dataType);

// The companion value field of a delimited layout field (a kind-3 field taking its value).
FieldDefinition* vh_new_delimited_companion(FieldDefinition* field);
