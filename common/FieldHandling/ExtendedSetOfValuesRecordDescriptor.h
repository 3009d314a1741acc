// The extended set-of-values record: a whole record of another kind (the base record) carried
// with values the system computes for it. Its own values are laid out as in a set-of-values record
// and the base record sits between the fixed and the variable values; the length word is there
// even without variable values:
//
//   [length word][offset table: 2 per variable value][fixed values][base record][variable values]
//
// The base record begins at B = 2 + 2 x n + the fixed length and ends where offset-table entry 0
// points (or at the record's end without variable values). Every value of the base descriptor
// stays reachable: the extended descriptor hands the base's values out as SubRecordFields at B.
// The base descriptor is not owned and must outlive the extended one.
#pragma once

#include <cstdint>
#include <vector>

#include "common/FieldHandling/SetOfValuesRecordDescriptor.h"
#include "common/FieldHandling/SetOfValuesRecordUpdateFieldSet.h"

class ExtendedSetOfValuesRecordDescriptor : public virtual RecordDescriptor {
 public:
  // One more own value (as in a set-of-values record).
  virtual void addValue(const ValueId& id, const ValueFormat* format) = 0;
  // Writes one record from the base record's bytes and the own values (indexed by the order of
  // addValue); answers the flag bits as a set-of-values build.
  virtual uint32_t buildRecord(const unsigned char* base, uint32_t baseLength,
                               const NewFieldValue* values,
                               ValueFormatConverter* const* converters, uint32_t* statuses,
                               RecordOutputArea& output) = 0;
  // Where the base record begins.
  virtual uint32_t getBaseRecordOffset() const = 0;
  // The id under which the whole embedded base record is one value.
  virtual void setBaseRecordValueId(const ValueId& id) = 0;
};

class ExtendedSetOfValuesLayoutHelper : public SetOfValuesLayoutHelper {
 public:
  explicit ExtendedSetOfValuesLayoutHelper(RecordDescriptor* base) : base_(base) {}
  ExtendedSetOfValuesLayoutHelper(const ExtendedSetOfValuesLayoutHelper& other);
  ~ExtendedSetOfValuesLayoutHelper() override;

  Cloneable* clone() const override { return new ExtendedSetOfValuesLayoutHelper(*this); }
  // Equal ids overlap; a value the layout holds (own or made) shares bytes with none other; the
  // base descriptor answers for the rest.
  bool mayOverlap(const ValueId& first, const ValueId& second) const override;
  // 2 + 2 x n + the base's control length.
  int32_t getPrefixLength() const override;
  // Own values first, then the whole base record (its id), then the base's values, each base
  // value wrapped as a SubRecordField at B and kept.
  ValueDescriptor* getFieldValue(const ValueId& id) override;
  bool hasValue(const ValueId& id) const override;
  uint32_t getMaximumLength() const override;
  // 65535 when B + the base's minimum passes 65534.
  uint32_t getMinimumLength() const override;

  // B: where the base record begins.
  uint32_t baseRecordOffset() const { return fixedPartOffset() + getFixedLength(); }
  void setBaseRecordValueId(const ValueId& id);
  RecordDescriptor* base() const { return base_; }
  // Keeps value (a base value wrapped for the record) under a clone of id.
  void keepValue(const ValueId& id, ValueDescriptor* value) { insertValue(id, value); }

 protected:
  bool alwaysHasLengthWord() const override { return true; }

 private:
  RecordDescriptor* base_;            // not owned
  ValueId* baseRecordValueId_ = nullptr;  // owned
};

