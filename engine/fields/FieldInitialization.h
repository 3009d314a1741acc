// Fields in record descriptors: when the engine needs the value of a task field in a record
// described by a code-base RecordDescriptor, the field is added to the descriptor under its value
// id on first use and the descriptor hands out the value, which becomes the engine's field
// processing record. A mixed record (several record types) gets a value per record type, chosen
// by the record's type when it is evaluated.
#pragma once

#include <cstdint>

class FieldResolutionImp;
class RecordDescriptor;
class ValueDescriptor;
class ValueId;
struct FieldDefinition;
struct FieldProcessingInfo;
struct ValueSpec;
struct LayoutItem;
struct CountedText;

// The record kind being described.
struct RecordDescriptorContext {
  RecordDescriptor* descriptor;       // null for a mixed record
  RecordDescriptor** typeDescriptors; // per record type (a mixed record), typeCount of them
  int32_t typeCount;
  FieldResolutionImp* resolution;     // the task's, for the source field of a copy
  int32_t side;                       // the current side number
  int32_t recordLength;
};

// The value id of a field: a CorvanelValueId of the field's source field and the side (a side
// field's own side, else the context's). The caller deletes it.
ValueId* fieldinit_value_id(FieldDefinition* field, const RecordDescriptorContext* context);

// Adds a layout field to a descriptor under an id: positional (length given, else the record's
// rest, at most the type's maximum), bit, or delimited (enclosed when allowed). A value field that
// copies another field adds that field, without enclosing characters. Returns true when added.
bool fieldinit_add_field(const ValueId& id, RecordDescriptor* descriptor, FieldDefinition* field,
                         int32_t enclosing, int32_t recordLength);

// The field's value in the descriptor, the field (or a side field's parent) added on first use;
// null when the descriptor cannot give it.
ValueDescriptor* fieldinit_field_value(FieldDefinition* field, RecordDescriptor* descriptor,
                                       const RecordDescriptorContext* context);

// The engine's field processing record of a field: from the context's descriptor; for a mixed
// record one value per record type, bundled by type (a type without the field gives a missing
// value); null when no type has the field.
FieldProcessingInfo* fieldinit_processing_record(RecordDescriptorContext* context,
                                                 FieldDefinition* field);

// The value id of a field processing record's field; a record that yields the field's null
// indicator (a not-null flag) is known by the CorvanelValueNullIndicatorId over that id. The
// caller deletes it.
ValueId* fieldinit_null_indicator_id(const FieldProcessingInfo* record,
                                     const RecordDescriptorContext* context);

// Whether the values of two field processing records may share bytes of a record, as the
// descriptor tells by their value ids (null-indicator ids for null-indicator records).
bool fieldinit_values_overlap(RecordDescriptor* descriptor, const FieldProcessingInfo* first,
                              const FieldProcessingInfo* second,
                              const RecordDescriptorContext* context);

// The lengths and place of a converted field's value record: a plain field (kind 0) and a
// code-base value (kind 25) answer for themselves (*answered, first word and count, length and
// maximum); any other kind answers 0, 0, 0, its length, and the length again when it keeps the
// value in a buffer of its own (else 0).
void vhinternalfieldtransformationinfo_get_lengths(const FieldProcessingInfo* record,
                                                   int32_t* answered, int32_t* first,
                                                   int32_t* count, int32_t* length,
                                                   int32_t* maximum);

// The text of a value reference that is a string constant (a constant whose operand is of the
// string kind): true with the text's bytes and length in *text; false for anything else.
bool valuereference_literal_text(const ValueSpec* reference, CountedText* text);

// Whether an item of an input reformat may be taken over for its field: a nullable field (one
// with an external null indication, or a nillable text of an offset-table record, whose
// indicator byte stands apart from it) cannot be converted to the not-nullable form of the
// reformatted record (message 2083), and an item that carries a modifier (a separator or
// enclosure of its own) cannot apply it to the field there (message 1899); both at severity 32.
// True when the item is accepted.
bool inputreformat_check_item(const LayoutItem* item, const FieldDefinition* field);
