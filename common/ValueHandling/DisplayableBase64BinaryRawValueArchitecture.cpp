// Designation of raw bytes written as base64 text.
#include "common/ValueHandling/DisplayableBase64BinaryRawValueArchitecture.h"

#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatDesignator.h"

void DisplayableBase64BinaryRawValueArchitecture::designateInto(ValueFormatDesignator& designator, const ValueFormat& format) const {
  designator.designateDisplayableBase64Raw(format.getByteLength());
}
