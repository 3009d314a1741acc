// Values at fixed places of a record, offset-table values and the value factories; see
// FieldValue.h.
#include "common/FieldHandling/FieldValue.h"

#include <cstring>
#include <memory>

#include "common/FieldHandling/CompositeFieldValue.h"
#include "common/FieldHandling/DelimitedFieldScanner.h"
#include "common/FieldHandling/DelimitedFieldValue.h"
#include "common/FieldHandling/EnclosedDelimitedFieldValue.h"
#include "common/FieldHandling/FieldValuePlaces.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatCreator.h"

namespace {

constexpr const char* kPositionalSource = "common/FieldHandling PositionalFieldValue";
constexpr const char* kBitSource = "common/FieldHandling BitFieldValue";

// A null format stays null; otherwise the caller owns the clone and must delete it.
ValueFormat* cloneFormat(const ValueFormat* format) {
  return format == nullptr ? nullptr : static_cast<ValueFormat*>(format->clone());
}

// The bit format of a bit field; a bit count of 0 is an internal error.
ValueFormat* bitFormat(uint32_t bitCount) {
  if (bitCount == 0) reportInternalError(kBitSource, 49);
  // Only the creator is released on return; the format it made passes to the caller, who must
  // delete it.
  std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
  creator->designateBit(bitCount);
  return creator->getValueFormat();
}

// A Value made from a format it hands over (the constructors clone what they get).
struct OwnedFormat {
  explicit OwnedFormat(ValueFormat* f) : format(f) {}
  ~OwnedFormat() { delete format; }
  // Two holders of one pointer would delete the same format twice, so copying is ruled out.
  OwnedFormat(const OwnedFormat&) = delete;
  OwnedFormat& operator=(const OwnedFormat&) = delete;
  ValueFormat* format;
};

}  // namespace

// A value without a format counts as 0 bytes, so callers need no null check of their own.
uint32_t valueFormatByteLength(const ValueFormat* format) {
  return format == nullptr ? 0 : format->getByteLength();
}

// The caller owns the result; the checked cast answers null should the clone not be a Value.
Value* cloneValue(const Value& value) { return dynamic_cast<Value*>(value.clone()); }

Value::Value(const ValueFormat* format) : format_(cloneFormat(format)) {}

// The copy gets its own clone of the format, because each Value deletes its format when it is
// destroyed.
Value::Value(const Value& other) : Cloneable(other), ValueDescriptor(other),
                                   format_(cloneFormat(other.format_)) {}

Value::~Value() { delete format_; }

// The answer for values whose place depends on the record's contents: false, with both outputs
// left as they were. Values at fixed places override it.
bool Value::getFixedPosition(uint32_t&, int32_t&) const { return false; }

void Value::bindToRecordDescriptor(RecordDescriptor*) {}

// Copies all or nothing: a value of 5 bytes with room for 4 answers false, with written at 0 and
// the target untouched.
bool Value::copyValueTo(unsigned char* target, uint32_t room, const ValueSlice& value,
                        uint32_t& written) const {
  written = 0;
  if (value.length > room) return false;
  // The value may lie in the same buffer as the target, which memmove allows; an empty value is
  // not touched, so its data pointer does not matter.
  if (value.length != 0) std::memmove(target, value.data, value.length);
  written = value.length;
  return true;
}

// The position is held to the record's end while the plain offset is answered. With offset 10 in a
// record of 6 bytes the position is record + 6 and the answer is 10, so a caller can still tell
// that the place lies beyond the record.
uint32_t FixedFieldLocation::locate(const unsigned char* record, uint32_t recordLength,
                                    const ProcessedRecordInformation*,
                                    const unsigned char** position) const {
  *position = record + (offset_ < recordLength ? offset_ : recordLength);
  return offset_;
}

PositionalFieldValue::PositionalFieldValue(const FixedFieldLocation& start)
    : FieldValue(nullptr), start_(start), hasEnd_(false) {}

PositionalFieldValue::PositionalFieldValue(const ValueFormat* format,
                                           const FixedFieldLocation& start)
    : FieldValue(format), start_(start), hasEnd_(false) {}

