// The walk over the fields of a delimited range; see DelimitedFieldIterator.h.
#include "common/FieldHandling/DelimitedFieldIterator.h"

#include "common/FieldHandling/DelimitedFieldScanner.h"

// Walks a delimited range one field at a time. After reset sets the range, each nextField searches
// from the end of the field before it, and getCurrentField reports the stored result without
// searching again. count_ also serves as the end mark: it is kExhausted until reset and again once
// the last field is found.
DelimitedFieldIterator::DelimitedFieldIterator(const SeparatorDescription& description)
    : description_(description) {}

void DelimitedFieldIterator::reset(const unsigned char* range, uint32_t length) {
  rangeStart_ = range;
  end_ = range + length;
  count_ = 0;
  fieldStart_ = nullptr;
  fieldLength_ = 0;
  analysis_ = EnclosureAnalysis{};
}

bool DelimitedFieldIterator::nextField() {
  if (count_ == kExhausted) return false;
  ++count_;
  const unsigned char* p = rangeStart_;
  if (count_ > 1) {
    // Blank runs: the next search passes the blanks itself.
    p = fieldStart_ + fieldLength_ + (description_.kind == 1 ? description_.separatorLength : 0);
    if (p > end_) p = end_;
  }
  const auto* from = reinterpret_cast<const char*>(p);
  const auto* stop = reinterpret_cast<const char*>(end_);
  analysis_ = EnclosureAnalysis{};
  if (description_.enclosed != nullptr) {
    description_.enclosed->analyseField(from, stop, &analysis_);
    // The search starts at the closing character, so separators inside the enclosure do not end
    // the field.
    if (analysis_.enclosed != 0) from += analysis_.closingOffset;
    if (from > stop) from = stop;
  }
  const char* at = stop;
  if (description_.scanner != nullptr) {
    at = description_.scanner->separatorScanner().findSeparator(from, stop);
  } else if (description_.singleByteSearch != nullptr) {
    at = description_.singleByteSearch->findSeparator(from, stop);
  }
  // The field begins at p and not at the moved search start, so its enclosing characters stay part
  // of it.
  fieldStart_ = p;
  fieldLength_ = static_cast<uint32_t>(reinterpret_cast<const unsigned char*>(at) - p);
  // The field that reaches the end is still answered with true; only the next call gives false. An
  // empty range thus yields one empty field, and "a," split at commas yields "a" and an empty
  // field.
  if (at >= stop) count_ = kExhausted;
  return true;
}

void DelimitedFieldIterator::getCurrentField(ValueSlice& field,
                                             ValueExtractionInformation& information) {
  field = ValueSlice{const_cast<unsigned char*>(fieldStart_), fieldLength_};
  information.rawStart = fieldStart_;
  information.rawLength = fieldLength_;
  information.missingFieldCount = 0;
  if (information.separatorDescription != nullptr) {
    information.separatorDescription->configured = false;
  }
  if (information.enclosureAnalysis != nullptr) *information.enclosureAnalysis = analysis_;
}
