// Key information of a run: the keys of a task resolved on a record side into key parts (how
// each key field reaches the key), with their compare codes and directions and the tie-break
// parts of stable sorts and merges.
#pragma once

#include <cstdint>

struct FieldDefinition;
struct FieldProcessingInfo;
struct KeyDefinition;
struct WideLocaleForm;
struct KeyNode;
struct ProcessingContext;
struct TaskDefinition;

// How one key part may be placed (the key information decides these per key field).
struct KeyPartFlags {
  int32_t pad;             // short values may be padded with the fill byte
  int32_t recordsInEntry;  // records are copied into the key entries
  int32_t convertible;     // the part may be compared where it lies or converted into the entry
  int32_t commonFields;
  int32_t fieldLists;      // per-group field lists are given
  int32_t inPlace;         // the field may be converted in the record's copy
  int32_t characterPad;    // the task's character key pad setting
  int32_t taskType;
  int32_t joinSide;
  int32_t datePart;        // a datetime key's period: 1-6 year ... second, 0 none
  int32_t atOwnLength;     // a collated delimited key of a given length compares at its own
  int32_t filledLength;    // a collated delimited key, or a text at a fixed place weighed by a
                           // sequence's transform, compares filled to this length (0 none)
  int32_t comparedFilled;  // a text the task computes without a length compares as bytes filled
                           // with the key fill byte (kKeyComparedFilled)
  int32_t keptFilledLength;  // such a text weighed as a whole is weighed filled to this length
                             // (KeyDefinition::keptFilledLength)
  const uint8_t* filledCharacter;  // such a text compared filled with a character of two or four
  int32_t filledCharacterWidth;    // bytes (KeyDefinition::filledCharacter; width 0: none)
  const char* spanJoiner;  // a join side's span of several delimited fields is parted by this
  int32_t spanJoinerLength;  // separator in every record (KeyDefinition::spanJoiner)
  int32_t aggregationDimension;  // a multi-level aggregation's dimension
                                 // (kKeyAggregationDimension)
  int32_t wideWeighed;  // a delimited text of two- or four-byte characters weighed by its
                        // sequence's table a byte at a time (kKeyWeighedWide)
  // such a text of two- or four-byte characters or of a code page weighed as the locale's
  // characters (KeyDefinition::localeCharacters; none: as its bytes)
  const WideLocaleForm* localeCharacters;
};

// Describes one key part from the key field's information on the input side. Writes its compare
// code and whether it became a variable or referenced part. Character fields without an
// alternate sequence, and packed decimals, binary integers, floating point and bit fields whose
// compare code the key-type mapping gives, are compared where they lie (kind 6) or read through
// their value descriptor (kind 0); character fields with an alternate sequence are collated
// (kind 2) or compared by the sequence's table (code 18); character values of varying length
// or compared by locale go to the variable section. Referenced parts, conversions into
// byte-comparable form and Unicode collation of key parts are not built yet: message 1402.
KeyNode* vhkydsc(FieldProcessingInfo* info, ProcessingContext* input,
                           ProcessingContext* compared, const KeyPartFlags* flags,
                           int16_t* compareCode, int* variable);

// Whether a text key of its records' own text (naming no other encoding, vh_holds_records_text),
// in records of two- or four-byte characters, compares as it would without its collating sequence: the sequence weighs one-byte
// characters, which such records do not hold, by its transform (any key) or its table (a key
// found in each record). A table of one weight a byte over a field at a fixed place still weighs
// each byte where it lies. A join's sides and its pairing decide alike by this.
bool vh_wide_key_ignores_sequence(const FieldProcessingInfo* info);

// Finishes a part compared in the record (kind 6 at the compared side's position when it is
// convertible and records are in the entries) or read through its value descriptor (kind 0).
void vhky1in(KeyNode* part, const FieldProcessingInfo* info,
             const FieldProcessingInfo* comparedInfo, const KeyPartFlags* flags);

