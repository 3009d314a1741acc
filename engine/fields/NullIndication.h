// Null indication: how a field's null state shows in the data, as the value extraction tests it
// for every record. A field's external statement (NOTNULLABLE, NULLIFEMPTY, NULLBYTEPREFIX)
// becomes a NullIndicationSpec held by the field's value descriptor.
//
// A null indication lives with the descriptor that holds it; a worker's copy of a descriptor
// holds its own copy (nullindication_clone), released with it (nullindication_release_clone).
#pragma once

#include <cstdint>

class RecordDescriptor;
struct FieldDefinition;
struct FieldProcessingInfo;
struct FieldProperties;
struct RecordDescriptorContext;
struct ValueSpec;
struct ProcessingContext;
struct ProcessingDescriptor;
struct RecordInstance;
struct ValueEvaluationState;

// One blank value of a blank-is-null test, in the value's encoding.
struct NullBlankValue {
  int32_t length;
  uint8_t bytes[4];
  NullBlankValue* next;
};

constexpr int32_t kNullNever = 0;       // never null
constexpr int32_t kNullAlways = 1;      // always null
constexpr int32_t kNullIfBlank = 2;     // datum: blank list, none for ASCII (space and tab)
constexpr int32_t kNullIndicatorValue = 4;  // datum: the indicator's value record
constexpr int32_t kNullIndicatorByte = 8;   // datum: the indicator's 0-based record position

struct NullIndicationSpec {
  int32_t kind;
  union {
    void* pointer;
    int32_t position;
  } datum;
};

// A new cleared NullIndicationSpec from the general area.
NullIndicationSpec* nullindication_new();

// Kind 0, no datum (a blank list held is not released: see nullindication_free).
void nullindication_clear(NullIndicationSpec* spec);

// The null statement a layout field's records are tested by: its own, with the task's setting
// (TASKSETTING) settled by the task's /NULLIF classes: null when empty (2) where they take the
// field's type, else never (0), as the aggregation settles it.
int32_t nullindication_external_kind(const FieldDefinition* field);
// Fills the null indication of a plain record-field descriptor (kind 0) from the field's
// external null statement: NULLIFEMPTY on a text type gives the blank test, NULLBYTEPREFIX the indicator byte
// just before the field, anything else kind 0. A descriptor of another kind, NULLIFEMPTY on a
// type without text values, and an indicator before the record's first byte are internal errors.
void nullindication_from_external(ProcessingContext* context, ProcessingDescriptor* descriptor,
                                  FieldDefinition* field);

// The blank test of a data type and format: kind 2 with the space and the tab in the type's
// encoding, or without a list for the ASCII encodings.
void nullindication_blank_list(int32_t dataType, const void* format, NullIndicationSpec* spec);

// Copies a null indication for a worker (a blank list node by node).
void nullindication_copy(const NullIndicationSpec* source, NullIndicationSpec* target);

// Releases what a null indication owns (a blank list) and clears it.
void nullindication_free(NullIndicationSpec* spec);

// The current clone set's copy of a descriptor's null indication (made on first use, blank list
// included); none for none.
NullIndicationSpec* nullindication_clone(const NullIndicationSpec* spec);

// Releases a null indication that is a copy in the current clone set; a master one is left alone.
void nullindication_release_clone(NullIndicationSpec* spec);

// 1 for the data types whose values are text: the null type, character, numbers written as
// text, datetime and large objects.
int nullindication_type_has_text_values(int32_t dataType);

// The indicator test of kind 4: the indicator value record is extracted from the current record
// (a field at a fixed offset is read in place); an indicator of no bytes means not null, else its
// offset in the record is reported (0 when it lies outside) and the value is null when the
// indicator's first byte is zero. The evaluation state is left as it was.
bool nullindication_is_null(const NullIndicationSpec* spec, RecordInstance* record,
                            ValueEvaluationState* state, int32_t* indicatorOffset);

// The indicator's position when it is known: kind 8 its position, kind 4 over a field at a fixed
// offset that offset, over a code-base value its fixed position; otherwise false and -1. Kind 4
// without a value record is an internal error.
bool nullindication_get_position(const NullIndicationSpec* spec, int32_t* position);

// A field's external null statement: the kind word (0 not given, 1 not nullable, 2 and 4 blank is
// null, 8 an indicator, 16 decided by the data type) and the second word (for 8: 1 is the byte
// just before the field).
struct ExternalNullIndication {
  int32_t kind;
  int32_t second;
};

// The statement read from the field's own words (a side field's from its parent; other kinds:
// kind 1); true when it is nullable (bits 2, 4 or 8).
bool externalnullindication_get(const FieldDefinition* field, ExternalNullIndication* out);
bool externalnullindication_exists(const FieldDefinition* field, ExternalNullIndication* out);

