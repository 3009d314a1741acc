// Reduced and enclosed delimited values; see EnclosedDelimitedFieldValue.h.
#include "common/FieldHandling/EnclosedDelimitedFieldValue.h"

#include <memory>

#include "common/FieldHandling/DelimitedFieldScanner.h"

// Extracts values from delimited records whose fields may be enclosed. For a value within one
// field, the reduced form sets the character positions aside, fetches the whole raw field,
// analyses its enclosure, decodes the content and then applies the positions to that content. The
// enclosed form runs its own reduced value first and encodes the result again when the field was
// enclosed. Values over several fields go through the base class extraction unchanged. When
// decoded or encoded content does not fit its share of the work buffer, work.length is raised and
// kWorkTooSmall answered, so the caller can retry with more room.
ReducedDelimitedFieldValue::ReducedDelimitedFieldValue(
    const ValueFormat* format, const DelimitedFieldScanner* scanner, uint32_t startField,
    uint32_t startPosition, bool startSkip, uint32_t endField, uint32_t endPosition, bool endSkip)
    : DelimitedFieldValue(format, scanner, startField, startPosition, startSkip, endField,
                          endPosition, endSkip) {
  if (!isSingleField()) return;
  // The positions apply to the content: the outer range becomes the whole field.
  contentStartSkip_ = start_.skipsBlanks();
  contentStartOffset_ = start_.getCharacterOffset();
  contentEndSkip_ = end_.skipsBlanks();
  contentEndOffset_ = end_.getCharacterOffset();
  start_.clearCharacterPosition();
  end_.clearCharacterPosition();
  // With its offset cleared, an end in the start's own field would leave an empty range: start 2
  // and end 2 become start 2 and end 3.
  if (end_.getFieldIndex() <= start_.getFieldIndex()) {
    end_.setFieldIndex(start_.getFieldIndex() + 1);
  }
  // Comes last because the span has to follow from the positions just changed.
  computeSpan();
}

int ReducedDelimitedFieldValue::extractValue(const unsigned char* record, uint32_t recordLength,
                                             const ProcessedRecordInformation* information,
                                             ValueSlice& work, ValueSlice& value,
                                             ValueExtractionInformation& extraction) const {
  EnclosureAnalysis analysis{};
  return extractReduced(record, recordLength, information, work, value, extraction, analysis);
}

int ReducedDelimitedFieldValue::extractReduced(const unsigned char* record, uint32_t recordLength,
                                               const ProcessedRecordInformation* information,
                                               ValueSlice& work, ValueSlice& value,
                                               ValueExtractionInformation& extraction,
                                               EnclosureAnalysis& analysis) const {
  // The raw field and the decoded content get separate halves, so decoding never writes over the
  // bytes it is reading.
  const uint32_t half = work.length / 2;
  ValueSlice outerWork{work.data, half};
  ValueSlice contentWork{work.data + half, half};
  ValueExtractionInformation local{};
  // The base extraction gets a local information block, so the caller's own enclosure analysis
  // stays untouched here; the other results are copied across below.
  local.enclosureAnalysis = &analysis;
  local.separatorDescription = extraction.separatorDescription;
  ValueSlice outer{};
  analysis = EnclosureAnalysis{};
  const int answer =
      DelimitedFieldValue::extractValue(record, recordLength, information, outerWork, outer,
                                        local);
  const bool single = isSingleField();
  if (answer == kFound && single && scanner_ != nullptr) {
    if (const EnclosedFieldScanner* enclosed = scanner_->enclosedScanner()) {
      // The scan of the record analysed the field already, as it is analysed here: over the
      // field's bytes, which end where its enclosure lets the next separator be.
      if (const EnclosureAnalysis* scanned = scannedEnclosure(information)) {
        analysis = *scanned;
      } else {
        const auto* from = reinterpret_cast<const char*>(outer.data);
        enclosed->analyseField(from, from + outer.length, &analysis);
      }
    }
  }
  // Copied before the answer is checked, so a caller also gets them when the value was not found.
  extraction.rawStart = local.rawStart;
  extraction.rawLength = local.rawLength;
  extraction.missingFieldCount = local.missingFieldCount;
  if (answer != kFound) {
    value = outer;
    return answer;
  }
  if (!single) {
    value = outer;
    return kFound;
  }
  ValueSlice content{};
  // On failure contentWork.length holds the content's length. Adding it twice makes the next half
  // large enough: with 100 bytes of work and 80 of content, work.length becomes 260 and each half
  // 130.
  if (decodeEnclosedField(outer.data, outer.length, local, contentWork, content) == 1) {
    value = ValueSlice{work.data, 0};
    work.length += 2 * contentWork.length;
    return kWorkTooSmall;
  }
  const unsigned char* c0 = content.data;
  const unsigned char* c1 = content.data + content.length;
  const unsigned char* s = c0;
  if (contentStartSkip_) s = skipDelimitedBlanks(scanner_, s, c1);
  // The offset is compared with the bytes left before it is added, so s cannot pass the content's
  // end.
  s = static_cast<uint32_t>(c1 - s) < contentStartOffset_ ? c1 : s + contentStartOffset_;
  const unsigned char* e = c1;
  // An end offset of 0 means up to the end of the content. Otherwise the end is counted from the
  // content's start, not from s: offsets 1 and 3 on "abcd" give "bc".
  if (contentEndOffset_ != 0) {
    e = c0;
    if (contentEndSkip_) e = skipDelimitedBlanks(scanner_, e, c1);
    e = static_cast<uint32_t>(c1 - e) < contentEndOffset_ ? c1 : e + contentEndOffset_;
  }
  // A start at or after the end gives an empty value. The slice points into the raw field when
  // decoding had nothing to make single, else into the second half of work.
  value = ValueSlice{const_cast<unsigned char*>(s), s < e ? static_cast<uint32_t>(e - s) : 0};
  return kFound;
}

