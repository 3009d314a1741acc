// Values of delimited records; see DelimitedFieldValue.h.
#include "common/FieldHandling/DelimitedFieldValue.h"

#include <cstring>
#include <memory>

#include "common/FieldHandling/DelimitedFieldScanner.h"
#include "common/FieldHandling/UserRecordDescriptor.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatCreator.h"

namespace {

// Turns a delimited record and the separator offsets already found in it into byte ranges of that
// record. A location resolves a field index and a character offset to a pointer in locateIn; a
// value pairs a start location with an optional end location, and extractValue makes a slice of
// the two that points into the record instead of copying it. The offsets arrive with each call
// through the record information, while the scanner supplies what stays the same between records:
// separator length, blanks and enclosure rules. The value and its locations each hold a scanner
// pointer, so a change of scanner has to go through setScanner.
constexpr const char* kValueSource = "common/FieldHandling DelimitedFieldValue";
constexpr const char* kSingleSource = "common/FieldHandling SingleDelimitedFieldValue";

// The separator length a location adds after its separator: the string's, kind 1 only.
int32_t separatorLengthOf(const DelimitedFieldScanner* scanner) {
  // A run of blanks has no fixed length, so kind 0 adds nothing and a field after the first begins
  // at the separator offset itself, with its leading blanks.
  if (scanner == nullptr || !scanner->defined() || scanner->separatorKind() != 1) return 0;
  return static_cast<int32_t>(scanner->getSeparator().size());
}

// The separator table of the record being read.
const DelimitedUserProcessedRecordInformation& tableOf(
    const ProcessedRecordInformation* information) {
  // Only null is caught here; the cast below is unchecked, so the information must be that of a
  // delimited record.
  if (information == nullptr) reportInternalError(kValueSource, 400);
  return *static_cast<const DelimitedUserProcessedRecordInformation*>(information);
}

}  // namespace

// Passes blanks and tabs in any mix and stops at the first other character or at end.
const unsigned char* skipDelimitedBlanks(const DelimitedFieldScanner* scanner,
                                         const unsigned char* p, const unsigned char* end) {
  const int32_t size = scanner != nullptr ? scanner->width() : 1;
  // Without both characters from the scanner, one-byte data falls back to space and tab, while
  // wider data skips nothing.
  const bool known = scanner != nullptr && !scanner->blank().empty() && !scanner->tab().empty();
  if (size < 2) {
    const auto blank = static_cast<unsigned char>(known ? scanner->blank()[0] : ' ');
    const auto tab = static_cast<unsigned char>(known ? scanner->tab()[0] : '\t');
    while (p < end && (*p == blank || *p == tab)) ++p;
    return p;
  }
  const auto w = static_cast<size_t>(size);
  // A whole character must remain before it is compared: with width 2 and three bytes left, one
  // character is tested and the odd last byte is never read as part of another.
  while (known && end - p >= size &&
         (std::memcmp(p, scanner->blank().data(), w) == 0 ||
          std::memcmp(p, scanner->tab().data(), w) == 0)) {
    p += size;
  }
  return p;
}

void DelimitedFieldLocation::setScanner(const DelimitedFieldScanner* scanner) {
  scanner_ = scanner;
  // The length is taken once, so a separator defined in the scanner after this call is not noticed
  // until setScanner runs again.
  separatorLength_ = separatorLengthOf(scanner);
}

