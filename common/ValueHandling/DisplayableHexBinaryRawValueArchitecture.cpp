// Designation of raw bytes written as hexadecimal text.
#include "common/ValueHandling/DisplayableHexBinaryRawValueArchitecture.h"

#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatDesignator.h"

void DisplayableHexBinaryRawValueArchitecture::designateInto(ValueFormatDesignator& designator, const ValueFormat& format) const {
  designator.designateDisplayableHexRaw(format.getByteLength());
}
