// Field properties and layout positions: the engine's operations on the position part of a
// task's record-layout fields (bit, positional and delimited fields): kind tests and getters,
// shifting, copying and folding of repeats, the properties record handed to value building, the
// data type and length of a field, and the type-class tests.
//
// Offsets in position parts are 1-based as the task gives them; the getters answer them 0-based.
#pragma once

#include <cstdint>

#include "engine/definitions/FieldRecords.h"

// The description of one field for value building.
struct FieldProperties {
  int32_t present;          // 0: the field gives no properties
  int32_t offset;           // 0-based byte offset (positional and bit fields)
  int32_t bitOffset;        // 1-based bit in the byte (bit fields)
  int32_t dataType;         // 12 undefined until set
  void* format;
  int32_t bitFlag;          // 1 for a bit field
  int32_t length;
  // 1 a fixed piece of one delimited field, 2 a positional field without length, 3 a span of
  // delimited fields, 4 from a delimited field to the end of the record; 0 none of these.
  int32_t extentKind;
  int32_t fieldsSpanned;
  int32_t startPosition;    // character positions in the delimited fields (1-based, 0 none)
  int32_t endPosition;
  int32_t valueNull[2];     // the field's external null indication (kind word, second word)
  int32_t indicatorNull[2]; // that of its null indicator
  int32_t layoutWords[2];
  int32_t indicatorOffset;  // -1
  int32_t reserved;         // -1
};

constexpr int32_t kExtentPieceOfField = 1;
constexpr int32_t kExtentOpenPositional = 2;
constexpr int32_t kExtentFieldSpan = 3;
constexpr int32_t kExtentToRecordEnd = 4;

bool field_is_layout_field(const FieldDefinition* field);
bool field_is_bit_field(const FieldDefinition* field);
bool field_is_positional(const FieldDefinition* field);
bool field_is_delimited(const FieldDefinition* field);
// The field itself when it is a layout field; the parent of a side field over a layout field;
// else null.
FieldDefinition* field_layout_field(FieldDefinition* field);
// The side number of a side field, else 0.
int32_t field_side(const FieldDefinition* field);
// The level number of a layout field's position part (1 by default).
int32_t field_level(const FieldDefinition* field);
// The repeat count of a layout field's position part (0 below 2); an array has 2 or more.
int32_t field_repeat_count(const FieldDefinition* field);
bool field_is_array(const FieldDefinition* field);
// True when the layout field behind the field keeps a folded repeat count.
bool field_has_folded_repeats(FieldDefinition* field);

// The words of a positional part: 0-based offset, data type, format, length (0 not given).
void field_positional_part(const PositionPart* part, int32_t* offset, int32_t* dataType,
                           void** format, int32_t* length);
// The words of a bit part: 0-based byte offset, 1-based bit offset, bit length.
void field_bit_part(const PositionPart* part, int32_t* byteOffset, int32_t* bitOffset,
                    int32_t* bitLength);

// The words of a delimited part: start field, start position, start skip flag (1 = skip), end
// field (0: to the record's end), end position, end skip flag, data type, format.
void field_delimited_part(const PositionPart* part, int32_t* startField, int32_t* startPosition,
                          int32_t* startSkip, int32_t* endField, int32_t* endPosition,
                          int32_t* endSkip, int32_t* dataType, void** format);
// A positional field's edit mask, or the mask of a value field whose edit is a parsed numeric
// mask; else null.
void* field_edit_mask(const FieldDefinition* field);

// A copy of a position part by its sub-kind (from the permanent area); null for a null part.
PositionPart* position_part_copy(const PositionPart* part);
// A copy of a layout field with its own copy of the position part (chain link cleared).
FieldDefinition* field_copy_layout_field(const FieldDefinition* field);
// The same for a side field: its parent is copied that way.
FieldDefinition* field_copy_with_position(const FieldDefinition* field);

// Moves a positional field by bytes, a delimited field by fields (start and, when set, end), a
// bit field by bits (whole bytes carried into the byte offset).
void field_shift_positional(FieldDefinition* field, int32_t amount);
void field_shift_delimited(FieldDefinition* field, int32_t amount);
void field_shift_bit(FieldDefinition* field, int32_t amount);

// Folds a layout field's repeats into its length (delimited: its end position follows), clears
// the part's repeat count and keeps the count in the field; unfolding divides again; reapplying
// unfolds and gives the part its repeat count back.
void field_fold_repeats(FieldDefinition* field);
void field_unfold_repeats(FieldDefinition* field);
void field_reapply_repeats(FieldDefinition* field);

// True for a positional field without a given length, a delimited field whose end skip flag is
// not 1; false for a bit field. Other kinds are an internal error.
bool field_length_not_fixed(const FieldDefinition* field);
// True when the field (a delimited one: from field 1, position 1 or less) starts the record.
bool field_starts_record(const FieldDefinition* field);

// The properties record of a field (see FieldProperties). A delimited field of one field with an
// end position is a piece of it (kind 1, length end - start + 1); from field s to field e it spans
// e - s + 1 fields whether or not an end position is given; to the record's end it is kind 4.
void fieldproperties_from_field(const FieldDefinition* field, FieldProperties* properties);
// Whether the properties leave the value's length open: length 0 and not a fixed piece of one
// delimited field (the value's length is then only known per record).
bool fieldproperties_length_open(const FieldProperties* properties);

// The data type, format and length of a field; a length of 0 becomes the type's maximum length
// and is marked not given.
void field_get_type_and_length(const FieldDefinition* field, int32_t* dataType, void** format,
                               int32_t* length, int32_t* lengthGiven);

// Type classes against a mask: 4 character, 1 numeric held as text (not packed decimal, binary
// integers or floats), 2 datetime, 8 large object; bit and undefined types never match.
bool type_class_matches(int32_t dataType, int32_t mask);
// True for the types whose values are text (the null type 20, and mask 15).
bool type_class_matches_any(int32_t dataType);

// The kind of a data type for value building: 0 character, 2 leading or trailing separate sign
// (types 2 and 4), 4 float (10), 8 float of the second form (11), 1 any other type up to 22. Type
// 17 and types 12, 20 and above 22 are internal errors.
int32_t vhdtypehelper_type_kind(int32_t dataType);
// True for the type-class bits 16 (edited numeric) and 512 (scientific notation).
bool vhdtypehelper_is_edited_class(int32_t classBit);
// The maximum length of a data type.
int32_t vhdtypehelper_max_length(int32_t dataType);
