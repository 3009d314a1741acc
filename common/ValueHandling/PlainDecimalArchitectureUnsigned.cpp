// Designation of unsigned zoned decimals.
#include "common/ValueHandling/PlainDecimalArchitectureUnsigned.h"

#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatDesignator.h"

// Reports a format as an unsigned zoned decimal, taking the byte length from the format and the
// encoding from the architecture itself.
void PlainDecimalArchitectureUnsigned::designateInto(ValueFormatDesignator& designator,
                                                     const ValueFormat& format) const {
  designator.designatePlainDecimalUnsigned(format.getByteLength(), encodingWithByteOrder());
}
