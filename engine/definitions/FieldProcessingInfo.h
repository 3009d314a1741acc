// The processing information of one field on one record side: its engine type and length, how
// its length behaves, the descriptor that yields its value from a record and its collation.
//
// One per field and record side, linked in the side's ProcessingContext; made from the
// invocation's general area and released with it.
#pragma once

#include <cstdint>

struct FieldDefinition;
struct FieldEncodingDescriptor;
struct ProcessingDescriptor;

struct FieldProcessingInfo {
  uint32_t dataType;                    // engine data-type code
  uint32_t length;                      // the field's length (maximum when it varies)
  int32_t fixedLength;                  // 1 when every value has exactly `length` bytes
  int32_t varyingLength;                // 1 when the length varies per record
  int32_t mayBeShort;                   // 1 when a record may end inside the field
  uint32_t collationNumber;             // standard collating-sequence number, 0 none
  int32_t fieldSpan;                    // delimited fields the value spans, -1 open
  FieldDefinition* field;               // the field it was made for; none for computed values
  int64_t setupWord;                    // kept for later set-up steps
  ProcessingDescriptor* valueDescriptor;
  void* collation;                      // compare routine info or alternate-sequence tables
  FieldProcessingInfo* next;            // next info of the record side
  FieldEncodingDescriptor* encoding;    // the field's format record, or none
  void* hooks[2];                       // further processing hooks (occurrence hook first)
  int32_t encodingIdOfSide;             // the encoding-id word of the field on this side
};

// A new record from the general area with the given words, fixedLength 1 and fieldSpan 1, all
// other words 0.
FieldProcessingInfo* vh_new_field_processing_info(uint32_t dataType, uint32_t length,
                                                  int32_t varyingLength, int32_t mayBeShort,
                                                  FieldDefinition* field,
                                                  ProcessingDescriptor* valueDescriptor,
                                                  void* collation,
                                                  FieldEncodingDescriptor* encoding,
                                                  void* firstHook, void* secondHook);
