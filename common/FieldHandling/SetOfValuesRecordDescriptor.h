// The set-of-values record: a record the system assembles itself from a list of values, each known
// by its value id and described by its own format. Fixed-length values come first at fixed
// offsets, then the variable-length values, reached through a table of 16-bit offsets (machine
// byte order, 0 for an absent value); a 16-bit length word (the record's length minus 2, most
// significant byte first) leads the record when there are variable values:
//
//   [length word][offset table: 2 per variable value][fixed values][variable values]
//
// SetOfValuesLayoutHelper places the values and makes the value that locates each one; it also
// writes the records, for this kind and for the extended kind (ExtendedSetOfValuesRecordDescriptor.h),
// which embeds a record of another kind between the fixed and the variable values. Record builders
// answer by the flag bits of UpdatableFieldSet: 1 did not fit (nothing committed), 2 a 16-bit
// length or offset was passed, 4 a conversion reported a problem.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "common/FieldHandling/RecordDescriptorImp.h"
#include "common/FieldHandling/SetOfValuesReadPlan.h"
#include "common/FieldHandling/UpdatableFieldSet.h"

class SetOfValuesLayoutHelper;
class ValueFormatConverter;

// The plain build of a set-of-values record, taken once from its descriptor: writes what
// buildRecord writes for values without converters or statuses, without a virtual call, through
// the builder the layout picked for its value counts. Valid while its descriptor lives; it
// follows values the descriptor adds later.
class SetOfValuesRecordWriter {
 public:
  explicit SetOfValuesRecordWriter(const SetOfValuesLayoutHelper& layout) : layout_(&layout) {}
  // As buildRecord(values, nullptr, nullptr, output): the flag bits.
  inline uint32_t build(const NewFieldValue* values, RecordOutputArea& output) const;

 private:
  const SetOfValuesLayoutHelper* layout_;  // not owned
};

class SetOfValuesRecordDescriptor : public virtual RecordDescriptor {
 public:
  // One more value of the set (clones of id and format are kept); the record is laid out again.
  virtual void addValue(const ValueId& id, const ValueFormat* format) = 0;
  // One more part of the record value, a value added with addValue.
  virtual void addRecordValueComponent(const ValueId& id) = 0;
  // Writes one record from values (indexed by the order of addValue) at output's position;
  // answers the flag bits. A value with a converter is converted into its place, its status left
  // in statuses (which may be null without converters).
  virtual uint32_t buildRecord(const NewFieldValue* values,
                               ValueFormatConverter* const* converters, uint32_t* statuses,
                               RecordOutputArea& output) = 0;
  // The places of the set's values, indexed by the order of addValue: a reader takes every
  // value of a record through it in one pass, as getFieldValue's values give them.
  virtual const SetOfValuesReadPlan& getReadPlan() const = 0;
  // The plain build of this descriptor's records, for a caller that builds many.
  virtual SetOfValuesRecordWriter getRecordWriter() const = 0;
};

// The definition: the value ids and formats in the order they were added.
class SetOfValuesRecordDescriptorImpCommon : public virtual Cloneable {
 public:
  SetOfValuesRecordDescriptorImpCommon() = default;
  SetOfValuesRecordDescriptorImpCommon(const SetOfValuesRecordDescriptorImpCommon& other);
  SetOfValuesRecordDescriptorImpCommon& operator=(const SetOfValuesRecordDescriptorImpCommon&) =
      delete;
  ~SetOfValuesRecordDescriptorImpCommon() override;

  const std::vector<ValueId*>& definitionIds() const { return ids_; }
  const std::vector<ValueFormat*>& definitionFormats() const { return formats_; }

 protected:
  void appendDefinition(const ValueId& id, const ValueFormat* format);

 private:
  std::vector<ValueId*> ids_;          // owned
  std::vector<ValueFormat*> formats_;  // owned
};

class SetOfValuesLayoutHelper : public ValueIdToDescriptorMap {
 public:
  // One value of the layout.
  struct Entry {
    ValueId* id;          // owned
    ValueFormat* format;  // owned
    int32_t index;        // its index in the definition
    uint32_t length;      // the format's length in bytes (bits rounded up)
    uint8_t blank = 0;    // how a short text is filled: 0 bytes 0x20, 1 UTF-16LE, 2 UTF-16BE
  };

  SetOfValuesLayoutHelper() = default;
  SetOfValuesLayoutHelper(const SetOfValuesLayoutHelper& other);
  ~SetOfValuesLayoutHelper() override;

  Cloneable* clone() const override { return new SetOfValuesLayoutHelper(*this); }
  // True only for equal ids: the values of a set never share bytes.
  virtual bool mayOverlap(const ValueId& first, const ValueId& second) const;
  // The record's control bytes: the length word and the offset table (and, in the extended kind,
  // the base record's own control bytes).
  virtual int32_t getPrefixLength() const;
  // The value made for id (on first request, then kept); null for an id the layout does not know.
  virtual ValueDescriptor* getFieldValue(const ValueId& id);
  // True for a value of the set or one the layout has made.
  virtual bool hasValue(const ValueId& id) const;
  virtual uint32_t getMaximumLength() const;
  virtual uint32_t getMinimumLength() const;
  // The length word's size and the offset table's size: 2 and 2 x n with variable values, else 0.
  virtual void getPrefixParts(int32_t* wordSize, int32_t* tableSize) const;

