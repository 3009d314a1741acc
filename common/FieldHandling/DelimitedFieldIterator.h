// A walk over the fields of a delimited range (a value over several fields), with the separator
// description its extraction gave: each nextField moves to the following field, past enclosures.
#pragma once

#include <cstdint>

#include "common/FieldHandling/DelimitedFieldValue.h"
#include "common/FieldHandling/EnclosedFieldScanner.h"

class DelimitedFieldIterator {
 public:
  // Keeps a copy of the description; the iterator is exhausted until reset is called.
  explicit DelimitedFieldIterator(const SeparatorDescription& description);
  virtual ~DelimitedFieldIterator() = default;

  // The range to walk; the next nextField answers its first field.
  void reset(const unsigned char* range, uint32_t length);
  // False when the range has no further field.
  bool nextField();
  // The current field, and in information its place and enclosure analysis.
  void getCurrentField(ValueSlice& field, ValueExtractionInformation& information);

 private:
  static constexpr int32_t kExhausted = 2147483647;

  SeparatorDescription description_;
  const unsigned char* end_ = nullptr;
  const unsigned char* rangeStart_ = nullptr;
  int32_t count_ = kExhausted;
  const unsigned char* fieldStart_ = nullptr;
  uint32_t fieldLength_ = 0;
  EnclosureAnalysis analysis_{};
};
