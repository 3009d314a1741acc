// A record descriptor of the shared code base: one kind of record, how long its records may be,
// which values a record holds (each known by a ValueId), where each value lies and how it is read
// and written back. The kinds of records implement it (user records in UserRecordDescriptor.h);
// RecordDescriptorImp.h holds the base they share and the factories. The engine's C modules reach
// a descriptor through the record_descriptor_* functions below.
#pragma once

#include <cstdint>
#include <vector>

#include "common/FieldHandling/ValueDescriptor.h"
#include "common/Generic/Utilities/Cloneable.h"

class NumberedValueIdGenerator;
class RecordIterator;
class UpdatableFieldSet;
class ValueFormat;
class ValueId;

// The analysis of one record that a kind prepares before values are read from it: made by
// newProcessedRecordInformation, given each record with processRecord, handed to every
// extraction of that record.
class ProcessedRecordInformation {
 public:
  virtual ~ProcessedRecordInformation() = default;
  virtual void processRecord(const unsigned char* record, uint32_t length) = 0;
};

class RecordDescriptor : public virtual Cloneable {
 public:
  // Largest and smallest record length of the kind.
  virtual uint32_t getMaximumLength() const = 0;
  virtual uint32_t getMinimumLength() const = 0;
  // The length of one record read from the record's own data; false when the kind cannot tell
  // (the caller then uses its own length information).
  virtual bool getRecordLength(const unsigned char* record, uint32_t* length) const = 0;
  // Bytes of control information in each record that are not field data.
  virtual int32_t getControlLength() const = 0;
  // The length of a header before the fields.
  virtual bool getHeaderLength(uint32_t* length) const = 0;
  // A value at a byte offset with its format.
  virtual bool addPositionalField(const ValueId& id, uint32_t offset,
                                  const ValueFormat* format) = 0;
  virtual bool addBitField(const ValueId& id, uint32_t byteOffset, int32_t bitOffset,
                           uint32_t bitCount) = 0;
  // A delimited value: field numbers and character positions 1-based (0 none), end field 0 for
  // a value that runs to the record's end.
  virtual bool addSingleDelimitedField(const ValueId& id, uint32_t startField,
                                       uint32_t startCharacter, bool startSkip, uint32_t endField,
                                       uint32_t endCharacter, bool endSkip,
                                       const ValueFormat* format) = 0;
  // The same, keeping the enclosing characters of a whole enclosed field.
  virtual bool addEnclosedDelimitedField(const ValueId& id, uint32_t startField,
                                         uint32_t startCharacter, bool startSkip,
                                         uint32_t endField, uint32_t endCharacter, bool endSkip,
                                         const ValueFormat* format) = 0;
  // A value for every field of the record not defined yet; the new ids (the caller's) are
  // appended to ids.
  virtual void addFieldsFromRecord(const unsigned char* record, uint32_t length,
                                   bool trailingSeparator, NumberedValueIdGenerator& generator,
                                   std::vector<ValueId*>& ids) = 0;
  virtual void addConstantValue(const ValueId& id, const ValueFormat* format,
                                const unsigned char* bytes, uint32_t length) = 0;
  // A value made of the values of ids, one after another.
  virtual bool addCompositeValue(const ValueId& id, const std::vector<const ValueId*>& ids,
                                 const ValueFormat* format) = 0;
  // The id of the whole record's value.
  virtual void setRecordValueId(const ValueId& id) = 0;
  virtual const ValueId* getRecordValueId() const = 0;
  // The ids of the values in their order, when the kind keeps one.
  virtual bool collectValueIds(std::vector<const ValueId*>& ids) const = 0;
  // The record's value (the whole record without a record value id): 0 found, 2 missing.
  virtual int extractRecordValue(const ValueSlice& record, ValueSlice& value, WorkBuffer& work,
                                 const ProcessedRecordInformation* information,
                                 void* context) = 0;
  // The value of an id or alias, the descriptor's; null for an unknown id.
  virtual ValueDescriptor* getFieldValue(const ValueId& id) = 0;
  // One value over two adjacent values, the descriptor's; null when they cannot be spanned.
  virtual ValueDescriptor* createSpanningValue(const ValueDescriptor* first,
                                               const ValueDescriptor* second,
                                               int32_t firstOption, int32_t secondOption,
                                               const bool* flag) = 0;
  // Makes alias another name of the value of target.
  virtual void addValueIdAlias(const ValueId& alias, const ValueId& target) = 0;
  // Whether the two values may share bytes of a record.
  virtual bool valuesOverlap(const ValueId& first, const ValueId& second) = 0;
  virtual bool isRecordDataValue(const ValueId& id) const = 0;
  // A new analysis for this kind's records, owned by the caller.
  virtual ProcessedRecordInformation* newProcessedRecordInformation() const = 0;
  // A walk over the values of a record, for the kinds that have one; else null.
  virtual RecordIterator* newRecordIterator() = 0;
  // A new set of values to replace in records, owned by the caller.
  virtual UpdatableFieldSet* newUpdatableFieldSet() = 0;
  // The place of size bytes at offset of a record.
  virtual bool getFieldOffset(const unsigned char* record, uint32_t recordLength, uint32_t offset,
                              uint32_t size, uint32_t* fieldOffset) const = 0;
};

// The engine's C modules reach a descriptor through these; booleans come back as 0 or 1. A null
// descriptor is not allowed, except for record_descriptor_new_processed_info, which answers null.
extern "C" {
void* record_descriptor_new_processed_info(const void* descriptor);
int record_descriptor_get_control_length(const void* descriptor);
int record_descriptor_get_header_length(const void* descriptor, uint32_t* length);
int record_descriptor_get_record_length(const void* descriptor, const unsigned char* record,
                                        uint32_t* length);
uint32_t record_descriptor_get_max_length(const void* descriptor);
uint32_t record_descriptor_get_min_length(const void* descriptor);
int record_descriptor_get_field_offset(const void* descriptor, const unsigned char* record,
                                       uint32_t recordLength, uint32_t offset, uint32_t size,
                                       uint32_t* fieldOffset);
}
