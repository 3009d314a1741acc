// Designation of plain raw bytes, fixed or variable.
#include "common/ValueHandling/RawValueArchitecture.h"

#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatDesignator.h"

// Tells a designator whether raw bytes are fixed or variable in length; the same byte length from
// the format is passed either way.
void RawValueArchitecture::designateInto(ValueFormatDesignator& designator, const ValueFormat& format) const {
  if (format.isFixedLength()) {
    designator.designateFixedRaw(format.getByteLength());
  } else {
    designator.designateVariableRaw(format.getByteLength());
  }
}
