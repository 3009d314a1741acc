// Scientific notation: fixed or variable designation.
#include "common/ValueHandling/DecimalScientificNotationArchitecture.h"

#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatDesignator.h"

// Hands the format's byte length and this architecture's encoding with byte order to the
// designator; the format's fixed-length flag alone decides whether the fixed or the variable call
// receives these same two arguments.
void DecimalScientificNotationArchitecture::designateInto(ValueFormatDesignator& designator,
                                                          const ValueFormat& format) const {
  if (format.isFixedLength()) {
    designator.designateFixedScientificNotation(format.getByteLength(), encodingWithByteOrder());
  } else {
    designator.designateVariableScientificNotation(format.getByteLength(),
                                                   encodingWithByteOrder());
  }
}