// Index 0 is the record's start, index i is separator i - 1, and a higher index than there are
// separators is the record's end. For "a,b,c" with offsets 1 and 3, a start at index 1 steps over
// the comma to 2 and an end at index 2 stays at 3, which gives "b".
uint32_t DelimitedFieldLocation::locateIn(const unsigned char* record, uint32_t recordLength,
                                          const uint32_t* offsets, int32_t count, bool isEnd,
                                          const unsigned char** position) const {
  const unsigned char* end = record + recordLength;
  const auto separators = static_cast<uint32_t>(count > 0 ? count : 0);
  const uint32_t found = fieldIndex_ < separators ? fieldIndex_ : separators;
  const unsigned char* p;
  if (fieldIndex_ == 0) {
    p = record;
  } else if (fieldIndex_ <= separators) {
    p = record + offsets[fieldIndex_ - 1];
  } else {
    p = end;
  }
  // An end without a character offset stays on the separator, which keeps the separator out of the
  // range.
  if (isEnd && characterOffset_ == 0) {
    *position = p;
    // The last field has no separator after it, so an end one index past the last separator is not
    // missing. With two separators, end index 3 answers 0 and end index 4 answers 1.
    const uint32_t missing = fieldIndex_ - found;
    return missing > 0 ? missing - 1 : 0;
  }
  // The first field has no separator in front, and a location already at the record's end has none
  // to step over.
  if (fieldIndex_ != 0 && p != end) {
    p += separatorLength_;
    if (p > end) p = end;
  }
  // Blanks go first, so the character offset counts from the first character that is not blank.
  if (skipBlanks_) p = skipDelimitedBlanks(scanner_, p, end);
  if (characterOffset_ != 0) {
    // The field ends at its next separator; an enclosure's separators do not count.
    const char* from = reinterpret_cast<const char*>(p);
    const char* stop = reinterpret_cast<const char*>(end);
    const char* fieldEnd = stop;
    if (scanner_ != nullptr) {
      // Only the start of the separator search moves to the closing offset; p stays, so the
      // character offset still counts from the field's first byte, opening character included.
      if (const EnclosedFieldScanner* enclosed = scanner_->enclosedScanner()) {
        EnclosureAnalysis analysis;
        enclosed->analyseField(from, stop, &analysis);
        if (analysis.enclosed != 0) from += analysis.closingOffset;
      }
      fieldEnd = scanner_->separatorScanner().findSeparator(from < stop ? from : stop, stop);
    }
    const auto* limit = reinterpret_cast<const unsigned char*>(fieldEnd);
    // The offset is compared with the bytes left, so the position never leaves the field. In
    // "abc", offset 2 points at "c" and offset 5 stops at the field's end.
    p = static_cast<uint32_t>(limit - p) < characterOffset_ ? limit : p + characterOffset_;
  }
  *position = p;
  // A record of three fields has two separators, so a start at index 4 answers 2: the fourth and
  // fifth fields are missing.
  return fieldIndex_ - found;
}

uint32_t StartDelimitedFieldLocation::locate(const unsigned char* record, uint32_t recordLength,
                                             const ProcessedRecordInformation* information,
                                             const unsigned char** position) const {
  const auto& table = tableOf(information);
  return locateIn(record, recordLength, table.separatorOffsets(), table.separatorCount(), false,
                  position);
}

uint32_t EndDelimitedFieldLocation::locate(const unsigned char* record, uint32_t recordLength,
                                           const ProcessedRecordInformation* information,
                                           const unsigned char** position) const {
  const auto& table = tableOf(information);
  return locateIn(record, recordLength, table.separatorOffsets(), table.separatorCount(), true,
                  position);
}

DelimitedFieldValue::DelimitedFieldValue(const ValueFormat* format,
                                         const DelimitedFieldScanner* scanner,
                                         uint32_t startField, uint32_t startPosition,
                                         bool startSkip, uint32_t endField, uint32_t endPosition,
                                         bool endSkip)
    : FieldValue(format),
      scanner_(scanner),
      start_(startField > 0 ? startField - 1 : 0, startPosition > 0 ? startPosition - 1 : 0,
             startSkip),
      hasEnd_(endField != 0),
      fieldSpan_(0) {
  // Whole fields 2 to 3 become start index 1 and end index 3; with end position 4 the end becomes
  // index 2 with offset 4. A start field or position of 0 counts as the first.
  if (hasEnd_) {
    // Without an end position the value ends at the separator after the end field.
    end_ = EndDelimitedFieldLocation(endPosition != 0 ? endField - 1 : endField, endPosition,
                                     endSkip);
  }
  // Must follow the assignment to end_, which replaces that location's scanner and separator
  // length as well.
  start_.setScanner(scanner);
  end_.setScanner(scanner);
  computeSpan();
}

// The start location keeps the scanner and separator length it arrives with; the scanner given
// here is stored in the value alone.
DelimitedFieldValue::DelimitedFieldValue(const ValueFormat* format,
                                         const DelimitedFieldScanner* scanner,
                                         const StartDelimitedFieldLocation& start)
    : FieldValue(format), scanner_(scanner), start_(start), hasEnd_(false), fieldSpan_(0) {}