EnclosedDelimitedFieldValue::EnclosedDelimitedFieldValue(
    const ValueFormat* format, const DelimitedFieldScanner* scanner, uint32_t startField,
    uint32_t startPosition, bool startSkip, uint32_t endField, uint32_t endPosition, bool endSkip)
    : DelimitedFieldValue(format, scanner, startField, startPosition, startSkip, endField,
                          endPosition, endSkip),
      reduced_(new ReducedDelimitedFieldValue(format, scanner, startField, startPosition,
                                              startSkip, endField, endPosition, endSkip)) {}

// The copy needs its own reduced value because the destructor deletes it. Cloneable is a virtual
// base, so this constructor has to pass other to it directly.
EnclosedDelimitedFieldValue::EnclosedDelimitedFieldValue(const EnclosedDelimitedFieldValue& other)
    : Cloneable(other),
      DelimitedFieldValue(other),
      reduced_(new ReducedDelimitedFieldValue(*other.reduced_)) {}

EnclosedDelimitedFieldValue::~EnclosedDelimitedFieldValue() { delete reduced_; }

// Single fields are read through reduced_, so both objects must hold the same scanner.
void EnclosedDelimitedFieldValue::setScanner(const DelimitedFieldScanner* scanner) {
  DelimitedFieldValue::setScanner(scanner);
  reduced_->setScanner(scanner);
}

int EnclosedDelimitedFieldValue::extractValue(const unsigned char* record, uint32_t recordLength,
                                              const ProcessedRecordInformation* information,
                                              ValueSlice& work, ValueSlice& value,
                                              ValueExtractionInformation& extraction) const {
  if (!isSingleField()) {
    return DelimitedFieldValue::extractValue(record, recordLength, information, work, value,
                                             extraction);
  }
  // Encoding may double every byte, so it gets two thirds. The shares must not overlap, since the
  // content being encoded can lie in the first one.
  const uint32_t third = work.length / 3;
  ValueSlice reducedWork{work.data, third};
  ValueSlice encodeWork{work.data + third, work.length - third};
  EnclosureAnalysis analysis{};
  const int answer = reduced_->extractReduced(record, recordLength, information, reducedWork,
                                              value, extraction, analysis);
  // With 90 bytes of work and 40 of content to decode, the reduced share of 30 asks for 110 and
  // work.length becomes 420; the next content half is then 70.
  if (answer == kWorkTooSmall) {
    // Room for the reduced value's share at its new size, in every share.
    work.length = work.length + 3 * reducedWork.length;
    return kWorkTooSmall;
  }
  if (answer != kFound) return answer;
  if (extraction.enclosureAnalysis != nullptr) *extraction.enclosureAnalysis = analysis;
  // The value stays bare here, so the caller's analysis must no longer call it enclosed, or a
  // later decode would cut bytes from it.
  if (fieldSpan_ != 1 || analysis.enclosed == 0) {
    if (extraction.enclosureAnalysis != nullptr) extraction.enclosureAnalysis->enclosed = 0;
    return kFound;
  }
  ValueSlice encoded{};
  const ValueSlice content = value;
  // The characters come from the local analysis because encoding rewrites the caller's one to
  // describe the new text.
  if (encodeEnclosedField(content.data, content.length, analysis.opening, analysis.closing,
                          analysis.width, encodeWork, encoded, extraction) == 1) {
    // The re-enclosing share must grow to what it asked for: the whole buffer grows so that its
    // last two thirds hold it.
    const uint64_t needed = encodeWork.length;
    // With 30 bytes of work and 12 of one-byte content, encoding needs 26 and raises its share
    // from 20 to 46; the buffer then grows to 138, whose last two thirds are 92.
    uint64_t grown = static_cast<uint64_t>(work.length) + needed;
    if (grown < 3 * needed) grown = 3 * needed;
    work.length = static_cast<uint32_t>(grown);
    value = ValueSlice{work.data, 0};
    return kWorkTooSmall;
  }
  value = encoded;
  return kFound;
}

// The base class works out the spanning range; its result serves just as a source of positions,
// format and scanner and is destroyed on return. The caller owns the new value.
Value* EnclosedDelimitedFieldValue::createRangeValue(const DelimitedFieldValue& other,
                                                     uint32_t maximumLength) const {
  std::unique_ptr<Value> spanning(DelimitedFieldValue::createRangeValue(other, maximumLength));
  auto* delimited = dynamic_cast<DelimitedFieldValue*>(spanning.get());
  // Also covers a null result from the base class, since dynamic_cast of null gives null.
  if (delimited == nullptr) return nullptr;
  uint32_t startField, startPosition, endField, endPosition;
  bool startSkip, endSkip;
  delimited->getFieldPositions(startField, startPosition, startSkip, endField, endPosition,
                               endSkip);
  return new EnclosedDelimitedFieldValue(delimited->getValueFormat(), delimited->getScanner(),
                                         startField, startPosition, startSkip, endField,
                                         endPosition, endSkip);
}
