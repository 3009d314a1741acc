// Reformatting one record: the steps that lay out an output record item by item, the entries and
// plans that hold them per target and source, and the per-record build (vhDoReformat).
//
// A plan is built once per target; per record, the entry of the record's source first lets each
// step produce its value (the step callbacks), then vhDoReformat lays the values out one after
// another, padding or cutting each to its output length, copying bit fields, re-separating
// delimited values and writing separators between them.
#pragma once

#include <cstdint>

#include "engine/definitions/OutputReformat.h"
#include "engine/fields/vhfldsep.h"

struct ChainedDescriptor;
struct ConditionNode;
struct FieldDefinition;
struct FieldEncodingDescriptor;
struct FieldProcessingInfo;
struct ProcessingContext;
struct ProcessingDescriptor;
struct RecordInstance;
struct ValueEvaluationState;
struct ReformatStep;
struct RecordValueMemo;
struct SpanSeparators;
struct SpanConversion;

using ReformatStepCallback = void (*)(ReformatStep* step, RecordInstance* record,
                                      ValueEvaluationState* state);

// Step kinds.
constexpr int32_t kStepSourceField = 0;
constexpr int32_t kStepComputed = 1;
constexpr int32_t kStepConstant = 2;

struct ReformatStep {
  ReformatStepCallback stepCallback;
  ReformatStepCallback finishCallback;
  int32_t kind;
  int32_t sourcePosition;     // kind 0: the field's offset in the source record (a key copy's
                              // step: the copy's offset from the data)
  void* valueNode;            // kind 1
  void* sourceDescription[2]; // kind 0: the source field's data description
  int32_t outputLength;       // bytes (bit fields: the bytes they complete in the output)
  int32_t sourceBitOffset;
  int32_t bitLength;          // 0 or less: a byte-aligned value
  int32_t targetBitBase;      // bit fields: where their first bit goes in the first output byte
  int32_t bitsShareFirstByte; // 1: packed after other bit fields, whose bits the byte holds
  int32_t layoutIndex;
  int32_t positionSet;        // the output position was fixed by the previous item
  int32_t reseparate;         // a run of delimited fields that takes the target's separator
  int32_t fixedLength;        // padded or cut to the output length
  int32_t nested;             // 1: stands for the nested steps below
  int32_t nestedCount;
  ReformatStep* nestedSteps;
  uint8_t fillByte;
  char encodedSpace[16];
  int32_t encodedSpaceLength;
  const char* padPattern;
  int32_t padPatternLength;
  void* conversion;           // the step's converter into the target's encoding, or none
  int32_t sourceLength;       // converted source fields: their bytes in the record (0 the rest);
                              // a key copy's step: the copy's length
  void* itemDescriptions[2];
  int32_t active;
  int32_t encodingKind;       // 4: fill the whole output with the encoded space
  const char* value;          // set per record by the step callback
  int32_t valueLength;
  // Set per record with the value: a value spanning several delimited fields notes where the
  // separators between them lie; a reseparating build writes the target's separator in place of
  // each (in a value converted into the target's encoding, of each converted one). Else none.
  const SpanSeparators* spanSeparators;
  SpanConversion* spanConversion;  // converting steps: the converted span and its notes, or none
  int32_t separatorsToAppend; // copies of the target separator that follow the value
  int32_t spareWords[2];      // -1 and 0 when made
  int32_t copyIndicator;      // a key copy's step of a nillable value: its indicator byte's
                              // offset from the data (0 there: null)
  char* shortBuffer;          // bit steps: the field's bytes when the record ends inside them;
                              // zoned steps: the field's bytes with the sign digit re-encoded
  // Zoned steps: the characters of the sign form in the record's encoding, +0 to +9 then -0 to
  // -9, and the sign digit's place (0 the first, 1 the last).
  const unsigned char* zonedSigns;
  int32_t zonedSignLast;
};

struct ReformatInputDescriptor;
using ReformatPrepare = int (*)(ReformatInputDescriptor* entry, RecordInstance* record,
                                ValueEvaluationState* state, void* evaluationList, int32_t mode);
