// Values that do not sit at one place of a record: a composite made of other values of the same
// descriptor one after another, a constant every record yields, and an indexed value that picks
// one value per record type by the record's 2-byte type index.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/FieldHandling/FieldValue.h"

class ValueId;

class CompositeFieldValue : public FieldValue {
 public:
  explicit CompositeFieldValue(const ValueFormat* format);
  CompositeFieldValue(const CompositeFieldValue& other);
  ~CompositeFieldValue() override;

  Cloneable* clone() const override { return new CompositeFieldValue(*this); }
  bool isPlainField() const override { return false; }
  // True when every part is constant (and without parts).
  bool isConstant() const override;
  // The parts back to back in the work buffer; never missing (a missing part adds nothing). When
  // the information's context is a std::vector<uint32_t>, it receives each part's 1-based
  // position. Answers 1 with the buffer's length doubled (at least 1,024) when it is too small.
  int extractValue(const unsigned char* record, uint32_t recordLength,
                   const ProcessedRecordInformation* information, ValueSlice& work,
                   ValueSlice& value, ValueExtractionInformation& extraction) const override;
  // Resolves the ids into parts through the descriptor, once.
  void bindToRecordDescriptor(RecordDescriptor* descriptor) override;

  void addValueId(const ValueId& id);
  // Appends a clone of value (not null).
  void addValue(const ValueDescriptor& value);
  size_t getPartCount() const { return parts_.size(); }

 private:
  std::vector<ValueId*> ids_;            // owned
  std::vector<ValueDescriptor*> parts_;  // owned
};

class ConstantValue : public Value {
 public:
  ConstantValue(const ValueFormat* format, const unsigned char* bytes, uint32_t length);
  Cloneable* clone() const override { return new ConstantValue(*this); }
  bool isConstant() const override { return true; }
  // The bytes for a record of any length but 0, an empty value for an empty record; always 0.
  int extractValue(const unsigned char* record, uint32_t recordLength,
                   const ProcessedRecordInformation* information, ValueSlice& work,
                   ValueSlice& value, ValueExtractionInformation& extraction) const override;

 private:
  std::vector<unsigned char> bytes_;
};

class IndexedValue : public Value {
 public:
  explicit IndexedValue(uint32_t capacity);
  IndexedValue(const IndexedValue& other);
  ~IndexedValue() override;

  Cloneable* clone() const override { return new IndexedValue(*this); }
  bool isPlainField() const override;
  // Fixed only when every type that has the value places it at the same byte and bit; the
  // position then counts the 2-byte type index.
  bool getFixedPosition(uint32_t& byteOffset, int32_t& bitOffset) const override;
  // The value of the record's type (its first 2 bytes, skipped), read with the type's own
  // analysis when information is a mixed record's; missing for a type without one or a type
  // index beyond the types.
  int extractValue(const unsigned char* record, uint32_t recordLength,
                   const ProcessedRecordInformation* information, ValueSlice& work,
                   ValueSlice& value, ValueExtractionInformation& extraction) const override;

  // The value of the next record type (a clone), or none for null.
  void addTypeValue(const ValueDescriptor* value);
  const ValueDescriptor* getTypeValue(uint32_t index) const;

 protected:
  // The value of a record type, null for a type without one or beyond the types.
  const ValueDescriptor* typeValue(uint32_t type) const {
    return type < values_.size() ? values_[type] : nullptr;
  }
  // The empty missing value at `at`.
  static int missing(const unsigned char* at, ValueSlice& value,
                     ValueExtractionInformation& extraction) {
    value = ValueSlice{const_cast<unsigned char*>(at), 0};
    extraction.rawStart = value.data;
    extraction.rawLength = 0;
    return kMissing;
  }

 private:
  uint32_t capacity_;
  std::vector<ValueDescriptor*> values_;  // owned entries, null for a type without value
};
