// The format's copy, and the free helpers that read or change a format through its architecture.
#include "common/ValueHandling/ValueFormat.h"

#include "common/Generic/Utilities/InternalError.h"
#include "common/ValueHandling/CharBasedValueArchitecture.h"
#include "common/ValueHandling/CharDateValueArchitecture.h"
#include "common/ValueHandling/PackedDecimalArchitecture.h"
#include "common/ValueHandling/ValueArchitecture.h"

// Copies formats and gives callers access to what only the architecture knows. A copied format
// clones its architecture, so changing the terminator or encoding of one format leaves its copies
// alone. The static helpers find the architecture's kind with dynamic_cast: some answer a neutral
// value for a kind that does not fit, others report an internal error.
ValueFormat::ValueFormat(const ValueFormat& other)
    : Cloneable(other),
      lengthDefined_(other.lengthDefined_),
      fixedLength_(other.fixedLength_),
      lengthDescriptor_(other.lengthDescriptor_),
      length_(other.length_),
      lengthUnit_(other.lengthUnit_) {
  // A format must have its architecture before it can be copied, as the clone below dereferences
  // it.
  if (!other.architecture_) reportInternalError("ValueFormat", 129);
  architecture_ = static_cast<ValueArchitecture*>(other.architecture_->clone());
}

ValueFormat::~ValueFormat() { delete architecture_; }

int getValueType(const ValueFormat& format) {
  if (!format.getArchitecture()) reportInternalError("ValueFormat", 155);
  return format.getArchitecture()->getValueType();
}

bool ValueFormat::isNullTerminated(const ValueFormat& format) {
  const auto* charBased = dynamic_cast<const CharBasedValueArchitecture*>(format.architecture_);
  return charBased && charBased->isNullTerminated();
}

// Keeps flag and length in step: a length of 10 becomes 11, and a second call returns early and
// leaves it at 11.
void ValueFormat::addNullTerminator(ValueFormat& format) {
  auto* charBased = dynamic_cast<CharBasedValueArchitecture*>(format.architecture_);
  if (!charBased) reportInternalError("ValueFormat", 174);
  if (charBased->isNullTerminated()) return;
  charBased->setNullTerminated(true);
  format.length_ += 1;
}

int ValueFormat::setEncoding(ValueFormat& format, EncodingEnum encoding) {
  auto* charBased = dynamic_cast<CharBasedValueArchitecture*>(format.architecture_);
  return charBased ? charBased->setEncoding(encoding) : 0;
}

// The ASCII default also covers a char-based architecture that has no encoding info yet.
EncodingEnum ValueFormat::getEncoding(const ValueFormat& format) {
  const auto* charBased = dynamic_cast<const CharBasedValueArchitecture*>(format.architecture_);
  if (!charBased || !charBased->getEncodingInfo()) return kEncodingDefaultAscii;
  return charBased->getEncodingInfo()->getEncodingWithByteOrder();
}

// The result is the architecture's scale, not its total number of digits.
int ValueFormat::getPackedDecimalDigits(const ValueFormat& format) {
  const auto* packed = dynamic_cast<const PackedDecimalArchitecture*>(format.architecture_);
  if (!packed) reportInternalError("ValueFormat", 290);
  return packed->getScale();
}

// A character-date architecture without a pattern is an internal error too, since the parts are
// read from the pattern.
int ValueFormat::getDateTimeParts(const ValueFormat& format) {
  const auto* date = dynamic_cast<const CharDateValueArchitecture*>(format.architecture_);
  if (!date || !date->hasPattern()) reportInternalError("ValueFormat", 324);
  return date->getPattern().getParts();
}