using ReformatLength = int32_t (*)(ReformatInputDescriptor* entry, const char* targetSeparator,
                                   int32_t targetSeparatorLength, int32_t reseparate);

// The build of one target's records from one source.
struct ReformatInputDescriptor {
  void* targetDescriptor;       // a record descriptor that writes the record itself, or null
  int32_t descriptorOverhead;   // framing bytes that descriptor writes around the data
  int32_t placePlanValue;       // put the plan's value into the record's reformat slot
  ReformatStep* steps;
  int32_t stepCount;
  ReformatPrepare prepare;      // runs the step callbacks for a record
  ReformatLength length;        // the record's output length once prepared
  RecordValueMemo* valueMemo;   // the per-record result cache of the steps' values, or none
  // Above 0 when every step copies the bytes of a fixed place of the record, padded to its
  // length (see vhrfm_settle_copy): the output length of every record.
  int32_t copiedLength;
};

// The reformat of one target: an entry per source index.
struct OutputReformatPlan {
  OutputReformat header;        // clone and release of per-worker copies
  ReformatInputDescriptor** entries;
  int32_t entryCount;
  void* planValue;
  void* scratchValue;
  double numberStart;           // the number of a target's first record (RECORDNUMBER START)
  int32_t numberEachPartition;  // partitions number their records each from the start
  int32_t encoding;             // the target's encoding its fields are converted into, else 9
  // The bytes behind each record that name its sources and the group that took it (a join's
  // records handed to its target's writer, see vhorfmi_joined_trailer), else 0.
  int32_t joinedTrailer;
};

// Settles the entry's copiedLength: the length of its records when each of its steps copies
// the bytes of a fixed place of the record (padded with its fill byte where the record ends
// before the place does), so that a record needs neither its step callbacks nor its length asked.
void vhrfm_settle_copy(ReformatInputDescriptor* entry);
// Lays out a record of an entry whose copiedLength is set: copiedLength bytes at out.
void vhrfm_copy_places(const ReformatInputDescriptor* entry, const char* data, int32_t length,
                       char* out);

// count zeroed steps with their defaults: active, no separator, spare words -1 and 0.
ReformatStep* vhrfm1in_new_array(int32_t count);

// Step callbacks of the two kinds that need no expression evaluation: a field copied from the
// record (its value is the bytes at its position, or what is left of them) and a constant.
void vhrfm1in_source_step(ReformatStep* step, RecordInstance* record,
                          ValueEvaluationState* state);
void vhrfm1in_constant_step(ReformatStep* step, RecordInstance* record,
                            ValueEvaluationState* state);
// The step of a value the run's key set-up has already copied into the key area in front of
// the record's data: its sourceLength bytes at sourcePosition from the data (a negative offset),
// in place of evaluating it again (see vhrfm_read_key_copies).
void vhrfm1in_key_copy_step(ReformatStep* step, RecordInstance* record,
                            ValueEvaluationState* state);
// As vhrfm1in_key_copy_step for a nillable value: the copy when the record's indicator byte at
// copyIndicator says the value is there, else the value evaluated as vhrfm1in_value_step does
// (the copy of a null holds what the key compares, not what the target writes for it).
void vhrfm1in_key_copy_nillable_step(ReformatStep* step, RecordInstance* record,
                                     ValueEvaluationState* state);

// The bytes of a text of an XML source's offset table where the record holds them, found by its
// entry (sourcePosition) and the last table value's entry (sourceLength); the step's fixed
// length fills them with one-byte blanks to the width of the text's fixed place. For texts
// XmlSourceRecordDescriptor::tableTextEntries describes; an absent text is all blanks.
void vhrfm1in_table_text_step(ReformatStep* step, RecordInstance* record,
                              ValueEvaluationState* state);

// The default preparation (each active step's callback) and length of an entry.
int reformat_evaluate_fields(ReformatInputDescriptor* entry, RecordInstance* record,
                             ValueEvaluationState* state, void* evaluationList, int32_t mode);