  // Lays the definition out again: fixed values in order, then variable values. Values made
  // already keep their place.
  void layOut(const std::vector<ValueId*>& ids, const std::vector<ValueFormat*>& formats);
  // Where the fixed part begins: the length word and the offset table.
  uint32_t fixedPartOffset() const;
  uint32_t getFixedLength() const { return fixedLength_; }
  uint32_t getVariableMaximum() const { return variableMaximum_; }
  const std::vector<Entry>& fixedValues() const { return fixed_; }
  const std::vector<Entry>& variableValues() const { return variable_; }
  // True when id is one of the definition's values.
  bool isValueOfSet(const ValueId& id) const;

  // Writes a record: prefix, fixed part, then base (baseLength bytes, only when base is not null:
  // the extended kind, whose records always have a length word) and the variable part. Answers
  // the flag bits; the position moves only without flag 1.
  uint32_t buildRecord(const unsigned char* base, uint32_t baseLength, const NewFieldValue* values,
                       ValueFormatConverter* const* converters, uint32_t* statuses,
                       RecordOutputArea& output) const {
    // Records of values copied as they come, with room for the longest, skip every check (and
    // the set-up of the checked build).
    if (base == nullptr && converters == nullptr && plainMaximum_ != 0 &&
        output.capacity > output.position && output.capacity - output.position >= plainMaximum_) {
      if (statuses == nullptr && smallBuilder_ != nullptr) {
        output.position += smallBuilder_(*this, values, output.base + output.position);
        return 0;
      }
      return buildCopiedRecord(values, statuses, output);
    }
    return buildCheckedRecord(base, baseLength, values, converters, statuses, output);
  }
  // buildRecord(nullptr, 0, values, nullptr, nullptr, output) with its usual case tested first:
  // a small set into room for its longest record (a position within the address space cannot
  // pass the room's end by adding a record's length).
  uint32_t buildPlainRecord(const NewFieldValue* values, RecordOutputArea& output) const {
    if (smallBuilder_ != nullptr && output.position + plainMaximum_ <= output.capacity) {
      output.position += smallBuilder_(*this, values, output.base + output.position);
      return 0;
    }
    return buildRecord(nullptr, 0, values, nullptr, nullptr, output);
  }
  // The places layOut gave the definition's values (values made before keep theirs).
  const SetOfValuesReadPlan& readPlan() const { return readPlan_; }

 protected:
  // Makes the value of the set for id, null when id is none of the set's values.
  ValueDescriptor* makeValue(const ValueId& id) const;
  // Whether records always begin with a length word and a table (the extended kind).
  virtual bool alwaysHasLengthWord() const { return false; }

 private:
  // One step of the copy plan: the value of definition index copied to offset of the record,
  // length bytes at most (a fixed value is filled up to length with blank's filling).
  struct CopyStep {
    int32_t index;
    uint32_t offset;  // fixed values only: their place; variable ones follow each other
    uint32_t length;
    uint8_t blank;
    uint8_t copyKind;  // fixed values only: shortCopyKind(length), the moves that copy them
    uint32_t valueAt;   // the value's byte offset in the array of values: index x its size
  };

  void clearLists();
  // buildRecord with every check: converters, a base record, offsets and lengths past 16 bits.
  uint32_t buildCheckedRecord(const unsigned char* base, uint32_t baseLength,
                              const NewFieldValue* values, ValueFormatConverter* const* converters,
                              uint32_t* statuses, RecordOutputArea& output) const;
  // A record of values copied as they come (no converters, no base record) into room for the
  // longest one, whose offsets all fit in 16 bits: nothing to check per value. Answers 0.
  uint32_t buildCopiedRecord(const NewFieldValue* values, uint32_t* statuses,
                             RecordOutputArea& output) const;
  // buildCopiedRecord made for a layout of kFixed fixed and kVariable variable values (the usual
  // small sets), without statuses: no loop, no test of the record's room. Writes the record at
  // record (room for the longest) and answers its length. With kShortValues (every value of the
  // layout at most 32 bytes) it calls nothing on its usual road: a fixed value to fill hands the
  // record to the builder without kShortValues.
  template <int kFixed, int kVariable, bool kShortValues>
  static uint32_t buildSmallRecord(const SetOfValuesLayoutHelper& layout,
                                   const NewFieldValue* values, unsigned char* record);
  using SmallBuilder = uint32_t (*)(const SetOfValuesLayoutHelper&, const NewFieldValue*,
                                    unsigned char*);
  // The builder made for this layout's counts (and values of at most 32 bytes), or null.
  static SmallBuilder smallBuilderFor(size_t fixedCount, size_t variableCount, bool shortValues);

