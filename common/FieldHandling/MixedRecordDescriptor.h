// The mixed record stream: records of several record types in one stream, each record prefixed
// by its 2-byte type index (machine byte order, 0-based, the order the types were added). With
// one record type the stream is that type's records alone: no index, no indexed values, and
// every question is the type's own. Value lookups answer an IndexedValue that holds each type's
// value; record analysis, building and updating go to the descriptor of the record's type.
//
// When all types are of one kind (positional or delimited user records), the indexed values and
// the processed information are the inline classes below, which call the one known extraction
// or analysis directly instead of through a virtual call per record.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "common/FieldHandling/CompositeFieldValue.h"
#include "common/FieldHandling/DelimitedFieldValue.h"
#include "common/FieldHandling/RecordDescriptorImp.h"
#include "common/FieldHandling/UpdatableFieldSet.h"
#include "common/FieldHandling/UserRecordDescriptor.h"

// Where buildMixedRecord writes: length is set to the record's length (callers pass 0).
struct MixedRecordOutput {
  unsigned char* buffer;
  uint32_t capacity;
  uint32_t length;
};

class MixedRecordDescriptor : public virtual RecordDescriptor {
 public:
  // Appends descriptor (not owned) as the next record type; answers its type index.
  virtual uint32_t addRecordDescriptor(RecordDescriptor* descriptor) = 0;
  // The length of a record of recordLength bytes once it carries its type index; true.
  virtual bool getMixedRecordLength(const unsigned char* record, uint32_t recordLength,
                                    uint32_t* length) const = 0;
  // Writes the type index (two types or more) and the record at output.buffer + output.length;
  // answers 0, or 1 with nothing written when the room is too small.
  virtual int buildMixedRecord(const unsigned char* record, uint32_t recordLength,
                               uint32_t typeIndex, MixedRecordOutput& output) const = 0;
};

// The analysis of a mixed record: one analysis per record type, the record's type index choosing.
class MixedProcessedRecordInformation : public ProcessedRecordInformation {
 public:
  explicit MixedProcessedRecordInformation(uint32_t capacity);
  MixedProcessedRecordInformation(const MixedProcessedRecordInformation&) = delete;
  MixedProcessedRecordInformation& operator=(const MixedProcessedRecordInformation&) = delete;
  ~MixedProcessedRecordInformation() override;

  // Skips the type index (a record of length 0 is of type 0) and lets the type's analysis
  // process the rest; a type index beyond the types is analysed by none.
  void processRecord(const unsigned char* record, uint32_t length) override;
  // Appends the next type's analysis (now this object's).
  void addTypeInformation(ProcessedRecordInformation* information);
  // The analysis of a type, null beyond the types.
  ProcessedRecordInformation* getTypeInformation(uint32_t type) const {
    return type < count_ ? types_[type] : nullptr;
  }
  uint32_t getCount() const { return count_; }

 protected:
  uint32_t capacity_;
  uint32_t count_ = 0;
  std::vector<ProcessedRecordInformation*> types_;  // owned
};

// The record's 2-byte type index and the rest of the record; a record of length 0 is of type 0.
inline uint32_t splitMixedRecord(const unsigned char*& record, uint32_t& length) {
  if (length < 2) {
    record += length;
    const uint32_t type = length == 0 ? 0 : 0xFFFFFFFFu;  // one byte holds no type index
    length = 0;
    return type;
  }
  uint16_t type;
  std::memcpy(&type, record, sizeof type);
  record += 2;
  length -= 2;
  return type;
}

template <class T>
class InlineMixedProcessedRecordInformationOfSingleType : public MixedProcessedRecordInformation {
 public:
  using MixedProcessedRecordInformation::MixedProcessedRecordInformation;
  void processRecord(const unsigned char* record, uint32_t length) override {
    const uint32_t type = splitMixedRecord(record, length);
    if constexpr (!std::is_same_v<T, PositionalUserProcessedRecordInformation>) {
      if (type < count_) static_cast<T*>(types_[type])->T::processRecord(record, length);
    }
  }
};

// An indexed value whose type values are all of class T, extracted without a virtual call.
template <class T>
class InlineIndexedValueOfSingleType : public IndexedValue {
 public:
  using IndexedValue::IndexedValue;
  Cloneable* clone() const override { return new InlineIndexedValueOfSingleType(*this); }
  int extractValue(const unsigned char* record, uint32_t recordLength,
                   const ProcessedRecordInformation* information, ValueSlice& work,
                   ValueSlice& value, ValueExtractionInformation& extraction) const override {
    const uint32_t type = splitMixedRecord(record, recordLength);
    const ValueDescriptor* entry = typeValue(type);
    if (entry == nullptr) return missing(record, value, extraction);
    const auto* mixed = static_cast<const MixedProcessedRecordInformation*>(information);
    const ProcessedRecordInformation* own =
        mixed != nullptr ? mixed->getTypeInformation(type) : nullptr;
    return static_cast<const T*>(entry)->T::extractValue(record, recordLength, own, work, value,
                                                         extraction);
  }
};