int32_t vhrfm_entry_length(ReformatInputDescriptor* entry, const char* targetSeparator,
                           int32_t targetSeparatorLength, int32_t reseparate);

// Builds the record at *cursor and advances it; *cursor becomes null when a re-separated value
// does not fit into bytesFree.
void vhDoReformat(char** cursor, int64_t bytesFree, ReformatStep* steps, int32_t stepCount,
                  const FieldSeparatorDescription* recordSeparator, const char* targetSeparator,
                  int32_t targetSeparatorLength, int32_t reseparate);

// Entries whose target descriptor builds their records (a set-of-values record descriptor, as
// an XML target's layout with values of varying length has): each step gives one value, in the
// order of the descriptor's values. The entry's descriptorOverhead holds the record's length
// without its variable values, and each step of a variable value its longest length in
// spareWords[1] (0 for the others).
int32_t vhrfm_descriptor_entry_length(ReformatInputDescriptor* entry, const char* targetSeparator,
                                      int32_t targetSeparatorLength, int32_t reseparate);
// Builds the prepared record at out; answers its length, or -1 when room is short.
int64_t vhrfm_build_through_descriptor(const ReformatInputDescriptor* entry, char* out,
                                       int64_t room);

// Writes one value at its output length: cut, or padded with the pad pattern (the last copy
// cut) or the fill byte; encoding kind 4 fills the whole output with the encoded space.
void vhDoReformat_fit(const ReformatStep* step, uint8_t fill, const char* value,
                      int32_t valueLength, char* target, int32_t outputLength);

// A new step doing the work of two neighbours, or null when they cannot merge.
ReformatStep* vhrfm1in_merge(const ReformatStep* first, const ReformatStep* second,
                             uint8_t taskFill);

// The increment, plus the increment once for every computed step whose value node of type 7, 21
// or 22 equals the node of an earlier computed step. nodeType answers a node's type.
int32_t vhrfm1in_count_repeated_values(const ReformatStep* steps, int32_t count,
                                       int32_t increment, int32_t (*nodeType)(const void* node));

// Item kinds of the step set-up: 0 an item of fixed length, 1 a free-length item.
constexpr int32_t kItemFixed = 0;
constexpr int32_t kItemFreeLength = 1;

// Data types the step set-up treats on their own.
constexpr int32_t kItemTypeCharacter = 0;
constexpr int32_t kItemTypeBits = 19;
constexpr int32_t kItemTypeLargeObject = 21;

// An output item as the step set-up reads it: where its value comes from, its output length and
// type.
struct ReformatItem {
  int32_t sourceKind;           // kStepSourceField, kStepComputed or kStepConstant
  int32_t sourcePosition;       // source fields: 0-based offset of the field's first byte
  int32_t length;               // output length; 0 or less: none given
  int32_t defaultLength;        // 1: the length is the type's default, none was given
  int32_t relative;             // 1: placed right after the previous item
  int32_t dataType;
  const FieldEncodingDescriptor* encoding;
  int32_t bitOffset;            // bit fields: 0-based from the first byte's high-order bit
  int32_t bitLength;
  int32_t sourceCount;          // the item's sources (a run of delimited fields has several)
  int32_t delimitedSource;      // 1: its one source is a delimited-field reference
  const char* constant;         // constants
  int32_t constantLength;
  ProcessingDescriptor* valueNode;  // computed values
  void* conversion;             // the item's conversion, or none
  void* descriptions[2];
};

// What the step set-up reads of the task.
struct ReformatSettings {
  uint8_t fillByte;             // the task's fill character (/PADBYTE, else a blank)
  int32_t recordLength;         // the longest source record
  int32_t longestValue;         // computed values are never longer
};

// Sets a zeroed step up from an output item (see the rules in vhrfm1in.cpp); currentPosition is
// where the previous item ended, *startOut and *endOut receive this item's place in the output.
void vhrfm1in_step_init(const ReformatItem* item, const ReformatSettings* settings,
                        int32_t layoutIndex, int32_t itemKind, int32_t adjacency,
                        int32_t conversionWanted, ReformatStep* step, int32_t currentPosition,
                        int32_t* endOut, int32_t* startOut);
