// A record carried inside another record: SubRecordProcessedRecordInformation finds the embedded
// record (its start and length) in each outer record and lets the embedded descriptor's own
// analysis process it; SubRecordField wraps one value of the embedded descriptor so that it is
// read from the embedded record. The extended set-of-values record uses both for its base record.
#pragma once

#include <cstdint>

#include "common/FieldHandling/FieldValue.h"
#include "common/FieldHandling/RecordDescriptor.h"

class SubRecordProcessedRecordInformation : public ProcessedRecordInformation {
 public:
  // inner (now this object's, may be null) analyses the embedded record, which begins at offset
  // of the outer record and ends where the 16-bit word at lengthWordPosition says (machine byte
  // order, counted from the outer record's start), or at the outer record's end for -1.
  SubRecordProcessedRecordInformation(ProcessedRecordInformation* inner, int32_t offset,
                                      int32_t lengthWordPosition);
  SubRecordProcessedRecordInformation(const SubRecordProcessedRecordInformation&) = delete;
  SubRecordProcessedRecordInformation& operator=(const SubRecordProcessedRecordInformation&) =
      delete;
  ~SubRecordProcessedRecordInformation() override { delete inner_; }

  // Finds the embedded record (length 0 when the outer record is too short for the offset or for
  // the length word) and lets the inner analysis process it.
  void processRecord(const unsigned char* record, uint32_t length) override;

  const ProcessedRecordInformation* getInnerInformation() const { return inner_; }
  ProcessedRecordInformation* getInnerInformation() { return inner_; }
  int32_t getOffset() const { return offset_; }
  // The embedded record's length in the record processed last.
  uint32_t getEmbeddedLength() const { return embeddedLength_; }

 private:
  ProcessedRecordInformation* inner_;  // owned
  int32_t offset_;
  int32_t lengthWordPosition_;
  uint32_t embeddedLength_ = 0;
};

class SubRecordField : public FieldValue {
 public:
  // Keeps a clone of inner, a value of the embedded record's descriptor, and its format.
  SubRecordField(const ValueDescriptor& inner, int32_t offset);
  SubRecordField(const SubRecordField& other);
  ~SubRecordField() override;

  Cloneable* clone() const override { return new SubRecordField(*this); }
  bool isPlainField() const override { return inner_->isPlainField(); }
  // The inner value's fixed position moved by the embedded record's offset.
  bool getFixedPosition(uint32_t& byteOffset, int32_t& bitOffset) const override;
  bool isConstant() const override { return false; }
  // The inner value read from the embedded record; information must be the outer record's
  // SubRecordProcessedRecordInformation (recordLength is not used: the analysis tells the
  // embedded record's length).
  int extractValue(const unsigned char* record, uint32_t recordLength,
                   const ProcessedRecordInformation* information, ValueSlice& work,
                   ValueSlice& value, ValueExtractionInformation& extraction) const override;
  void bindToRecordDescriptor(RecordDescriptor*) override {}

  const ValueDescriptor* getInnerValue() const { return inner_; }
  int32_t getOffset() const { return offset_; }

 private:
  ValueDescriptor* inner_;  // owned
  int32_t offset_;
};