// Whether the field (through its aliases) lies at a fixed place of the record with its null
// indicator in the byte before it (NULLBYTEPREFIX), so that a writer can copy that byte.
bool nullindication_has_indicator_byte(const FieldDefinition* field);

// The combination of two operands' kind words: the larger; 8 gets the second word 0. A kind word
// of 0 or 16 is an internal error.
void externalnullindication_combine(int32_t first, int32_t second, ExternalNullIndication* out);
// The same for null indicators: and when either side is 1 and the result is not, 8 with 0.
void externalnullindication_combine_indicator(int32_t first, int32_t second,
                                              ExternalNullIndication* out);

// How a field's null state shows (the record descriptor: the context's, or none):
// kind 0 without an external statement; a blank statement on a text type kind 2 with the blank
// list; an indicator byte before a positional field kind 8 at its position without a
// descriptor, or kind 4 over a 1-byte null-indicator value added to the descriptor. An indicator
// before a field that starts the record is refused with message 2644 naming the field (severity
// 32) and the field keeps kind 0.
void nullindication_resolve_field(FieldDefinition* field, RecordDescriptor* descriptor,
                                  int32_t side, NullIndicationSpec* spec);

// The engine value record of a field's null-indicator value already registered in the descriptor
// (under the CorvanelValueNullIndicatorId of the field and side; a side field's parent with its
// own side), or null when the descriptor has none.
ProcessingDescriptor* nullindication_registered_value(RecordDescriptor* descriptor,
                                                      FieldDefinition* field, int32_t side);

// The null indication of a field of a mixed record (one descriptor per record type, count of
// them): the field's registered null-indicator value in each type's descriptor, a constant
// indicator byte 0 (null) for a type that has none; one type gives kind 4 over its value, several
// kind 4 over a selector that takes the value of the record's type.
void nullindication_per_record_type(RecordDescriptor* const* types, int32_t count,
                                    FieldDefinition* field, int32_t side, NullIndicationSpec* spec);

// How a value reference's null state shows. A field reference: the field's own
// (nullindication_resolve_field); an expression, a choice or a function (kinds 2, 3, 9): kind 4
// over the reference's null-indicator value (nullindicatorvalue_for_value, over record, the
// value record built for the reference); the null constant: kind 1; anything else kind 0.
void nullindication_resolve_value(const ValueSpec* value, ProcessingDescriptor* record,
                                  RecordDescriptorContext* context, NullIndicationSpec* spec);

// The null-indicator value written for a field: an engine value record whose one byte is 0 for
// a null value and 1 otherwise. By the field's resolved indication: never null, byte 1; always,
// byte 0; null when blank, the field's value (from the context's descriptor) with its blank test,
// or for a value field its value's indicator; an indicator value, that value; an indicator byte,
// the byte at its place. Raises "not built" when the field's value cannot be had from the
// context's descriptor.
ProcessingDescriptor* nullindicatorvalue_for_field(RecordDescriptorContext* context,
                                                   FieldDefinition* field);
// The same as a field processing record: character data of length 1, flag word 1, no conversion.
FieldProcessingInfo* nullindicatorvalue_field_record(RecordDescriptorContext* context,
                                                     FieldDefinition* field);
// The null-indicator value of a value reference: a field's as above; an expression or a function
// (kinds 2, 9): the byte computed from record, the reference's value record; a choice (3): a
// choice by the same condition between the indicators of record's two values; the null
// constant: byte 0; any other reference: byte 1. A missing record for kinds 2, 3 and 9 is an
// internal error.
ProcessingDescriptor* nullindicatorvalue_for_value(RecordDescriptorContext* context,
                                                   const ValueSpec* value,
                                                   ProcessingDescriptor* record);

// The null indications of a combination of two operands, from their descriptions (data type and
// the value's and the indicator's statements, FieldProperties): a first operand of a defined type
// gives the second's; two undefined ones combine the value statements (the larger) and the
// indicator statements (an indicator statement not given stands for the value's); otherwise the
// first's. The result's two statements are stored in out.
void externalnullindication_combine_descriptions(const FieldProperties* first,
                                                 const FieldProperties* second,
                                                 FieldProperties* out);

// Small word operations kept with the external null indication.
bool flags_test(int32_t flags, int32_t mask);               // any bit of mask set
void flags_set(int32_t* flags, int32_t mask, bool on);      // sets or clears the mask's bits
void flags_union(int32_t* target, int32_t first, int32_t second);

// Asks the record object of the file behind an I/O object, when it has one, to attach its
// per-value object to a value descriptor that has none yet (not for constants, the input index
// and the null value). Without an I/O object nothing is attached.
void valuerecord_attach_file_object(void* ioObject, ProcessingDescriptor* descriptor);