// Prepares the quick path of extractValue. With start 4 and end 10, wholeFrom_ is 10 and
// wholeLength_ is 6, so one comparison with the record length decides whether the value is there
// in full. An end at or before the start gets kNoWholeRecord and length 0 instead.
PositionalFieldValue::PositionalFieldValue(const ValueFormat* format,
                                           const FixedFieldLocation& start,
                                           const FixedFieldLocation& end)
    : FieldValue(format),
      start_(start),
      end_(end),
      hasEnd_(true),
      wholeFrom_(end.getOffset() > start.getOffset() ? end.getOffset() : kNoWholeRecord),
      wholeLength_(end.getOffset() > start.getOffset() ? end.getOffset() - start.getOffset()
                                                       : 0) {}

bool PositionalFieldValue::getFixedPosition(uint32_t& byteOffset, int32_t& bitOffset) const {
  byteOffset = start_.getOffset();
  bitOffset = getBitOffset();
  return true;
}

int PositionalFieldValue::extractValue(const unsigned char* record, uint32_t recordLength,
                                       const ProcessedRecordInformation*, ValueSlice&,
                                       ValueSlice& value,
                                       ValueExtractionInformation& extraction) const {
  // The usual case first: a record that holds the whole value, which is its bytes as they lie.
  if (recordLength >= wholeFrom_) {
    // The slice points into the record itself and nothing is copied, so it is valid only as long
    // as the record's bytes are; the const_cast merely fits the slice type.
    value = ValueSlice{const_cast<unsigned char*>(record) + start_.getOffset(), wholeLength_};
    extraction.rawStart = value.data;
    extraction.rawLength = wholeLength_;
    return kFound;
  }
  // Reached when the record ends before the value does or when no usable end is known. The end
  // offset counts only if hasEnd_ is true, and the answer is passed on unchanged.
  const int answer = readFixedPlaceValue(record, recordLength, start_.getOffset(), hasEnd_,
                                         end_.getOffset(), value);
  extraction.rawStart = value.data;
  extraction.rawLength = value.length;
  return answer;
}

// Joins two values into one when this one ends exactly where the other starts: 4 to 10 and 10 to
// 13 become a 9-byte character value from 4 to 13. The order matters, since the reversed pair, a
// gap or a missing end answers null. The caller owns the new value.
PositionalFieldValue* PositionalFieldValue::createRangeValue(
    const PositionalFieldValue& other) const {
  if (!hasEnd_ || !other.hasEnd_ || end_.getOffset() != other.start_.getOffset()) return nullptr;
  // Checked only after the places are known to touch: unrelated values simply answer null, but
  // touching ones whose lengths are not fixed are an internal error, as the sum below needs both
  // lengths.
  if (format_ == nullptr || !format_->isFixedLength()) reportInternalError(kPositionalSource, 65);
  if (other.format_ == nullptr || !other.format_->isFixedLength()) {
    reportInternalError(kPositionalSource, 66);
  }
  std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
  creator->designateFixedChar(format_->getByteLength() + other.format_->getByteLength(),
                              kEncodingDefaultAscii);
  // The holder deletes this format on return, which is fine because the new value has cloned it by
  // then.
  OwnedFormat format(creator->getValueFormat());
  return new PositionalFieldValue(format.format, start_, other.end_);
}

// The temporary holder lives until the base constructor has finished, long enough for the format
// to be cloned, and then deletes the original. No end is given to the base; the bit count settles
// the length in extractValue.
BitFieldValue::BitFieldValue(const FixedFieldLocation& start, int32_t bitOffset,
                             uint32_t bitCount)
    : PositionalFieldValue(OwnedFormat(bitFormat(bitCount)).format, start),
      bitOffset_(bitOffset),
      bitCount_(bitCount) {}

bool BitFieldValue::getFixedPosition(uint32_t& byteOffset, int32_t& bitOffset) const {
  byteOffset = getStartOffset();
  bitOffset = bitOffset_;
  return true;
}

