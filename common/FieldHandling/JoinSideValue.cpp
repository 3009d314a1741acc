// Values of joined records; see JoinSideValue.h.
#include "common/FieldHandling/JoinSideValue.h"

// Hands each side only its own bytes: in a 30-byte record with R = 16 the left analysis gets the
// 10 bytes from 6 on and the right one the 14 bytes from 16 on. A side with no bytes is still
// processed, with length 0.
void JoinProcessedRecordInformation::processRecord(const unsigned char* record, uint32_t length) {
  uint32_t from = 0;
  uint32_t to = 0;
  locateJoinSide(record, length, 1, &from, &to);
  if (left_ != nullptr) left_->processRecord(record + from, to - from);
  locateJoinSide(record, length, 2, &from, &to);
  if (right_ != nullptr) right_->processRecord(record + from, to - from);
}

JoinSideValue::JoinSideValue(int32_t side, const ValueDescriptor& value)
    : Value(value.getValueFormat()), side_(side), wrapped_(cloneValueDescriptor(value)) {}

// The wrapped value is cloned again, since each copy deletes its own.
JoinSideValue::JoinSideValue(const JoinSideValue& other)
    : Cloneable(other),
      Value(other),
      side_(other.side_),
      wrapped_(cloneValueDescriptor(*other.wrapped_)),
      fixedSides_(other.fixedSides_),
      leftLength_(other.leftLength_) {}

JoinSideValue::~JoinSideValue() { delete wrapped_; }

void JoinSideValue::setFixedSides(int32_t leftLength, int32_t) {
  fixedSides_ = true;
  leftLength_ = leftLength;
}

// With a left length of 80, a value at byte 4 of its side lies at 10 on the left and at 90 on the
// right.
bool JoinSideValue::getFixedPosition(uint32_t& byteOffset, int32_t& bitOffset) const {
  if (!fixedSides_ || !wrapped_->getFixedPosition(byteOffset, bitOffset)) return false;
  byteOffset += kJoinHeaderLength;
  if (side_ == 2) byteOffset += static_cast<uint32_t>(leftLength_);
  return true;
}

int JoinSideValue::extractValue(const unsigned char* record, uint32_t recordLength,
                                const ProcessedRecordInformation* information, ValueSlice& work,
                                ValueSlice& value, ValueExtractionInformation& extraction) const {
  // Moves record and recordLength to the side's bytes, so it must run before the wrapped value
  // reads them.
  const ProcessedRecordInformation* side = sideOf(record, recordLength, information);
  return wrapped_->extractValue(record, recordLength, side, work, value, extraction);
}