  std::vector<Entry> fixed_;
  std::vector<Entry> variable_;
  SetOfValuesReadPlan readPlan_;
  // The copy plan layOut prepares for buildCopiedRecord: fixed values at their places, then the
  // variable values in table order from variableStart_ (the first one's offset, the same in
  // every record).
  std::vector<CopyStep> fixedCopies_;
  std::vector<CopyStep> variableCopies_;
  // The same steps held in the layout itself for the small builders (set with smallBuilder_):
  // read at fixed offsets of the layout, with no load of a list's place first.
  std::array<CopyStep, 4> smallFixed_{};
  std::array<CopyStep, 3> smallVariable_{};
  uint32_t variableStart_ = 0;
  uint32_t fixedLength_ = 0;
  uint32_t variableMaximum_ = 0;
  // Set by layOut: the prefix of records without a base record, and their longest length when
  // every offset of it fits in 16 bits (else 0: records are built with every check).
  uint32_t plainPrefix_ = 0;
  uint32_t plainMaximum_ = 0;
  SmallBuilder smallBuilder_ = nullptr;  // set by layOut for small sets, else null
};

class SetOfValuesRecordDescriptorImp : public virtual SetOfValuesRecordDescriptor,
                                       public SetOfValuesRecordDescriptorImpCommon,
                                       public RecordDescriptorImp {
 public:
  SetOfValuesRecordDescriptorImp() = default;
  SetOfValuesRecordDescriptorImp(const SetOfValuesRecordDescriptorImp& other);
  ~SetOfValuesRecordDescriptorImp() override;

  Cloneable* clone() const override { return new SetOfValuesRecordDescriptorImp(*this); }
  uint32_t getMaximumLength() const override;
  uint32_t getMinimumLength() const override;
  // 2 + the length word, or the fixed length without variable values; always true.
  bool getRecordLength(const unsigned char* record, uint32_t* length) const override;
  int32_t getControlLength() const override { return layout_.getPrefixLength(); }
  bool getHeaderLength(uint32_t* length) const override;
  // Fields defined by place on a set-of-values record exist but are always missing.
  bool addPositionalField(const ValueId& id, uint32_t offset, const ValueFormat* format) override;
  bool addBitField(const ValueId& id, uint32_t byteOffset, int32_t bitOffset,
                   uint32_t bitCount) override;
  bool addSingleDelimitedField(const ValueId& id, uint32_t startField, uint32_t startCharacter,
                               bool startSkip, uint32_t endField, uint32_t endCharacter,
                               bool endSkip, const ValueFormat* format) override;
  bool addEnclosedDelimitedField(const ValueId& id, uint32_t startField, uint32_t startCharacter,
                                 bool startSkip, uint32_t endField, uint32_t endCharacter,
                                 bool endSkip, const ValueFormat* format) override;
  // The record value's components in order; true.
  bool collectValueIds(std::vector<const ValueId*>& ids) const override;
  ValueDescriptor* getFieldValue(const ValueId& id) override;
  bool valuesOverlap(const ValueId& first, const ValueId& second) override;
  bool isRecordDataValue(const ValueId& id) const override { return layout_.isValueOfSet(id); }
  ProcessedRecordInformation* newProcessedRecordInformation() const override;
  RecordIterator* newRecordIterator() override;
  UpdatableFieldSet* newUpdatableFieldSet() override;
  // The offset, in the record value, of the component that begins at offset of the record.
  bool getFieldOffset(const unsigned char* record, uint32_t recordLength, uint32_t offset,
                      uint32_t size, uint32_t* fieldOffset) const override;
  const ValueId* findValueId(const ValueId& id) const override;

  void addValue(const ValueId& id, const ValueFormat* format) override;
  void addRecordValueComponent(const ValueId& id) override;
  uint32_t buildRecord(const NewFieldValue* values, ValueFormatConverter* const* converters,
                       uint32_t* statuses, RecordOutputArea& output) override;
  const SetOfValuesReadPlan& getReadPlan() const override { return layout_.readPlan(); }
  SetOfValuesRecordWriter getRecordWriter() const override {
    return SetOfValuesRecordWriter(layout_);
  }

  const SetOfValuesLayoutHelper& layout() const { return layout_; }

 private:
  std::vector<ValueId*> components_;  // owned, in the order of addRecordValueComponent
  SetOfValuesLayoutHelper layout_;
};

inline uint32_t SetOfValuesRecordWriter::build(const NewFieldValue* values,
                                               RecordOutputArea& output) const {
  return layout_->buildPlainRecord(values, output);
}

// The 16-bit length word of set-of-values records, most significant byte first.
inline uint32_t readLengthWord(const unsigned char* at) {
  return (static_cast<uint32_t>(at[0]) << 8) | at[1];
}
inline void writeLengthWord(unsigned char* at, uint32_t word) {
  at[0] = static_cast<unsigned char>(word >> 8);
  at[1] = static_cast<unsigned char>(word);
}