// The base class finds the bytes first and the bit details are applied on top of its answer.
int BitFieldValue::extractValue(const unsigned char* record, uint32_t recordLength,
                                const ProcessedRecordInformation* information, ValueSlice& work,
                                ValueSlice& value, ValueExtractionInformation& extraction) const {
  const int answer =
      PositionalFieldValue::extractValue(record, recordLength, information, work, value,
                                         extraction);
  // Bit positions are counted from 1 here, so a bit offset of 0 is reported as 1; this is set
  // whatever the answer was.
  extraction.bitPosition = bitOffset_ + 1;
  // Only a value that was found is cut to the bits' length. extraction.rawLength was set before
  // this and keeps the length the base class read.
  if (answer == kFound) value.length = bitValueLength(value.length, bitOffset_, bitCount_);
  return answer;
}

// tableEnd_ is the record length needed before both offset words may be read. Words at 2 and 4
// give 6; a last value, with its word at 4 and a next position of -1, also gives 6. The larger
// position counts, as the next word need not come later. A negative own position, or a next one
// below -1, gets kNoWholeTable.
FDWFieldValue::FDWFieldValue(const ValueFormat* format, int32_t offsetWordPosition,
                             int32_t nextWordPosition)
    : FieldValue(format),
      offsetWordPosition_(offsetWordPosition),
      nextWordPosition_(nextWordPosition),
      tableEnd_(offsetWordPosition < 0 || nextWordPosition < -1
                    ? kNoWholeTable
                    : static_cast<uint32_t>(
                          (nextWordPosition > offsetWordPosition ? nextWordPosition
                                                                 : offsetWordPosition) +
                          2)) {}

int FDWFieldValue::extractValue(const unsigned char* record, uint32_t recordLength,
                                const ProcessedRecordInformation*, ValueSlice&, ValueSlice& value,
                                ValueExtractionInformation& extraction) const {
  // The usual case first: both entries within the record, the value from its entry up to the
  // next one (the last value up to the record's end), whole inside the record. Anything else (an
  // absent value, an entry past the end, a next entry of 0 or not after this one) is read the
  // general way.
  if (recordLength >= tableEnd_) {
    // The words may be read without further checks only because the record is known to reach
    // tableEnd_.
    const uint32_t s = readTableWord(record + offsetWordPosition_);
    // A negative next position marks the last variable value, which runs to the record's end.
    const uint32_t e =
        nextWordPosition_ < 0 ? recordLength : readTableWord(record + nextWordPosition_);
    if (isWholeTableValue(s, e, recordLength)) {
      // With entries of 12 and 20 in a record of 30 bytes, the value is the 8 bytes from 12, again
      // pointing into the record.
      value = ValueSlice{const_cast<unsigned char*>(record) + s, e - s};
      extraction.rawStart = value.data;
      extraction.rawLength = e - s;
      return kFound;
    }
  }
  return readGenerally(record, recordLength, value, extraction);
}

// Takes the cases the quick path of extractValue turns down. It starts again from the word
// positions, because the record may be too short to hold even the table entries.
int FDWFieldValue::readGenerally(const unsigned char* record, uint32_t recordLength,
                                 ValueSlice& value, ValueExtractionInformation& extraction) const {
  const int answer = readOffsetTableValue(record, recordLength, offsetWordPosition_,
                                          nextWordPosition_, value);
  extraction.rawStart = value.data;
  extraction.rawLength = value.length;
  return answer;
}

// The format and place are kept in the base class although extractValue never reads at that place.
MissingPositionalFieldValue::MissingPositionalFieldValue(const ValueFormat* format,
                                                         uint32_t byteOffset)
    : PositionalFieldValue(format, FixedFieldLocation(byteOffset)) {}

int MissingPositionalFieldValue::extractValue(const unsigned char* record, uint32_t,
                                              const ProcessedRecordInformation*, ValueSlice&,
                                              ValueSlice& value,
                                              ValueExtractionInformation& extraction) const {
  // The empty slice points at the record's start rather than nowhere, and the record's bytes and
  // length are not looked at.
  value = ValueSlice{const_cast<unsigned char*>(record), 0};
  extraction.rawStart = value.data;
  extraction.rawLength = 0;
  return kMissing;
}

MissingBitFieldValue::MissingBitFieldValue(uint32_t byteOffset, int32_t bitOffset,
                                           uint32_t bitCount)
    : BitFieldValue(FixedFieldLocation(byteOffset), bitOffset, bitCount) {}

