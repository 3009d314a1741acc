// Values of delimited records: from a start point inside one field to an end point inside the
// same or a later field, or to the record's end, taken unchanged from the record. Field numbers
// and positions are given 1-based, as a user writes them; inside, field indexes are 0-based. The
// separator table of a record comes from its DelimitedUserProcessedRecordInformation.
#pragma once

#include <cstdint>

#include "common/FieldHandling/FieldValue.h"

class DelimitedFieldScanner;
class EnclosedFieldScanner;
class FieldSeparatorScanner;

// What a value over several delimited fields tells its user about the separators inside it.
struct SeparatorDescription {
  bool configured;        // set for a value over several fields
  int32_t kind;           // the scanner's separator kind (0 blank runs, 1 a string, 2 none)
  const char* separator;  // the separator bytes, not owned
  uint32_t separatorLength;
  const char* blank;      // the two blank characters, blankSize bytes each, not owned
  const char* tab;
  int32_t blankSize;
  const FieldSeparatorScanner* singleByteSearch;  // for one separator byte or blank runs
  const DelimitedFieldScanner* scanner;
  const EnclosedFieldScanner* enclosed;           // the scanner's, null without enclosing
};

// One end of a delimited value.
class DelimitedFieldLocation : public VariableFieldLocation {
 public:
  DelimitedFieldLocation() = default;
  DelimitedFieldLocation(uint32_t fieldIndex, uint32_t characterOffset, bool skipBlanks)
      : skipBlanks_(skipBlanks), fieldIndex_(fieldIndex), characterOffset_(characterOffset) {}

  // Points the location at a scanner and takes its separator length (kind 1 only).
  void setScanner(const DelimitedFieldScanner* scanner);
  bool equals(const DelimitedFieldLocation& other) const {
    return fieldIndex_ == other.fieldIndex_ && characterOffset_ == other.characterOffset_ &&
           skipBlanks_ == other.skipBlanks_;
  }

  bool skipsBlanks() const { return skipBlanks_; }
  uint32_t getFieldIndex() const { return fieldIndex_; }
  uint32_t getCharacterOffset() const { return characterOffset_; }
  void setFieldIndex(uint32_t index) { fieldIndex_ = index; }
  void clearCharacterPosition() {
    characterOffset_ = 0;
    skipBlanks_ = false;
  }

  // The place of the location in a record with the separator table (offsets, count); answers
  // the number of fields missing before it.
  uint32_t locateIn(const unsigned char* record, uint32_t recordLength, const uint32_t* offsets,
                    int32_t count, bool isEnd, const unsigned char** position) const;

 protected:
  bool skipBlanks_ = false;
  uint32_t fieldIndex_ = 0;
  uint32_t characterOffset_ = 0;  // start: position - 1; end: the position itself
  const DelimitedFieldScanner* scanner_ = nullptr;
  int32_t separatorLength_ = 0;
};

class StartDelimitedFieldLocation : public DelimitedFieldLocation {
 public:
  using DelimitedFieldLocation::DelimitedFieldLocation;
  Cloneable* clone() const override { return new StartDelimitedFieldLocation(*this); }
  uint32_t locate(const unsigned char* record, uint32_t recordLength,
                  const ProcessedRecordInformation* information,
                  const unsigned char** position) const override;
};

class EndDelimitedFieldLocation : public DelimitedFieldLocation {
 public:
  using DelimitedFieldLocation::DelimitedFieldLocation;
  Cloneable* clone() const override { return new EndDelimitedFieldLocation(*this); }
  uint32_t locate(const unsigned char* record, uint32_t recordLength,
                  const ProcessedRecordInformation* information,
                  const unsigned char** position) const override;
};

class DelimitedFieldValue : public FieldValue {
 public:
  // Field numbers and positions 1-based; end field 0: the value runs to the record's end; a
  // position of 0: none.
  DelimitedFieldValue(const ValueFormat* format, const DelimitedFieldScanner* scanner,
                      uint32_t startField, uint32_t startPosition, bool startSkip,
                      uint32_t endField, uint32_t endPosition, bool endSkip);
  DelimitedFieldValue(const ValueFormat* format, const DelimitedFieldScanner* scanner,
                      const StartDelimitedFieldLocation& start);
  DelimitedFieldValue(const ValueFormat* format, const DelimitedFieldScanner* scanner,
                      const StartDelimitedFieldLocation& start,
                      const EndDelimitedFieldLocation& end);

