// The joined record of a join: the left record, the right record or both behind a 6-byte header
// (the right side's offset R, then the side indicator 1 left only, 2 right only, 3 both; see
// JoinSideValue.h). The join descriptor answers for the joined record by asking the descriptor of
// the side that holds a value and shifting the answer to the side's place, and builds joined
// records from side records. The sides are not owned and must outlive the join descriptor.
//
// FixedSidesPairedJoinRecordDescriptorImp serves sides of fixed length: its values report fixed
// positions (right values at 6 + the left length), so keys can be compared where they lie. That
// holds for paired and left-only records; a right-only record (R = 6) would put the right side
// elsewhere, so the fixed-sides form is only for joins that write no right-only records, and
// building one through it is an internal error.
#pragma once

#include <cstdint>
#include <vector>

#include "common/FieldHandling/JoinSideValue.h"
#include "common/FieldHandling/RecordDescriptorImp.h"
#include "common/FieldHandling/UpdatableFieldSet.h"

class JoinRecordDescriptor : public virtual RecordDescriptor {
 public:
  using RecordDescriptor::addBitField;
  using RecordDescriptor::addEnclosedDelimitedField;
  using RecordDescriptor::addPositionalField;
  using RecordDescriptor::addSingleDelimitedField;

  // Attaches the descriptor of side 1 (left) or 2 (right), each once.
  virtual void attachSide(RecordDescriptor* descriptor, int32_t side) = 0;
  // The descriptor of side 1 or 2; any other side is an internal error.
  virtual RecordDescriptor* getSide(int32_t side) const = 0;
  // Writes a paired record (indicator 3) at output's position, as far as it fits; true when all
  // of it was written. The position advances by the bytes written.
  virtual bool buildPairedRecord(const unsigned char* left, uint32_t leftLength,
                                 const unsigned char* right, uint32_t rightLength,
                                 RecordOutputArea& output) const = 0;
  // Writes a record of one side (1: indicator 1, R = 6 + length; else indicator 2, R = 6), as far
  // as it fits; true when all of it was written.
  virtual bool buildSingleSideRecord(const unsigned char* bytes, uint32_t length, int32_t side,
                                     RecordOutputArea& output) const = 0;
  // Fields of a joined record name their side (1 or 2): the side's descriptor defines them.
  virtual bool addPositionalField(const ValueId& id, uint32_t offset, const ValueFormat* format,
                                  int32_t side) = 0;
  virtual bool addBitField(const ValueId& id, uint32_t byteOffset, int32_t bitOffset,
                           uint32_t bitCount, int32_t side) = 0;
  virtual bool addSingleDelimitedField(const ValueId& id, uint32_t startField,
                                       uint32_t startCharacter, bool startSkip, uint32_t endField,
                                       uint32_t endCharacter, bool endSkip,
                                       const ValueFormat* format, int32_t side) = 0;
  virtual bool addEnclosedDelimitedField(const ValueId& id, uint32_t startField,
                                         uint32_t startCharacter, bool startSkip,
                                         uint32_t endField, uint32_t endCharacter, bool endSkip,
                                         const ValueFormat* format, int32_t side) = 0;
};

class JoinRecordDescriptorImp : public RecordDescriptorImp, public virtual JoinRecordDescriptor {
 public:
  JoinRecordDescriptorImp();
  JoinRecordDescriptorImp(const JoinRecordDescriptorImp&) = delete;
  ~JoinRecordDescriptorImp() override;

