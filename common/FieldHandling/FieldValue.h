// The value family of record descriptors: Value (a value that owns its format), FieldValue (read
// unchanged from the record), the field locations, the values at fixed places of a record
// (positional, bit, and their missing forms), the values of offset-table records, and the
// factories through which record descriptors make values. Extraction never allocates here: the
// out slice points into the record.
#pragma once

#include <cstdint>

#include "common/FieldHandling/ValueDescriptor.h"

class DelimitedFieldScanner;
class RecordDescriptor;

class Value : public ValueDescriptor {
 public:
  // Keeps a clone of the format (none for null).
  explicit Value(const ValueFormat* format);
  Value(const Value& other);
  Value& operator=(const Value&) = delete;
  ~Value() override;

  const ValueFormat* getValueFormat() const override { return format_; }
  bool isPlainField() const override { return false; }
  bool getFixedPosition(uint32_t& byteOffset, int32_t& bitOffset) const override;
  bool isConstant() const override { return false; }
  // Lets a value look up what it needs in its descriptor; nothing for most values.
  virtual void bindToRecordDescriptor(RecordDescriptor* descriptor);
  // Writes the value's bytes to target when they fit in room: written then tells how many.
  // False, with 0 written, when they do not fit.
  virtual bool copyValueTo(unsigned char* target, uint32_t room, const ValueSlice& value,
                           uint32_t& written) const;

 protected:
  ValueFormat* format_;  // owned; null for a value without format
};

// A value read from the record itself: its bytes are an unchanged slice of the record.
class FieldValue : public Value {
 public:
  using Value::Value;
  bool isPlainField() const override { return true; }
};

class FieldLocation : public virtual Cloneable {
 public:
  virtual bool isFixed() const = 0;
  // Where the location lies in the record; the answer is the location's own number (the byte
  // offset of a fixed location, the missing fields of a delimited one).
  virtual uint32_t locate(const unsigned char* record, uint32_t recordLength,
                          const ProcessedRecordInformation* information,
                          const unsigned char** position) const = 0;
};

class FixedFieldLocation : public FieldLocation {
 public:
  explicit FixedFieldLocation(uint32_t offset = 0) : offset_(offset) {}
  Cloneable* clone() const override { return new FixedFieldLocation(*this); }
  bool isFixed() const override { return true; }
  // record + min(offset, recordLength); answers the offset.
  uint32_t locate(const unsigned char* record, uint32_t recordLength,
                  const ProcessedRecordInformation* information,
                  const unsigned char** position) const override;
  uint32_t getOffset() const { return offset_; }

 private:
  uint32_t offset_;
};

// The base of the locations found per record (delimited fields).
class VariableFieldLocation : public FieldLocation {
 public:
  bool isFixed() const override { return false; }
};

class PositionalFieldValue : public FieldValue {
 public:
  explicit PositionalFieldValue(const FixedFieldLocation& start);
  PositionalFieldValue(const ValueFormat* format, const FixedFieldLocation& start);
  PositionalFieldValue(const ValueFormat* format, const FixedFieldLocation& start,
                       const FixedFieldLocation& end);

  Cloneable* clone() const override { return new PositionalFieldValue(*this); }
  bool getFixedPosition(uint32_t& byteOffset, int32_t& bitOffset) const override;
  // From the start offset to the end offset (or the record's end), cut by the record's end;
  // missing when the record ends at or before the start.
  int extractValue(const unsigned char* record, uint32_t recordLength,
                   const ProcessedRecordInformation* information, ValueSlice& work,
                   ValueSlice& value, ValueExtractionInformation& extraction) const override;
  virtual int32_t getBitOffset() const { return 0; }

  // One value over this one and other when other begins where this one ends (both with an end,
  // both formats of fixed length); null otherwise. The caller owns the result.
  PositionalFieldValue* createRangeValue(const PositionalFieldValue& other) const;

  uint32_t getStartOffset() const { return start_.getOffset(); }
  bool hasEnd() const { return hasEnd_; }
  uint32_t getEndOffset() const { return end_.getOffset(); }

 private:
  // No record length reaches it: the value has no end, or none after its start.
  static constexpr uint32_t kNoWholeRecord = UINT32_MAX;

  FixedFieldLocation start_;
  FixedFieldLocation end_;
  bool hasEnd_;
  // Records of at least wholeFrom_ bytes hold the whole value, wholeLength_ bytes from the start
  // (found when the value is made: an end after the start; else kNoWholeRecord).
  uint32_t wholeFrom_ = kNoWholeRecord;
  uint32_t wholeLength_ = 0;
};

class BitFieldValue : public PositionalFieldValue {
 public:
  // A bit count of 0 is an internal error.
  BitFieldValue(const FixedFieldLocation& start, int32_t bitOffset, uint32_t bitCount);

