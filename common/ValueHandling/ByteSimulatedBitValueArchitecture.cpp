// Designation of a bit held in a whole byte.
#include "common/ValueHandling/ByteSimulatedBitValueArchitecture.h"

#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatDesignator.h"

void ByteSimulatedBitValueArchitecture::designateInto(ValueFormatDesignator& designator, const ValueFormat& format) const {
  designator.designateByteSimulatedBit();
}