DelimitedFieldValue::DelimitedFieldValue(const ValueFormat* format,
                                         const DelimitedFieldScanner* scanner,
                                         const StartDelimitedFieldLocation& start,
                                         const EndDelimitedFieldLocation& end)
    : FieldValue(format), scanner_(scanner), start_(start), end_(end), hasEnd_(true),
      fieldSpan_(0) {
  computeSpan();
}

// Whole fields 2 to 4 have indexes 1 and 4 and a span of 3. Without an end, or with an end index
// not above the start's, the span is 0, so the unsigned subtraction cannot wrap.
void DelimitedFieldValue::computeSpan() {
  fieldSpan_ = hasEnd_ && end_.getFieldIndex() > start_.getFieldIndex()
                   ? end_.getFieldIndex() - start_.getFieldIndex()
                   : 0;
}

// The signed 64-bit difference lets an end before the start count as a single field too. Whole
// field 2 gives 2 - 1 = 1 and is single; whole fields 2 to 3 give 2 and are not.
bool DelimitedFieldValue::isSingleField() const {
  return hasEnd_ && static_cast<int64_t>(end_.getFieldIndex()) -
                            static_cast<int64_t>(start_.getFieldIndex()) <= 1;
}

// The end's blank skip is not asked for, because locateIn applies it only when the end has a
// character offset.
bool DelimitedFieldValue::hasCharacterPositions() const {
  return start_.skipsBlanks() || start_.getCharacterOffset() != 0 ||
         (hasEnd_ && end_.getCharacterOffset() != 0);
}

void DelimitedFieldValue::getFieldPositions(uint32_t& startField, uint32_t& startPosition,
                                            bool& startSkip, uint32_t& endField,
                                            uint32_t& endPosition, bool& endSkip) const {
  startField = start_.getFieldIndex() + 1;
  // A start position of 1 is stored as offset 0 and comes back as 0, which means the same place.
  startPosition = start_.getCharacterOffset() != 0 ? start_.getCharacterOffset() + 1 : 0;
  startSkip = start_.skipsBlanks();
  if (!hasEnd_) {
    endField = 0;
    endPosition = 0;
    endSkip = false;
    return;
  }
  // Undoes the constructor's shift: end field 3 is stored as index 3 without a position and as
  // index 2 with one, and both give 3 here.
  endField = end_.getFieldIndex() + 1 - (end_.getCharacterOffset() == 0 ? 1 : 0);
  endPosition = end_.getCharacterOffset();
  endSkip = end_.skipsBlanks();
}

void DelimitedFieldValue::locateRange(const unsigned char* record, uint32_t recordLength,
                                      const ProcessedRecordInformation* information,
                                      const unsigned char** start, const unsigned char** end,
                                      uint32_t* missingBefore, uint32_t* missingAtEnd) const {
  // A value from the record's start to its end needs no separators: the descriptor of a
  // record whose only delimited value is the whole record hands out no separator table.
  const uint32_t* offsets = nullptr;
  int32_t count = 0;
  // The whole first field still needs the table, since its end index is 1.
  if (start_.getFieldIndex() != 0 || (hasEnd_ && end_.getFieldIndex() != 0)) {
    const auto& table = tableOf(information);
    offsets = table.separatorOffsets();
    count = table.separatorCount();
  }
  *missingBefore = start_.locateIn(record, recordLength, offsets, count, false, start);
  // Without an end both missing counts are made equal, so their difference in extractValue is 0.
  if (hasEnd_) {
    *missingAtEnd = end_.locateIn(record, recordLength, offsets, count, true, end);
  } else {
    *end = record + recordLength;
    *missingAtEnd = *missingBefore;
  }
}

const EnclosureAnalysis* DelimitedFieldValue::scannedEnclosure(
    const ProcessedRecordInformation* information) const {
  // Asks the scanner that belongs to the record's table, not scanner_, because the analyses are
  // results of that scan.
  const DelimitedFieldScanner& scan = tableOf(information).scanner();
  // With blank runs as separators a field begins after its run, not where the scan went on.
  if (scan.enclosedScanner() == nullptr || scan.searchMethod() != 3 ||
      scan.separatorKind() != 1) {
    return nullptr;
  }
  const uint32_t field = start_.getFieldIndex();
  // Analyses reach only as far as the scan's field capacity, so a later field has none even if the
  // record contains it.
  if (field >= static_cast<uint32_t>(scan.locatedFields())) return nullptr;
  return scan.enclosureAnalyses() + field;
}