  Cloneable* clone() const override { return new BitFieldValue(*this); }
  bool getFixedPosition(uint32_t& byteOffset, int32_t& bitOffset) const override;
  // As a positional value; the information's bit position is bit offset + 1 and a found
  // value's length counts bits (fewer when the record cuts the field).
  int extractValue(const unsigned char* record, uint32_t recordLength,
                   const ProcessedRecordInformation* information, ValueSlice& work,
                   ValueSlice& value, ValueExtractionInformation& extraction) const override;
  int32_t getBitOffset() const override { return bitOffset_; }
  uint32_t getBitCount() const { return bitCount_; }

 private:
  int32_t bitOffset_;
  uint32_t bitCount_;
};

// A variable value of a set-of-values record, found through the record's table of 2-byte offset
// words.
class FDWFieldValue : public FieldValue {
 public:
  // nextWordPosition -1: the last variable value, which runs to the record's end.
  FDWFieldValue(const ValueFormat* format, int32_t offsetWordPosition, int32_t nextWordPosition);

  Cloneable* clone() const override { return new FDWFieldValue(*this); }
  int extractValue(const unsigned char* record, uint32_t recordLength,
                   const ProcessedRecordInformation* information, ValueSlice& work,
                   ValueSlice& value, ValueExtractionInformation& extraction) const override;

 private:
  // No record length reaches it: a position no table has.
  static constexpr uint32_t kNoWholeTable = UINT32_MAX;

  // extractValue for any record: cut short, an absent value, entries a build never writes.
  [[gnu::noinline]] int readGenerally(const unsigned char* record, uint32_t recordLength,
                                      ValueSlice& value,
                                      ValueExtractionInformation& extraction) const;

  int32_t offsetWordPosition_;
  int32_t nextWordPosition_;
  // Records of at least tableEnd_ bytes hold both entries (found when the value is made).
  uint32_t tableEnd_;
};

// A positional field that a record kind does not have: always missing.
class MissingPositionalFieldValue : public PositionalFieldValue {
 public:
  MissingPositionalFieldValue(const ValueFormat* format, uint32_t byteOffset);
  Cloneable* clone() const override { return new MissingPositionalFieldValue(*this); }
  bool isPlainField() const override { return false; }
  int extractValue(const unsigned char* record, uint32_t recordLength,
                   const ProcessedRecordInformation* information, ValueSlice& work,
                   ValueSlice& value, ValueExtractionInformation& extraction) const override;
};

// A bit field that a record kind does not have: always missing, bit position 1.
class MissingBitFieldValue : public BitFieldValue {
 public:
  MissingBitFieldValue(uint32_t byteOffset, int32_t bitOffset, uint32_t bitCount);
  Cloneable* clone() const override { return new MissingBitFieldValue(*this); }
  bool isPlainField() const override { return false; }
  int extractValue(const unsigned char* record, uint32_t recordLength,
                   const ProcessedRecordInformation* information, ValueSlice& work,
                   ValueSlice& value, ValueExtractionInformation& extraction) const override;
};

// Factories; the caller owns the result. A positional value of a fixed-length format gets an end
// at offset + the format's byte length.
Value* newPositionalFieldValue(const ValueFormat* format, uint32_t byteOffset);
Value* newMissingPositionalFieldValue(const ValueFormat* format, uint32_t byteOffset);
Value* newBitFieldValue(uint32_t byteOffset, int32_t bitOffset, uint32_t bitCount);
Value* newMissingBitFieldValue(uint32_t byteOffset, int32_t bitOffset, uint32_t bitCount);
// A delimited value (field numbers and positions 1-based, 0 for none): a reduced value when the
// scanner knows enclosing characters, else a single-field value for exactly one whole field,
// else a general delimited value.
Value* newSingleDelimitedFieldValue(const ValueFormat* format, const DelimitedFieldScanner* scanner,
                                    uint32_t startField, uint32_t startCharacter, bool startSkip,
                                    uint32_t endField, uint32_t endCharacter, bool endSkip);
Value* newMissingDelimitedFieldValue(const ValueFormat* format,
                                     const DelimitedFieldScanner* scanner, uint32_t startField,
                                     uint32_t startCharacter, bool startSkip, uint32_t endField,
                                     uint32_t endCharacter, bool endSkip);
Value* newEnclosedDelimitedFieldValue(const ValueFormat* format,
                                      const DelimitedFieldScanner* scanner, uint32_t startField,
                                      uint32_t startCharacter, bool startSkip, uint32_t endField,
                                      uint32_t endCharacter, bool endSkip);
Value* newFDWFieldValue(const ValueFormat* format, int32_t offsetWordPosition,
                        int32_t nextWordPosition);
Value* newCompositeFieldValue(const ValueFormat* format);

// A new copy of a value, owned by the caller.
Value* cloneValue(const Value& value);
// The format's length in bytes (a length in bits rounded up), 0 without format.
uint32_t valueFormatByteLength(const ValueFormat* format);
