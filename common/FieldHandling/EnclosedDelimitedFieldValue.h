// Delimited values of records with enclosing characters. Character positions then mean positions
// in a field's content, after its enclosing characters are removed and its doubled closing
// characters made single. A reduced value yields the bare content; an enclosed value yields the
// same, but encloses again a value that is one whole enclosed field. Both build their content in
// the caller's work buffer, cut into fixed shares, and allocate nothing.
#pragma once

#include <cstdint>

#include "common/FieldHandling/DelimitedFieldValue.h"

class ReducedDelimitedFieldValue : public DelimitedFieldValue {
 public:
  ReducedDelimitedFieldValue(const ValueFormat* format, const DelimitedFieldScanner* scanner,
                             uint32_t startField, uint32_t startPosition, bool startSkip,
                             uint32_t endField, uint32_t endPosition, bool endSkip);

  Cloneable* clone() const override { return new ReducedDelimitedFieldValue(*this); }
  bool isPlainField() const override { return false; }
  int extractValue(const unsigned char* record, uint32_t recordLength,
                   const ProcessedRecordInformation* information, ValueSlice& work,
                   ValueSlice& value, ValueExtractionInformation& extraction) const override;
  // The same with the enclosure analysis of the raw field left in analysis.
  int extractReduced(const unsigned char* record, uint32_t recordLength,
                     const ProcessedRecordInformation* information, ValueSlice& work,
                     ValueSlice& value, ValueExtractionInformation& extraction,
                     EnclosureAnalysis& analysis) const;

 private:
  bool contentStartSkip_ = false;
  uint32_t contentStartOffset_ = 0;
  bool contentEndSkip_ = false;
  uint32_t contentEndOffset_ = 0;
};

class EnclosedDelimitedFieldValue : public DelimitedFieldValue {
 public:
  EnclosedDelimitedFieldValue(const ValueFormat* format, const DelimitedFieldScanner* scanner,
                              uint32_t startField, uint32_t startPosition, bool startSkip,
                              uint32_t endField, uint32_t endPosition, bool endSkip);
  EnclosedDelimitedFieldValue(const EnclosedDelimitedFieldValue& other);
  ~EnclosedDelimitedFieldValue() override;

  Cloneable* clone() const override { return new EnclosedDelimitedFieldValue(*this); }
  bool isPlainField() const override { return false; }
  int extractValue(const unsigned char* record, uint32_t recordLength,
                   const ProcessedRecordInformation* information, ValueSlice& work,
                   ValueSlice& value, ValueExtractionInformation& extraction) const override;
  // The enclosed value from this value's start to other's end; null when they cannot be spanned.
  Value* createRangeValue(const DelimitedFieldValue& other,
                          uint32_t maximumLength) const override;
  void setScanner(const DelimitedFieldScanner* scanner) override;
  // The reduced value through which a value within one field reads its content; null for a
  // value over several fields.
  const ReducedDelimitedFieldValue* singleFieldContent() const {
    return isSingleField() ? reduced_ : nullptr;
  }

 private:
  ReducedDelimitedFieldValue* reduced_;  // owned
};