class MixedRecordDescriptorImp : public virtual MixedRecordDescriptor, public RecordDescriptorImp {
 public:
  MixedRecordDescriptorImp() = default;
  // Clones every record type; the copy owns them and takes no new ones.
  MixedRecordDescriptorImp(const MixedRecordDescriptorImp& other);
  ~MixedRecordDescriptorImp() override;

  Cloneable* clone() const override { return new MixedRecordDescriptorImp(*this); }
  // Without types these two are internal errors.
  uint32_t getMaximumLength() const override;
  uint32_t getMinimumLength() const override;
  // A mixed record does not tell its own length: an internal error.
  bool getRecordLength(const unsigned char* record, uint32_t* length) const override;
  int32_t getControlLength() const override;
  // 2 with two types or more; fewer types are an internal error.
  bool getHeaderLength(uint32_t* length) const override;
  // Each field is defined on every record type; true when every type takes it.
  bool addPositionalField(const ValueId& id, uint32_t offset, const ValueFormat* format) override;
  bool addBitField(const ValueId& id, uint32_t byteOffset, int32_t bitOffset,
                   uint32_t bitCount) override;
  bool addSingleDelimitedField(const ValueId& id, uint32_t startField, uint32_t startCharacter,
                               bool startSkip, uint32_t endField, uint32_t endCharacter,
                               bool endSkip, const ValueFormat* format) override;
  bool addEnclosedDelimitedField(const ValueId& id, uint32_t startField, uint32_t startCharacter,
                                 bool startSkip, uint32_t endField, uint32_t endCharacter,
                                 bool endSkip, const ValueFormat* format) override;
  const ValueId* getRecordValueId() const override;
  // An indexed value of each type's value (one type: the type's value); null when no type knows
  // the id. Each call makes a new indexed value, kept until the descriptor goes.
  ValueDescriptor* getFieldValue(const ValueId& id) override;
  ValueDescriptor* createSpanningValue(const ValueDescriptor* first,
                                       const ValueDescriptor* second, int32_t firstOption,
                                       int32_t secondOption, const bool* flag) override;
  bool valuesOverlap(const ValueId& first, const ValueId& second) override;
  bool isRecordDataValue(const ValueId& id) const override;
  ProcessedRecordInformation* newProcessedRecordInformation() const override;
  UpdatableFieldSet* newUpdatableFieldSet() override;
  // False for a place inside the type index or beyond the record; else the type's answer.
  bool getFieldOffset(const unsigned char* record, uint32_t recordLength, uint32_t offset,
                      uint32_t size, uint32_t* fieldOffset) const override;

  // On a copy, which owns its types, an internal error.
  uint32_t addRecordDescriptor(RecordDescriptor* descriptor) override;
  bool getMixedRecordLength(const unsigned char* record, uint32_t recordLength,
                            uint32_t* length) const override;
  int buildMixedRecord(const unsigned char* record, uint32_t recordLength, uint32_t typeIndex,
                       MixedRecordOutput& output) const override;

  uint32_t getTypeCount() const { return static_cast<uint32_t>(types_.size()); }

 private:
  // An indexed value over per-type values (entries may be null), of the inline class their
  // exact classes allow; null when every entry is null.
  ValueDescriptor* makeIndexedValue(const std::vector<const ValueDescriptor*>& values);

  std::vector<RecordDescriptor*> types_;  // owned only by a copy
  bool ownsTypes_ = false;
};

// Updates each record through the field set of its type.
class MixedRecordUpdateableFieldSet : public UpdatableFieldSet {
 public:
  MixedRecordUpdateableFieldSet() = default;
  MixedRecordUpdateableFieldSet(const MixedRecordUpdateableFieldSet& other);
  MixedRecordUpdateableFieldSet& operator=(const MixedRecordUpdateableFieldSet&) = delete;
  ~MixedRecordUpdateableFieldSet() override;

  Cloneable* clone() const override { return new MixedRecordUpdateableFieldSet(*this); }
  // Appends a type and its field set (now this object's).
  void addType(RecordDescriptor* type, UpdatableFieldSet* fields);
  // Registered with every type's field set.
  void addField(const ValueId& id) override;
  // information must be the mixed descriptor's. A record of a type index beyond the types is
  // copied unchanged.
  uint32_t updateRecord(const unsigned char* record, uint32_t recordLength,
                        const ProcessedRecordInformation* information,
                        const NewFieldValue* values, ValueFormatConverter* const* converters,
                        uint32_t* statuses, RecordOutputArea& output) override;

 private:
  std::vector<RecordDescriptor*> types_;    // not owned
  std::vector<UpdatableFieldSet*> fields_;  // owned
};

// For the engine's record procedures: the length of a record once it carries its type index, and
// writing it so (out result 0, or 1 when the capacity is too small).
extern "C" {
int mixed_record_descriptor_get_mixed_length(const void* descriptor, const unsigned char* record,
                                             uint32_t recordLength);
void mixed_record_descriptor_build_record(const void* descriptor, const unsigned char* record,
                                          uint32_t recordLength, uint32_t typeIndex,
                                          unsigned char* buffer, uint32_t capacity,
                                          uint32_t* length, int* result);
}