  // Join descriptors are not copied: an internal error.
  Cloneable* clone() const override;
  // The header, the sides' control bytes and both maxima: a side's control bytes count twice
  // (an over-estimate, kept as callers size their buffers by it).
  uint32_t getMaximumLength() const override;
  uint32_t getMinimumLength() const override;
  // A joined record does not tell its length: an internal error.
  bool getRecordLength(const unsigned char* record, uint32_t* length) const override;
  int32_t getControlLength() const override;
  // No single header in front of both sides' fields: length 0, false.
  bool getHeaderLength(uint32_t* length) const override;
  // Without a side these are internal errors.
  bool addPositionalField(const ValueId& id, uint32_t offset, const ValueFormat* format) override;
  bool addBitField(const ValueId& id, uint32_t byteOffset, int32_t bitOffset,
                   uint32_t bitCount) override;
  bool addSingleDelimitedField(const ValueId& id, uint32_t startField, uint32_t startCharacter,
                               bool startSkip, uint32_t endField, uint32_t endCharacter,
                               bool endSkip, const ValueFormat* format) override;
  bool addEnclosedDelimitedField(const ValueId& id, uint32_t startField, uint32_t startCharacter,
                                 bool startSkip, uint32_t endField, uint32_t endCharacter,
                                 bool endSkip, const ValueFormat* format) override;
  bool addPositionalField(const ValueId& id, uint32_t offset, const ValueFormat* format,
                          int32_t side) override;
  bool addBitField(const ValueId& id, uint32_t byteOffset, int32_t bitOffset, uint32_t bitCount,
                   int32_t side) override;
  bool addSingleDelimitedField(const ValueId& id, uint32_t startField, uint32_t startCharacter,
                               bool startSkip, uint32_t endField, uint32_t endCharacter,
                               bool endSkip, const ValueFormat* format, int32_t side) override;
  bool addEnclosedDelimitedField(const ValueId& id, uint32_t startField, uint32_t startCharacter,
                                 bool startSkip, uint32_t endField, uint32_t endCharacter,
                                 bool endSkip, const ValueFormat* format, int32_t side) override;
  // The record value id gives a new composite of the left and the right record values; any
  // other id the left side's value, else the right side's, wrapped for its side; null when
  // neither side knows it.
  ValueDescriptor* getFieldValue(const ValueId& id) override;
  // Two values of one side: that side's spanning value, wrapped; null otherwise.
  ValueDescriptor* createSpanningValue(const ValueDescriptor* first,
                                       const ValueDescriptor* second, int32_t firstOption,
                                       int32_t secondOption, const bool* flag) override;
  bool valuesOverlap(const ValueId& first, const ValueId& second) override;
  bool isRecordDataValue(const ValueId& id) const override;
  ProcessedRecordInformation* newProcessedRecordInformation() const override;
  // Joined records are not updated in place: null.
  UpdatableFieldSet* newUpdatableFieldSet() override { return nullptr; }
  // The place, in the joined record's record value (the left record value, then the right one),
  // of size bytes at offset of a stored joined record.
  bool getFieldOffset(const unsigned char* record, uint32_t recordLength, uint32_t offset,
                      uint32_t size, uint32_t* fieldOffset) const override;

  void attachSide(RecordDescriptor* descriptor, int32_t side) override;
  RecordDescriptor* getSide(int32_t side) const override;
  bool buildPairedRecord(const unsigned char* left, uint32_t leftLength,
                         const unsigned char* right, uint32_t rightLength,
                         RecordOutputArea& output) const override;
  bool buildSingleSideRecord(const unsigned char* bytes, uint32_t length, int32_t side,
                             RecordOutputArea& output) const override;

  // The join side value of a value of one side, kept by the descriptor; null for null.
  virtual Value* wrapSideValue(int32_t side, const ValueDescriptor* value);
  // The value at byte 4: the side indicator, a signed 2-byte binary integer.
  const PositionalFieldValue* getSideIndicator() const { return sideIndicator_; }

 protected:
  RecordDescriptor* left_ = nullptr;   // not owned
  RecordDescriptor* right_ = nullptr;  // not owned

 private:
  PositionalFieldValue* sideIndicator_;  // owned
};

class FixedSidesPairedJoinRecordDescriptorImp : public JoinRecordDescriptorImp {
 public:
  uint32_t getMaximumLength() const override;
  uint32_t getMinimumLength() const override { return getMaximumLength(); }
  // Each side must be of fixed length (an internal error otherwise); its length is kept.
  void attachSide(RecordDescriptor* descriptor, int32_t side) override;
  // Right-only records have no fixed right side: building one here is an internal error.
  bool buildSingleSideRecord(const unsigned char* bytes, uint32_t length, int32_t side,
                             RecordOutputArea& output) const override;
  Value* wrapSideValue(int32_t side, const ValueDescriptor* value) override;

 private:
  int32_t leftLength_ = 0;
  int32_t rightLength_ = 0;
};

// The side indicator value of a join descriptor (any other descriptor is an internal error).
const Value* getSideIndicatorValue(const RecordDescriptor* descriptor);
// The byte length of the side indicator (2).
int32_t getSideIndicatorLength(const RecordDescriptor* descriptor);