// The pointers handed out belong to the scanner and last no longer than its definition. When
// configured is false the other members are left unset and must not be read.
void DelimitedFieldValue::describeSeparators(ValueExtractionInformation& extraction) const {
  SeparatorDescription* d = extraction.separatorDescription;
  if (d == nullptr) return;
  if (isSingleField() || scanner_ == nullptr) {
    d->configured = false;
    return;
  }
  d->configured = true;
  d->kind = scanner_->separatorKind();
  d->separator = scanner_->getSeparator().data();
  d->separatorLength = static_cast<uint32_t>(scanner_->getSeparator().size());
  d->blank = scanner_->blank().data();
  d->tab = scanner_->tab().data();
  d->blankSize = scanner_->width();
  const int32_t method = scanner_->searchMethod();
  d->singleByteSearch = scanner_->separatorScanner().getSingleByteSearch();
  // With enclosure analysis a separator byte inside an enclosure does not count, so a plain byte
  // search would split fields wrongly.
  if (method == 3) d->singleByteSearch = nullptr;
  d->scanner = scanner_;
  d->enclosed = scanner_->enclosedScanner();
}

int DelimitedFieldValue::extractValue(const unsigned char* record, uint32_t recordLength,
                                      const ProcessedRecordInformation* information, ValueSlice&,
                                      ValueSlice& value,
                                      ValueExtractionInformation& extraction) const {
  const unsigned char* s;
  const unsigned char* e;
  uint32_t m1;
  uint32_t m2;
  locateRange(record, recordLength, information, &s, &e, &m1, &m2);
  // A missing start field, or an end at or before the start, gives an empty value.
  const uint32_t length = m1 == 0 && e > s ? static_cast<uint32_t>(e - s) : 0;
  value = ValueSlice{const_cast<unsigned char*>(s), length};
  extraction.rawStart = s;
  extraction.rawLength = length;
  // Counts the value's own missing fields. Whole fields 2 to 5 of a three-field record give m1 = 0
  // and m2 = 2, yet the value is still found, because only a missing start makes it missing.
  extraction.missingFieldCount = static_cast<int32_t>(m2) - static_cast<int32_t>(m1);
  describeSeparators(extraction);
  return m1 != 0 ? kMissing : kFound;
}

bool DelimitedFieldValue::copyValueTo(unsigned char* target, uint32_t room,
                                      const ValueSlice& value, uint32_t& written) const {
  written = 0;
  bool blank = false;
  // With blank runs a later field carries its leading blanks in the value, but one from the
  // record's start may not, so the first byte decides whether a blank has to be added.
  if (scanner_ != nullptr && scanner_->defined() && scanner_->separatorKind() == 0 &&
      value.length != 0) {
    const auto first = value.data[0];
    const auto space = static_cast<unsigned char>(scanner_->blank().empty() ? ' '
                                                                            : scanner_->blank()[0]);
    const auto tab = static_cast<unsigned char>(scanner_->tab().empty() ? '\t'
                                                                        : scanner_->tab()[0]);
    blank = first != space && first != tab;
  }
  // The 64-bit sum keeps the added blank from wrapping a maximal length to 0. On failure the
  // target is untouched and written stays 0.
  const uint64_t needed = static_cast<uint64_t>(value.length) + (blank ? 1 : 0);
  if (needed > room) return false;
  if (blank) *target++ = 0x20;
  // A missing value may have null data, so a length of 0 skips the copy; memmove allows the target
  // to overlap the record.
  if (value.length != 0) std::memmove(target, value.data, value.length);
  written = static_cast<uint32_t>(needed);
  return true;
}

