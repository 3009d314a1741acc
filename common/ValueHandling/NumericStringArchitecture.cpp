// Numeric strings: fixed-length designation only.
#include "common/ValueHandling/NumericStringArchitecture.h"

#include "common/Generic/Utilities/InternalError.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatDesignator.h"

// Passes a numeric string's byte length and its encoding with byte order to the designator; a
// format that is not fixed-length is reported as an internal error, as is the question about
// interpreted data.
void NumericStringArchitecture::designateInto(ValueFormatDesignator& designator,
                                              const ValueFormat& format) const {
  if (!format.isFixedLength()) reportInternalError("NumericStringArchitecture", 47);
  designator.designateNumericString(format.getByteLength(), encodingWithByteOrder());
}

bool NumericStringArchitecture::isInterpretedData() const {
  reportInternalError("NumericStringArchitecture", 63);
}
