// Record-update services: the engine makes, clones and fills the code base's UpdatableFieldSets
// (a record written again with some of its values replaced), updates a record through one with
// the failed conversions handed to their conversion exception handlers, and converts one value
// with such a handler. Sets made here belong to the invocation's object collector.
#pragma once

#include <cstdint>

class ConversionExceptionHandler;
class ProcessedRecordInformation;
class RecordDescriptor;
class UpdatableFieldSet;
class ValueFormatConverter;
struct FieldDefinition;
struct NewFieldValue;
struct RecordDescriptorContext;

// One new value of a record update as the engine holds it: its bytes and length, and a flag that
// is 1 when the value is to replace the old one (anything else keeps the old value).
struct UpdateValueItem {
  const unsigned char* bytes;
  int32_t length;
  int32_t flag;
};

// The descriptor's new updatable field set, registered with the object collector.
UpdatableFieldSet* vhupdatefieldset_new(RecordDescriptor* descriptor);
// A clone of the set (the same values in the same order), registered with the object collector.
UpdatableFieldSet* vhupdatefieldset_clone(const UpdatableFieldSet* set);
// Adds the field to the set by its value id in the context (the id is the set's to copy).
void vhupdatefieldset_add_field(UpdatableFieldSet* set, FieldDefinition* field,
                                const RecordDescriptorContext* context);
// Writes the old record with the count values of items (in the order they were added) into
// output, at most *length bytes; *length becomes the bytes written. values is the caller's
// array of count new values, filled here. A conversion whose status is neither 0 nor 257 (digits
// dropped) is handed to its handler with the old record, whose answer becomes its status, and
// flag 4 is answered; every other status becomes 42. Answers updateRecord's flags (1 the record
// did not fit, 2 a 16-bit length or offset was passed) with 4 as said.
uint32_t vhupdatefieldset_update_record(const ProcessedRecordInformation* information,
                                        UpdatableFieldSet* set, const unsigned char* record,
                                        int32_t recordLength, NewFieldValue* values,
                                        const UpdateValueItem* items,
                                        ValueFormatConverter* const* converters,
                                        ConversionExceptionHandler* const* handlers,
                                        uint32_t* statuses, int32_t count, unsigned char* output,
                                        int32_t* length);
// Converts source into target (*targetLength bytes of room, then the bytes written): 42, or the
// handler's answer when the converter's status is neither 0 nor 257.
int vhconvert_with_handler(ValueFormatConverter* converter, ConversionExceptionHandler* handler,
                           const void* source, uint32_t sourceLength, void* target,
                           uint32_t* targetLength);
