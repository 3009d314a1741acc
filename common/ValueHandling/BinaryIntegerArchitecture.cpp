// Binary integers: precision, comparison and designation.
#include "common/ValueHandling/BinaryIntegerArchitecture.h"

#include "common/Generic/Utilities/InternalError.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatDesignator.h"

// Describes a binary integer by precision and scale on top of the byte order kept in the base.
// Precision 0 is accepted, while a negative one is reported as an internal error. Converter setup
// is left entirely to the base class.
void BinaryIntegerArchitecture::setPrecision(std::int32_t precision) {
  if (precision < 0) reportInternalError("BinaryIntegerArchitecture", 270);
  precision_ = precision;
}

bool BinaryIntegerArchitecture::isSameArchitecture(const ValueArchitecture& other) const {
  if (!BitBaseNumberArchitecture::isSameArchitecture(other)) return false;
  // The base comparison has already established that both objects have the same dynamic type, so
  // this reference cast cannot throw.
  const auto& that = dynamic_cast<const BinaryIntegerArchitecture&>(other);
  return getScale() == that.getScale() && precision_ == that.precision_;
}

void BinaryIntegerArchitecture::designateInto(ValueFormatDesignator& designator,
                                              const ValueFormat& format) const {
  // A big-endian designation carries just length and signedness, so two formats differing in scale
  // or precision get the same one here.
  if (getByteOrder() == 1) {
    designator.designateBigEndianBinaryInteger(format.getByteLength(), isSigned());
  } else {
    designator.designateBinaryInteger(format.getByteLength(), isSigned(), getScale(), precision_);
  }
}

void BinaryIntegerArchitecture::configureDecoding(ValueFormatConverter*& converter,
                                                  bool fixedLength, std::uint32_t length) const {
  BitBaseNumberArchitecture::configureDecoding(converter, fixedLength, length);
}

void BinaryIntegerArchitecture::configureEncoding(ValueFormatConverter*& converter,
                                                  bool fixedLength, std::uint32_t length) const {
  BitBaseNumberArchitecture::configureEncoding(converter, fixedLength, length);
}