int MissingBitFieldValue::extractValue(const unsigned char* record, uint32_t,
                                       const ProcessedRecordInformation*, ValueSlice&,
                                       ValueSlice& value,
                                       ValueExtractionInformation& extraction) const {
  value = ValueSlice{const_cast<unsigned char*>(record), 0};
  // A fixed 1, not derived from the bit offset as for a bit field that is read.
  extraction.bitPosition = 1;
  extraction.rawStart = value.data;
  extraction.rawLength = 0;
  return kMissing;
}

// Only a fixed-length format gives the value an end and so the quick path: offset 8 with 4 bytes
// ends at 12, and a record of 12 bytes or more is read directly. With another format, or none, the
// end stays open and each read goes the general way.
Value* newPositionalFieldValue(const ValueFormat* format, uint32_t byteOffset) {
  if (format != nullptr && format->isFixedLength()) {
    return new PositionalFieldValue(format, FixedFieldLocation(byteOffset),
                                    FixedFieldLocation(byteOffset + format->getByteLength()));
  }
  return new PositionalFieldValue(format, FixedFieldLocation(byteOffset));
}

Value* newMissingPositionalFieldValue(const ValueFormat* format, uint32_t byteOffset) {
  return new MissingPositionalFieldValue(format, byteOffset);
}

Value* newBitFieldValue(uint32_t byteOffset, int32_t bitOffset, uint32_t bitCount) {
  return new BitFieldValue(FixedFieldLocation(byteOffset), bitOffset, bitCount);
}

Value* newMissingBitFieldValue(uint32_t byteOffset, int32_t bitOffset, uint32_t bitCount) {
  return new MissingBitFieldValue(byteOffset, bitOffset, bitCount);
}

// The order of the tests matters: a scanner with an enclosed scanner decides first, even for one
// plain field. After that, only a request for exactly one whole field, such as 3 to 3 with both
// characters 0 and no skips, gets the simple class; a range, a character position or a skip needs
// the general one.
Value* newSingleDelimitedFieldValue(const ValueFormat* format, const DelimitedFieldScanner* scanner,
                                    uint32_t startField, uint32_t startCharacter, bool startSkip,
                                    uint32_t endField, uint32_t endCharacter, bool endSkip) {
  if (scanner != nullptr && scanner->enclosedScanner() != nullptr) {
    return new ReducedDelimitedFieldValue(format, scanner, startField, startCharacter, startSkip,
                                          endField, endCharacter, endSkip);
  }
  if (startField != endField || startCharacter != 0 || endCharacter != 0 || startSkip ||
      endSkip) {
    return new DelimitedFieldValue(format, scanner, startField, startCharacter, startSkip,
                                   endField, endCharacter, endSkip);
  }
  return new SingleDelimitedFieldValue(format, scanner, startField);
}

Value* newMissingDelimitedFieldValue(const ValueFormat* format,
                                     const DelimitedFieldScanner* scanner, uint32_t startField,
                                     uint32_t startCharacter, bool startSkip, uint32_t endField,
                                     uint32_t endCharacter, bool endSkip) {
  return new MissingDelimitedFieldValue(format, scanner, startField, startCharacter, startSkip,
                                        endField, endCharacter, endSkip);
}

// Unlike newSingleDelimitedFieldValue, this does not look at the scanner or the range: one class
// serves every combination.
Value* newEnclosedDelimitedFieldValue(const ValueFormat* format,
                                      const DelimitedFieldScanner* scanner, uint32_t startField,
                                      uint32_t startCharacter, bool startSkip, uint32_t endField,
                                      uint32_t endCharacter, bool endSkip) {
  return new EnclosedDelimitedFieldValue(format, scanner, startField, startCharacter, startSkip,
                                         endField, endCharacter, endSkip);
}

// Both positions are byte positions of offset words within the record, not indexes of values; pass
// -1 as the next position for the last variable value.
Value* newFDWFieldValue(const ValueFormat* format, int32_t offsetWordPosition,
                        int32_t nextWordPosition) {
  return new FDWFieldValue(format, offsetWordPosition, nextWordPosition);
}

Value* newCompositeFieldValue(const ValueFormat* format) { return new CompositeFieldValue(format); }