  Cloneable* clone() const override { return new DelimitedFieldValue(*this); }
  // The record's bytes from the start to the end; missing when the start field is not there.
  int extractValue(const unsigned char* record, uint32_t recordLength,
                   const ProcessedRecordInformation* information, ValueSlice& work,
                   ValueSlice& value, ValueExtractionInformation& extraction) const override;
  // With blank separators a value that does not begin with a blank gets one in front.
  bool copyValueTo(unsigned char* target, uint32_t room, const ValueSlice& value,
                   uint32_t& written) const override;

  const DelimitedFieldScanner* getScanner() const { return scanner_; }
  // The constructor's positions back, 1-based.
  void getFieldPositions(uint32_t& startField, uint32_t& startPosition, bool& startSkip,
                         uint32_t& endField, uint32_t& endPosition, bool& endSkip) const;
  uint32_t getStartCharacterOffset() const { return start_.getCharacterOffset(); }
  uint32_t getEndCharacterOffset() const { return hasEnd_ ? end_.getCharacterOffset() : 0; }
  uint32_t getStartFieldIndex() const { return start_.getFieldIndex(); }
  // -1 without an end.
  int64_t getEndFieldIndex() const { return hasEnd_ ? end_.getFieldIndex() : -1; }
  bool hasEndLocation() const { return hasEnd_; }
  uint32_t getFieldSpan() const { return fieldSpan_; }
  bool hasCharacterPositions() const;
  // Start and end of one field, or of two adjacent ones: a single-field value.
  bool isSingleField() const;
  // A value from this value's start to other's end when other begins where this one ends and
  // neither has character positions (never with blank separators); null otherwise. The caller
  // owns the result.
  virtual Value* createRangeValue(const DelimitedFieldValue& other, uint32_t maximumLength) const;
  // Points the value and its locations at another scanner; a null scanner is an internal error.
  virtual void setScanner(const DelimitedFieldScanner* scanner);

 protected:
  // The value's range in a record: its slice, the missing fields before the start (m1) and at
  // the end (m2).
  void locateRange(const unsigned char* record, uint32_t recordLength,
                   const ProcessedRecordInformation* information, const unsigned char** start,
                   const unsigned char** end, uint32_t* missingBefore,
                   uint32_t* missingAtEnd) const;
  // Fills the separator description for a value over several fields, clears it otherwise.
  void describeSeparators(ValueExtractionInformation& extraction) const;
  // The enclosure analysis the scan of the record gave the value's start field, when the scan
  // analysed it (enclosing characters, fields separated by a string, a field it reached); null
  // otherwise. Only for a value whose range takes the separator table (a start or end field
  // other than the first).
  const EnclosureAnalysis* scannedEnclosure(const ProcessedRecordInformation* information) const;
  void computeSpan();

  const DelimitedFieldScanner* scanner_;
  StartDelimitedFieldLocation start_;
  EndDelimitedFieldLocation end_;
  bool hasEnd_;
  uint32_t fieldSpan_;
};

// One whole delimited field: the fast sibling of DelimitedFieldValue.
class SingleDelimitedFieldValue : public DelimitedFieldValue {
 public:
  // A null scanner is an internal error.
  SingleDelimitedFieldValue(const ValueFormat* format, const DelimitedFieldScanner* scanner,
                            uint32_t fieldNumber);
  Cloneable* clone() const override { return new SingleDelimitedFieldValue(*this); }
  int extractValue(const unsigned char* record, uint32_t recordLength,
                   const ProcessedRecordInformation* information, ValueSlice& work,
                   ValueSlice& value, ValueExtractionInformation& extraction) const override;
  void setScanner(const DelimitedFieldScanner* scanner) override;

 private:
  uint32_t fieldIndex_;
  uint32_t separatorSkip_;
};

// A delimited field that the record kind does not have: always missing.
class MissingDelimitedFieldValue : public DelimitedFieldValue {
 public:
  using DelimitedFieldValue::DelimitedFieldValue;
  Cloneable* clone() const override { return new MissingDelimitedFieldValue(*this); }
  bool isPlainField() const override { return false; }
  int extractValue(const unsigned char* record, uint32_t recordLength,
                   const ProcessedRecordInformation* information, ValueSlice& work,
                   ValueSlice& value, ValueExtractionInformation& extraction) const override;
};

// Passes the blank characters of a scanner (or blank and tab) at p; a blank size below 2
// compares single bytes.
const unsigned char* skipDelimitedBlanks(const DelimitedFieldScanner* scanner,
                                         const unsigned char* p, const unsigned char* end);
