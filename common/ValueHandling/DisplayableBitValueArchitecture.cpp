// Designation of a bit written as text.
#include "common/ValueHandling/DisplayableBitValueArchitecture.h"

#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatDesignator.h"

void DisplayableBitValueArchitecture::designateInto(ValueFormatDesignator& designator, const ValueFormat& format) const {
  designator.designateDisplayableBit();
}
