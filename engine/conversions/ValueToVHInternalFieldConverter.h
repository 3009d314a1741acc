// Code-base values as the engine's own field records: what a value is in engine terms (data
// type, encoding descriptor, length, place in the record) and the engine value and field
// processing records made for it.
#pragma once

#include <cstdint>

class ValueDescriptor;
struct FieldContext;
struct FieldDefinition;
struct FieldEncodingDescriptor;
struct FieldProcessingInfo;
struct ProcessingDescriptor;

class ValueInfo {
 public:
  ValueInfo() = default;
  // Frees the descriptor unless it was taken.
  virtual ~ValueInfo();
  ValueInfo(const ValueInfo&) = delete;
  ValueInfo& operator=(const ValueInfo&) = delete;

  // The value's engine type, descriptor, length and fixedness from its format, and its place.
  void describeValue(const ValueDescriptor& value);
  // The same; a positional value is also measured against records of the given lengths: it is
  // not short when it lies wholly inside the shortest record.
  void describeValueInRecord(const ValueDescriptor& value, int32_t recordMaximum,
                             int32_t recordMinimum);

  int32_t getDataType() const { return dataType_; }
  const FieldEncodingDescriptor* getDescriptor() const { return descriptor_; }
  // The descriptor, now the caller's.
  FieldEncodingDescriptor* takeDescriptor();
  int32_t getFixedLength() const { return fixedLength_; }
  int32_t getLength() const { return length_; }
  int32_t getMayBeShort() const { return mayBeShort_; }
  int32_t getPositional() const { return positional_; }
  int32_t getOffset() const { return offset_; }
  int32_t getBitPosition() const { return bitPosition_; }

 private:
  int32_t dataType_ = 12;
  FieldEncodingDescriptor* descriptor_ = nullptr;  // owned until taken
  int32_t fixedLength_ = 0;
  int32_t length_ = 0;
  int32_t mayBeShort_ = 1;
  int32_t positional_ = 0;
  int32_t offset_ = 0;
  int32_t bitPosition_ = 0;
};

class ValueToVHInternalFieldConverter {
 public:
  explicit ValueToVHInternalFieldConverter(const ValueDescriptor* value);
  ValueToVHInternalFieldConverter(const ValueDescriptor* value, const unsigned char* defaultValue,
                                  int32_t defaultLength, const FieldContext* context);
  ValueToVHInternalFieldConverter(const ValueDescriptor* value, FieldDefinition* field,
                                  const FieldContext* context);

  // Describes the value, in its context's records when it has one.
  void describeValue(ValueInfo& info) const;
  // True when the value is positional, fixed-length and never short: read in place.
  bool isDirectField() const;
  // The engine value record of the value: a field read in place for a direct field.
  ProcessingDescriptor* createInternalField() const;
  // The engine's field processing record of the value.
  FieldProcessingInfo* createFieldProcessingInfo() const;

 private:
  const ValueDescriptor* value_;
  const unsigned char* defaultValue_ = nullptr;
  int32_t defaultLength_ = 0;
  FieldDefinition* field_ = nullptr;
  const FieldContext* context_ = nullptr;
};
