// Packed decimals: comparison by scale, designation and the digit coder set-up.
#include "common/ValueHandling/PackedDecimalArchitecture.h"

#include <typeinfo>

#include "common/Generic/Utilities/InternalError.h"
#include "common/ValueHandling/DigitString.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatDesignator.h"

// Passes the scale to whatever interprets the digits: comparison, the designator and the digit
// coders' options. With scale 2 the digits 12345 mean 123.45, so two formats of equal length but
// different scale must not count as the same. The scale is read on each call, so it has to be set
// before a coder is configured.
bool PackedDecimalArchitecture::isSameArchitecture(const ValueArchitecture& other) const {
  // The type test comes first, so the cast is reached only for an object of the same class and
  // cannot throw.
  return typeid(*this) == typeid(other) &&
         getScale() == dynamic_cast<const PackedDecimalArchitecture&>(other).getScale();
}

void PackedDecimalArchitecture::designateInto(ValueFormatDesignator& designator,
                                              const ValueFormat& format) const {
  designator.designatePackedDecimal(format.getByteLength(), getScale());
}

void PackedDecimalArchitecture::fillDefault(unsigned char*, std::uint32_t) const {
  reportInternalError("PackedDecimalArchitecture", 90);
}

void PackedDecimalArchitecture::configureDigitDecoder(DigitsOutputNumberDecoder& decoder, bool,
                                                      std::uint32_t) const {
  decoder.getOptions()->scale = getScale();
}

void PackedDecimalArchitecture::configureDigitEncoder(DigitsInputNumberEncoder& encoder, bool,
                                                      std::uint32_t) const {
  encoder.getOptions()->setScale(getScale());
}
