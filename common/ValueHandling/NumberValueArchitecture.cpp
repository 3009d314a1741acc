// Digit set-up asked of a number without digit decoder or encoder.
#include "common/ValueHandling/NumberValueArchitecture.h"

#include "common/Generic/Utilities/InternalError.h"

void NumberValueArchitecture::setUpDigitDecoder(DigitsOutputNumberDecoder&) const {
  reportInternalError("NumberValueArchitecture", 108);
}

void NumberValueArchitecture::setUpDigitEncoder(DigitsInputNumberEncoder&) const {
  reportInternalError("NumberValueArchitecture", 141);
}