Value* DelimitedFieldValue::createRangeValue(const DelimitedFieldValue& other,
                                             uint32_t maximumLength) const {
  // Whole field 2 ends at index 2 and whole field 3 starts at index 2, so the two join; a
  // difference in offset or blank skip prevents it.
  if (!hasEnd_ || !other.hasEnd_ || !end_.equals(other.start_)) return nullptr;
  if (hasCharacterPositions() || other.hasCharacterPositions()) return nullptr;
  if (scanner_ != nullptr && scanner_->defined() && scanner_->separatorKind() == 0) {
    return nullptr;
  }
  // Added in 64 bits so that the limit is applied before the length is narrowed.
  uint64_t length = static_cast<uint64_t>(valueFormatByteLength(format_)) +
                    valueFormatByteLength(other.format_);
  if (length > maximumLength) length = maximumLength;
  std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
  creator->designateVariableChar(static_cast<uint32_t>(length), kEncodingDefaultAscii);
  std::unique_ptr<ValueFormat> format(creator->getValueFormat());
  return new DelimitedFieldValue(format.get(), scanner_, start_, other.end_);
}

// Value and locations must change together, or the locations would go on using the old separator
// length. The field span does not depend on the scanner.
void DelimitedFieldValue::setScanner(const DelimitedFieldScanner* scanner) {
  if (scanner == nullptr) reportInternalError(kValueSource, 283);
  scanner_ = scanner;
  start_.setScanner(scanner);
  end_.setScanner(scanner);
}

// The base gets the same field as start and end. Field number 0 reads the first field here but
// leaves the base without an end location.
SingleDelimitedFieldValue::SingleDelimitedFieldValue(const ValueFormat* format,
                                                     const DelimitedFieldScanner* scanner,
                                                     uint32_t fieldNumber)
    : DelimitedFieldValue(format, scanner, fieldNumber, 0, false, fieldNumber, 0, false),
      fieldIndex_(fieldNumber > 0 ? fieldNumber - 1 : 0),
      separatorSkip_(0) {
  if (scanner == nullptr) reportInternalError(kSingleSource, 50);
  separatorSkip_ = static_cast<uint32_t>(separatorLengthOf(scanner));
}

// The base rejects a null scanner first; then the copied separator length is renewed, since
// extractValue uses it instead of the locations.
void SingleDelimitedFieldValue::setScanner(const DelimitedFieldScanner* scanner) {
  DelimitedFieldValue::setScanner(scanner);
  separatorSkip_ = static_cast<uint32_t>(separatorLengthOf(scanner));
}

// Takes both bounds straight from the offsets, without locateIn. For "ab,c" with offset 2, field 2
// runs from 2 + 1 = 3 to the record's end, giving "c"; field 3 is missing and empty at the
// record's end. The table is required even for the first field.
int SingleDelimitedFieldValue::extractValue(const unsigned char* record, uint32_t recordLength,
                                            const ProcessedRecordInformation* information,
                                            ValueSlice&, ValueSlice& value,
                                            ValueExtractionInformation& extraction) const {
  const auto& table = tableOf(information);
  const uint32_t* offsets = table.separatorOffsets();
  const auto count = static_cast<uint32_t>(table.separatorCount());
  const uint32_t i = fieldIndex_;
  uint32_t from = 0;
  int answer = kFound;
  if (i > 0) {
    if (count >= i) {
      from = offsets[i - 1] + separatorSkip_;
      if (from > recordLength) from = recordLength;
    } else {
      from = recordLength;
      answer = kMissing;
    }
  }
  uint32_t to = count >= i + 1 ? offsets[i] : recordLength;
  // Keeps the unsigned length below from wrapping when the next offset lies before the field's
  // start.
  if (to < from) to = from;
  value = ValueSlice{const_cast<unsigned char*>(record) + from, to - from};
  extraction.rawStart = value.data;
  extraction.rawLength = value.length;
  if (extraction.separatorDescription != nullptr) extraction.separatorDescription->configured = false;
  return answer;
}

int MissingDelimitedFieldValue::extractValue(const unsigned char*, uint32_t,
                                             const ProcessedRecordInformation*, ValueSlice&,
                                             ValueSlice& value,
                                             ValueExtractionInformation& extraction) const {
  value = ValueSlice{nullptr, 0};
  extraction.rawStart = nullptr;
  extraction.rawLength = 0;
  // The same count the base class gives when the start field is absent: whole fields 2 to 4 have
  // span 3 and give 2, a single whole field gives 0.
  extraction.missingFieldCount = static_cast<int32_t>(fieldSpan_) - 1;
  return kMissing;
}
