// Designation of plain character text.
#include "common/ValueHandling/CharValueArchitecture.h"

#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatDesignator.h"

// Passes the byte length and the encoding to the designator, with the format choosing the fixed or
// variable call; without an encoding info the id is kEncodingDefaultAscii.
void CharValueArchitecture::designateInto(ValueFormatDesignator& designator,
                                          const ValueFormat& format) const {
  if (format.isFixedLength()) {
    designator.designateFixedChar(format.getByteLength(), encodingWithByteOrder());
  } else {
    designator.designateVariableChar(format.getByteLength(), encodingWithByteOrder());
  }
}
