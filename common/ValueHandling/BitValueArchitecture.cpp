// Bit fields: designation in bits; no default value.
#include "common/ValueHandling/BitValueArchitecture.h"

#include "common/Generic/Utilities/InternalError.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatDesignator.h"

// Designates a bit field by its length in bits, not bytes, and treats a request for a default
// value as an internal error.
void BitValueArchitecture::designateInto(ValueFormatDesignator& designator,
                                         const ValueFormat& format) const {
  designator.designateBit(format.getBitLength());
}

void BitValueArchitecture::fillDefault(unsigned char*, std::uint32_t) const {
  reportInternalError("BitValueArchitecture", 97);
}
