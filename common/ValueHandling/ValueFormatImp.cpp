// The one format implementation: lengths, equality and what it forwards to its architecture.
#include "common/ValueHandling/ValueFormatImp.h"

#include "common/Generic/Utilities/InternalError.h"
#include "common/ValueHandling/LobValueArchitecture.h"
#include "common/ValueHandling/ValueArchitecture.h"

// Combines a length with an owned architecture: length questions are settled here, and whatever
// depends on the kind of data is forwarded to the architecture. An architecture must be set before
// isInterpretedData, designateInto, fillDefault or clearUnusedBytes is called, as these use it
// without a null test, while equals and getLobInfo accept its absence. Cloning relies on the base
// class's copying, because the state lives there.
Cloneable* ValueFormatImp::clone() const { return new ValueFormatImp(*this); }

// Needs a defined length in unit 0. Shrinking must leave at least 1: a length of 10 accepts -9,
// but -10 is reported as an internal error.
std::uint32_t ValueFormatImp::adjustLength(std::int32_t delta) {
  if (!lengthDefined_ || lengthUnit_ != 0) reportInternalError("ValueFormatImp", 105);
  if (delta >= 0) {
    // Added in 64 bits, since a 32-bit sum would wrap: 0xFFFFFFFF plus 1 would pass as 0.
    if (static_cast<std::uint64_t>(length_) + static_cast<std::uint32_t>(delta) > 0xFFFFFFFFu) {
      reportInternalError("ValueFormatImp", 110);
    }
    length_ += static_cast<std::uint32_t>(delta);
  } else {
    // Widened before negating because the magnitude of -2147483648 does not fit in 32 signed bits.
    std::uint32_t magnitude = static_cast<std::uint32_t>(-static_cast<std::int64_t>(delta));
    if (length_ <= magnitude) reportInternalError("ValueFormatImp", 110);
    length_ -= magnitude;
  }
  return length_;
}

bool ValueFormatImp::isInterpretedData() const { return architecture_->isInterpretedData(); }

bool ValueFormatImp::equals(const ValueFormat& other) const {
  const auto* that = dynamic_cast<const ValueFormatImp*>(&other);
  // Comparing with another ValueFormat implementation is an internal error, not merely unequal.
  if (!that) reportInternalError("ValueFormatImp", 178);
  if (lengthDefined_ != that->lengthDefined_ || fixedLength_ != that->fixedLength_ ||
      length_ != that->length_ || lengthUnit_ != that->lengthUnit_ ||
      lengthDescriptor_ != that->lengthDescriptor_) {
    return false;
  }
  // Two formats without an architecture are equal; one with and one without are not.
  if (!architecture_ || !that->architecture_) return !architecture_ && !that->architecture_;
  return architecture_->isSameArchitecture(*that->architecture_);
}

void ValueFormatImp::designateInto(ValueFormatDesignator& designator) const {
  architecture_->designateInto(designator, *this);
}

void ValueFormatImp::fillDefault(unsigned char* buffer, std::uint32_t length) const {
  architecture_->fillDefault(buffer, length);
}

void ValueFormatImp::clearUnusedBytes(unsigned char* buffer, std::uint32_t length) const {
  architecture_->clearUnusedBytes(buffer, length);
}

LOBObject* ValueFormatImp::getLobInfo() const {
  if (!architecture_ || architecture_->getValueType() != kValueTypeLargeObject) return nullptr;
  // The value type test above stands in for a check of the cast: an architecture reporting
  // kValueTypeLargeObject must be a LobValueArchitecture.
  return dynamic_cast<LobValueArchitecture*>(architecture_)->getLobObject();
}

void ValueFormatImp::setLobInfo(LOBObject* object) {
  if (!architecture_ || architecture_->getValueType() != kValueTypeLargeObject) {
    reportInternalError("ValueFormatImp", 315);
  }
  dynamic_cast<LobValueArchitecture*>(architecture_)->setLobObject(object);
}

void ValueFormatImp::setArchitecture(ValueArchitecture* architecture) {
  // Without the comparison, setting the architecture already held would delete it and keep a
  // dangling pointer.
  if (architecture != architecture_) delete architecture_;
  architecture_ = architecture;
}

void ValueFormatImp::setFixedLength(std::uint32_t length, std::uint32_t unit) {
  lengthDefined_ = true;
  fixedLength_ = true;
  lengthDescriptor_ = false;
  length_ = length;
  lengthUnit_ = unit;
}

// The maximum shares length_ with fixed lengths, so only fixedLength_ tells a variable 10 from a
// fixed 10 in equals.
void ValueFormatImp::setVariableLength(std::uint32_t maximumLength) {
  lengthDefined_ = true;
  fixedLength_ = false;
  lengthDescriptor_ = false;
  length_ = maximumLength;
  lengthUnit_ = 0;
}