class ExtendedSetOfValuesRecordDescriptorImp : public virtual ExtendedSetOfValuesRecordDescriptor,
                                               public SetOfValuesRecordDescriptorImpCommon,
                                               public RecordDescriptorImp {
 public:
  explicit ExtendedSetOfValuesRecordDescriptorImp(RecordDescriptor* base);
  ExtendedSetOfValuesRecordDescriptorImp(const ExtendedSetOfValuesRecordDescriptorImp&) = delete;

  // Extended descriptors are not copied: an internal error.
  Cloneable* clone() const override;
  uint32_t getMaximumLength() const override { return layout_.getMaximumLength(); }
  uint32_t getMinimumLength() const override { return layout_.getMinimumLength(); }
  // 2 + the length word; true.
  bool getRecordLength(const unsigned char* record, uint32_t* length) const override;
  int32_t getControlLength() const override { return layout_.getPrefixLength(); }
  // The base's header length + B; true.
  bool getHeaderLength(uint32_t* length) const override;
  // An id the layout finds answers true at once; otherwise the base defines the field (a refusal
  // is an internal error) and its value is kept wrapped at B.
  bool addPositionalField(const ValueId& id, uint32_t offset, const ValueFormat* format) override;
  bool addBitField(const ValueId& id, uint32_t byteOffset, int32_t bitOffset,
                   uint32_t bitCount) override;
  bool addSingleDelimitedField(const ValueId& id, uint32_t startField, uint32_t startCharacter,
                               bool startSkip, uint32_t endField, uint32_t endCharacter,
                               bool endSkip, const ValueFormat* format) override;
  bool addEnclosedDelimitedField(const ValueId& id, uint32_t startField, uint32_t startCharacter,
                                 bool startSkip, uint32_t endField, uint32_t endCharacter,
                                 bool endSkip, const ValueFormat* format) override;
  // The base descriptor's record value id.
  const ValueId* getRecordValueId() const override { return base_->getRecordValueId(); }
  ValueDescriptor* getFieldValue(const ValueId& id) override;
  // Over two base values: the base's spanning value, wrapped at B.
  ValueDescriptor* createSpanningValue(const ValueDescriptor* first,
                                       const ValueDescriptor* second, int32_t firstOption,
                                       int32_t secondOption, const bool* flag) override;
  bool valuesOverlap(const ValueId& first, const ValueId& second) override;
  // False for own values, the base's answer for the others.
  bool isRecordDataValue(const ValueId& id) const override;
  ProcessedRecordInformation* newProcessedRecordInformation() const override;
  RecordIterator* newRecordIterator() override;
  UpdatableFieldSet* newUpdatableFieldSet() override;
  // For a place inside the base record, the base's answer; false elsewhere.
  bool getFieldOffset(const unsigned char* record, uint32_t recordLength, uint32_t offset,
                      uint32_t size, uint32_t* fieldOffset) const override;
  // Own ids resolve to themselves, then the base's ids and aliases, then the own aliases.
  const ValueId* findValueId(const ValueId& id) const override;

  void addValue(const ValueId& id, const ValueFormat* format) override;
  uint32_t buildRecord(const unsigned char* base, uint32_t baseLength, const NewFieldValue* values,
                       ValueFormatConverter* const* converters, uint32_t* statuses,
                       RecordOutputArea& output) override;
  uint32_t getBaseRecordOffset() const override { return layout_.baseRecordOffset(); }
  void setBaseRecordValueId(const ValueId& id) override { layout_.setBaseRecordValueId(id); }

  const ExtendedSetOfValuesLayoutHelper& layout() const { return layout_; }

 private:
  // The base's value for id wrapped at B and kept in the layout.
  bool wrapBaseField(const ValueId& id, bool defined, int line);

  RecordDescriptor* base_;  // not owned
  ExtendedSetOfValuesLayoutHelper layout_;
};

class ExtendedSetOfValuesRecordUpdateFieldSet : public SetOfValuesRecordUpdateFieldSet {
 public:
  ExtendedSetOfValuesRecordUpdateFieldSet(const ExtendedSetOfValuesLayoutHelper* layout);
  ExtendedSetOfValuesRecordUpdateFieldSet(const ExtendedSetOfValuesRecordUpdateFieldSet& other);
  ~ExtendedSetOfValuesRecordUpdateFieldSet() override;

  Cloneable* clone() const override { return new ExtendedSetOfValuesRecordUpdateFieldSet(*this); }
  // A variable own value is updated here, any other id by the base's field set; every call takes
  // the next position of the caller's arrays.
  void addField(const ValueId& id) override;
  // information must be the extended descriptor's, after processRecord of the old record. Own
  // values are rewritten as in a set-of-values record, base fields by the base's field set (its
  // record not fitting 65535 bytes is the length-limit flag); the base record keeps its bytes
  // otherwise. Offsets moved beyond 65534 become 0 (absent) with the length-limit flag.
  uint32_t updateRecord(const unsigned char* record, uint32_t recordLength,
                        const ProcessedRecordInformation* information,
                        const NewFieldValue* values, ValueFormatConverter* const* converters,
                        uint32_t* statuses, RecordOutputArea& output) override;

 private:
  static constexpr uint32_t kBaseWorkLength = 65535;

  const ExtendedSetOfValuesLayoutHelper* extended_;  // not owned
  bool baseFields_ = false;
  UpdatableFieldSet* baseSet_;                       // owned; null for a base without one
  std::vector<uint32_t> ownPositions_;
  std::vector<NewFieldValue> ownValues_;
  std::vector<ValueFormatConverter*> ownConverters_;
  std::vector<uint32_t> ownStatuses_;
  std::vector<uint32_t> basePositions_;
  std::vector<NewFieldValue> baseValues_;
  std::vector<ValueFormatConverter*> baseConverters_;
  std::vector<uint32_t> baseStatuses_;
  std::vector<unsigned char> baseWork_;
};
