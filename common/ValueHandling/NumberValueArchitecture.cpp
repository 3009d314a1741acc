// Digit set-up asked of a number without digit decoder or encoder.
#include "common/ValueHandling/NumberValueArchitecture.h"

#include "common/Generic/Utilities/InternalError.h"

void NumberValueArchitecture::configureDigitDecoder(DigitsOutputNumberDecoder&, bool,
                                                    std::uint32_t) const {
  reportInternalError("NumberValueArchitecture", 108);
}

void NumberValueArchitecture::configureDigitEncoder(DigitsInputNumberEncoder&, bool,
                                                    std::uint32_t) const {
  reportInternalError("NumberValueArchitecture", 141);
}
