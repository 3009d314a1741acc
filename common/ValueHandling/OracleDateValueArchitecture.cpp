// Oracle dates.
#include "common/ValueHandling/OracleDateValueArchitecture.h"

#include "common/Generic/Utilities/InternalError.h"
#include "common/ValueHandling/ValueFormatDesignator.h"

// Designates an Oracle date by its fraction digits alone, without consulting the format.
void OracleDateValueArchitecture::designateInto(ValueFormatDesignator& designator,
                                                const ValueFormat&) const {
  designator.designateOracleDate(fractionDigits_);
}

// A default fill is not supported for this type and is reported as an internal error.
void OracleDateValueArchitecture::fillDefault(unsigned char*, std::uint32_t) const {
  reportInternalError("OracleDateValueArchitecture", 149);
}

// For uses that require a date without fraction digits.
void OracleDateValueArchitecture::checkNoFraction() const {
  if (fractionDigits_ != 0) reportInternalError("OracleDateValueArchitecture", 135);
}
