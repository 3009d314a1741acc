// The user record descriptor: records of a flat file or of the calling program's buffers, with
// fields at fixed byte positions, bit fields, and fields of delimited records (separated by a
// separator string or by blank runs, optionally enclosed). It owns the file's
// DelimitedFieldScanner; each DelimitedUserProcessedRecordInformation owns a copy, so the
// descriptor's scanner is never written while records are processed.
#pragma once

#include <cstdint>

#include "common/FieldHandling/DelimitedFieldScanner.h"
#include "common/FieldHandling/RecordDescriptorImp.h"

class UserRecordDescriptor : public virtual RecordDescriptor {
 public:
  // Records are not split: each record is one field.
  virtual void createDefaultScanner() = 0;
  // Fields separated by runs of blank or tab (blanks: blank then tab, one code unit each).
  virtual void createBlankSeparatedScanner(const char* blanks, EncodingEnum encoding) = 0;
  // Fields separated by a separator string.
  virtual void createSeparatorScanner(const char* separator, uint32_t length,
                                      EncodingEnum encoding, const char* blanks) = 0;
  // One enclosing pair, one code unit each.
  virtual void addEnclosingCharacters(const char* opening, const char* closing) = 0;
  virtual void setMaximumLength(uint32_t length) = 0;
  virtual void setMinimumLength(uint32_t length) = 0;
};

class UserProcessedRecordInformation : public ProcessedRecordInformation {};

// For descriptors without delimited fields: nothing to prepare.
class PositionalUserProcessedRecordInformation : public UserProcessedRecordInformation {
 public:
  void processRecord(const unsigned char*, uint32_t) override {}
};

// The separator offsets of the current record, found by an own copy of the descriptor's scanner
// that stops after highestField + 1 separators.
class DelimitedUserProcessedRecordInformation : public UserProcessedRecordInformation {
 public:
  DelimitedUserProcessedRecordInformation(const DelimitedFieldScanner& scanner,
                                          uint32_t highestField);
  void processRecord(const unsigned char* record, uint32_t length) override {
    const auto* start = reinterpret_cast<const char*>(record);
    scanner_.scan(start, start + length);
  }
  const uint32_t* separatorOffsets() const { return scanner_.separatorOffsets(); }
  int32_t separatorCount() const { return scanner_.separatorCount(); }
  const DelimitedFieldScanner& scanner() const { return scanner_; }

 private:
  DelimitedFieldScanner scanner_;
};

class UserRecordDescriptorImp : public virtual RecordDescriptorImp,
                                public virtual UserRecordDescriptor {
 public:
  UserRecordDescriptorImp() = default;
  // A deep copy whose delimited values use the copy's own scanner; a descriptor without scanner
  // cannot be copied (internal error).
  UserRecordDescriptorImp(const UserRecordDescriptorImp& other);
  ~UserRecordDescriptorImp() override;

  Cloneable* clone() const override { return new UserRecordDescriptorImp(*this); }
  uint32_t getMaximumLength() const override { return maximumLength_; }
  uint32_t getMinimumLength() const override { return minimumLength_; }
  // A user record does not carry its length: false, length 0.
  bool getRecordLength(const unsigned char* record, uint32_t* length) const override;
  int32_t getControlLength() const override { return 0; }
  bool getHeaderLength(uint32_t* length) const override;
  bool addPositionalField(const ValueId& id, uint32_t offset, const ValueFormat* format) override;
  bool addBitField(const ValueId& id, uint32_t byteOffset, int32_t bitOffset,
                   uint32_t bitCount) override;
  bool addSingleDelimitedField(const ValueId& id, uint32_t startField, uint32_t startCharacter,
                               bool startSkip, uint32_t endField, uint32_t endCharacter,
                               bool endSkip, const ValueFormat* format) override;
  bool addEnclosedDelimitedField(const ValueId& id, uint32_t startField, uint32_t startCharacter,
                                 bool startSkip, uint32_t endField, uint32_t endCharacter,
                                 bool endSkip, const ValueFormat* format) override;
  void addFieldsFromRecord(const unsigned char* record, uint32_t length, bool trailingSeparator,
                           NumberedValueIdGenerator& generator,
                           std::vector<ValueId*>& ids) override;
  // As the base; the record value id without a value gets the whole-record value.
  ValueDescriptor* getFieldValue(const ValueId& id) override;
  ValueDescriptor* createSpanningValue(const ValueDescriptor* first,
                                       const ValueDescriptor* second, int32_t firstOption,
                                       int32_t secondOption, const bool* flag) override;
  bool isRecordDataValue(const ValueId&) const override { return true; }
  ProcessedRecordInformation* newProcessedRecordInformation() const override;
  UpdatableFieldSet* newUpdatableFieldSet() override;
  // offset itself; a range beyond the record is an internal error.
  bool getFieldOffset(const unsigned char* record, uint32_t recordLength, uint32_t offset,
                      uint32_t size, uint32_t* fieldOffset) const override;

  void createDefaultScanner() override;
  void createBlankSeparatedScanner(const char* blanks, EncodingEnum encoding) override;
  void createSeparatorScanner(const char* separator, uint32_t length, EncodingEnum encoding,
                              const char* blanks) override;
  void addEnclosingCharacters(const char* opening, const char* closing) override;
  void setMaximumLength(uint32_t length) override { maximumLength_ = length; }
  void setMinimumLength(uint32_t length) override { minimumLength_ = length; }

  const DelimitedFieldScanner* getScanner() const { return scanner_; }
  uint32_t getHighestFieldNumber() const { return highestField_; }

 private:
  void raiseHighestField(uint32_t startField, uint32_t endField);

  DelimitedFieldScanner* scanner_ = nullptr;  // owned; null until a scanner is made
  uint32_t highestField_ = 0;  // largest start or end field of a delimited value
  uint32_t maximumLength_ = 65535;
  uint32_t minimumLength_ = 0;
};