// The variable section of one record's key: each variable part (kinds 10, 11, 12, 14) takes its
// value from the record (kept in the part), its key bytes (kind 10 the value and a terminator,
// kind 11 the value's number text, kind 12 its weights and a terminator, kind 14 none) and its
// 8-byte slot {offset in the variable section (kind 14: in the record), length} written at the
// part's position in keyBuffer. The total, rounded up to the alignment, is stored as a 32-bit
// word at fixedLength - 4 in keyBuffer and returned; the caller copies the values. Another kind
// is internal error "VHAKYLEN".
// The date mask of a datetime layout field, at a fixed place or delimited; none for other
// fields.
struct DateMaskElement;
const DateMaskElement* vh_field_date_mask(const FieldDefinition* field);

// 1 when a key field may share bytes with a field the task summarises: the summary rewrites
// those bytes, so the key must not be compared where it lies. A field of either side without a
// fixed position counts as sharing. A summary without fields rewrites nothing: it keeps the
// first record of each key as it is, so its keys stay where they lie.
int vh_field_shares_summed_bytes(const TaskDefinition* task, const FieldDefinition* key);
// 1 when a key field's value may be read from bytes the task summarises: a layout field as
// vh_field_shares_summed_bytes, a derived field when a field its value is built of may (sums,
// differences, products, quotients and negations of fields and constants are followed; any other
// value counts as reading them). 0 when the task summarises no field.
int vh_value_reads_summed_bytes(const TaskDefinition* task, const FieldDefinition* key);

struct ComparedRecord;
int32_t vhakylen(KeyNode* variableParts, const ComparedRecord* record,
                 unsigned char* keyBuffer, int32_t fixedLength, int32_t alignment,
                 unsigned char fillByte);

// The value record a key part is built from and reports into.
struct FieldEncodingDescriptor;
struct KeyValueRecord {
  int32_t position;
  int32_t length;
  uint32_t dataType;
  const FieldEncodingDescriptor* encoding;
  const unsigned char* data;
  int32_t valueFlag;   // 1 once the record describes a value
  int32_t status;      // 0, 1 a short record, 2 a key that does not convert
};

// Builds one part of kind 1 (converted) or 2 (collated) of a record's key at *writePosition from
// the value: a value shorter than the part's source length is padded with the fill byte when
// the part allows it, else the status becomes 1 and *current none. A collated part writes its
// weights; a converted part (unless conversion is skipped) converts the value to the key length:
// 42 goes on, 74 for scientific notation goes on with status 0, any other answer gives status 2
// and *current none. *current moves to the next part when the part was built; *writePosition
// always moves on by the key length. Another kind is internal error "vhkypro".
void vhkypro(int skipConversion, int32_t valueLength, unsigned char fillByte,
             KeyValueRecord* value, KeyNode** current, const unsigned char* valueData,
             unsigned char** writePosition);

// What the key information is asked for.
struct KeyInfoOptions {
  int32_t recordsInEntry;
  int32_t shortSequence;     // a stable sort numbers records with 4 bytes, else 8
  int32_t severalInputs;     // records come from several inputs
  int32_t commonFields;
  int32_t groupListCount;
  FieldDefinition* const* const* groupLists;  // per group: a null-ended list of fields
};

// What it gives besides the part list (arrays from the general area, one entry per part).
struct KeyInfoResult {
  FieldProcessingInfo** infos;  // tie-break parts: none
  int16_t* compareCodes;
  int16_t* descending;
  int32_t partCount;
  int32_t tieBreakCount;       // 0, 1 or 2
  int32_t localeFlag;
  int32_t mergeFlag;           // in: parts may be merged; out: 1 when parts were merged
};

// Marks the in-record character parts that short records may not reach: when the compared
// side's records vary in length, a kind-6 part of a character field that may be short, may be
// padded, is not compared by routine and ends beyond the shortest record becomes kind 9 with
// compare code 17.
void vh_mark_short_key_parts(KeyNode* list, const ProcessingContext* compared,
                                FieldProcessingInfo* const* infos, int16_t* compareCodes);

// The key information of one record side: a part per key (the whole record when there is no
// key), then the tie-break parts of a stable task that does not aggregate: the input number
// (merges, or several inputs) before the sequence number (sorts, or several inputs).
KeyNode* vhgkyin(TaskDefinition* task, KeyDefinition* first, ProcessingContext* input,
                           ProcessingContext* compared, const KeyInfoOptions* options,
                           KeyInfoResult* result);