// The padding of a fixed-length step: the fill byte (a blank for large objects, else the task's
// fill character) and, for a character item in an encoding other than ASCII, the encoded space
// as its pad pattern.
void vhrfm1in_step_padding(const ReformatSettings* settings, const ReformatItem* item,
                           ReformatStep* step);

// Step callbacks of computed values (the value node evaluated for the record; a null value is
// empty) and of bit fields (the bytes the field's bits lie in).
void vhrfm1in_value_step(ReformatStep* step, RecordInstance* record, ValueEvaluationState* state);
// The callback of a step whose value goes into the target's encoding: the field's bytes (or the
// computed value) converted by the step's converter into its buffer, cut at a character
// boundary to a fixed step's output length; a value that cannot be converted is reported (83)
// and left empty.
void vhrfm1in_converting_step(ReformatStep* step, RecordInstance* record,
                              ValueEvaluationState* state);
// As the converting step, for a number read in EBCDIC whose sign the zone of its first or last
// digit carries (C, A, E and F positive, D and B negative): that digit becomes the character of
// the sign form that holds its sign and digit (zonedSigns) before the conversion; a byte of no
// such zone is converted as it stands.
void vhrfm1in_zoned_converting_step(ReformatStep* step, RecordInstance* record,
                                    ValueEvaluationState* state);
void vhrfm1in_bit_step(ReformatStep* step, RecordInstance* record, ValueEvaluationState* state);
// A bit field handed as a value of its own (to a record descriptor that builds the record from
// values): its bits moved to the start of its first byte, the bits after them zero.
void vhrfm1in_value_bits_step(ReformatStep* step, RecordInstance* record,
                              ValueEvaluationState* state);
// A step of zero bits (a filler between bit fields): its bytes are zero whatever the record.
void vhrfm1in_zero_bits_step(ReformatStep* step, RecordInstance* record,
                             ValueEvaluationState* state);

// A new value field that yields the record's number: its value is of kind 5 (the record number
// the output procedures count per target), flagged as a record-number field
// (vh_is_record_number_field); typed as the caller declares it.
FieldDefinition* vh_new_record_number_field();

// One field of a list whose length vh_field_list_length measures: its information on the record
// side and, after the call, where its value lies and how long it is.
struct MeasuredField {
  FieldProcessingInfo* info;
  int32_t extracted;            // 1: the value comes from the value extractor
  int32_t position;             // otherwise: 0-based offset in the record
  int32_t length;               // bytes (bit fields: 0)
  int32_t bitOffset;            // bit fields: 0-based offset of the first bit in its first byte
  int32_t bitLength;            // bit fields: their bits, else 0
  const char* data;             // set by the call
  int32_t currentLength;        // set by the call: bytes, or bits for a bit field
};
// Locates or extracts each field's value for the record and answers the list's length in bytes:
// the bytes of the byte fields plus the bits of the bit fields (from their bit offsets) over 8.
// A value cut by the end of the record counts what the record holds.
int32_t vh_field_list_length(MeasuredField* fields, int32_t count, RecordInstance* record,
                             ValueEvaluationState* context);

// One derived field of an output (or of a report group), as its derived-value chain binds it.
struct DerivedFieldRequest {
  ConditionNode* condition;     // none: the field's value holds for every record
  ProcessingDescriptor* value;  // the field's value
  int32_t defaultFlag;          // as vh_bind_output_descriptor reads it
  int32_t flagRequest;          // 1: the field asks for the chain's flag
  DerivedFieldRequest* next;
};

// The derived-value chain of an output: one output value descriptor per derived field, bound in
// list order to the field's value and evaluated on context's records, behind one chained
// descriptor. *slotCount receives the value slots the chain needs (at least 1), *flag 1 when a
// field asks for it. A null list gives no chain (null, one slot, flag 0). A chain present makes
// vhoupfn choose a reformatting writer.
ChainedDescriptor* vh_build_derived_chain(ProcessingContext* context,
                                          const DerivedFieldRequest* fields, int32_t* slotCount,
                                          int32_t* flag);
