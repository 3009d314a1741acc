// Null indication: how a field's null state shows in the data, as the value extraction tests it
// for every record. A field's external statement (NOTNULLABLE, NULLIFEMPTY, NULLBYTEPREFIX)
// becomes a NullIndicationSpec held by the field's value descriptor.
//
// A null indication lives with the descriptor that holds it; a worker's copy of a descriptor
// holds its own copy (nullindication_clone), released with it (nullindication_release_clone).
#pragma once

#include <cstdint>

struct FieldDefinition;
struct ProcessingContext;
struct ProcessingDescriptor;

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

// Asks the record object of the file behind an I/O object, when it has one, to attach its
// per-value object to a value descriptor that has none yet (not for constants, the input index
// and the null value). Without an I/O object nothing is attached.
void valuerecord_attach_file_object(void* ioObject, ProcessingDescriptor* descriptor);
