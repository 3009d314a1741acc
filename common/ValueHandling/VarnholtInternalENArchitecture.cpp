// The engine's internal edited numeric: designation; it has no default value.
#include "common/ValueHandling/VarnholtInternalENArchitecture.h"

#include "common/Generic/Utilities/InternalError.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatDesignator.h"

// Describes an internal edited numeric by its byte length alone, since sign and integer digit
// count travel in each value's header, and refuses to supply a default value.
void VarnholtInternalENArchitecture::designateInto(ValueFormatDesignator& designator,
                                                   const ValueFormat& format) const {
  designator.designateInternalEN(format.getByteLength());
}

void VarnholtInternalENArchitecture::fillDefault(unsigned char*, std::uint32_t) const {
  reportInternalError("VarnholtInternalENArchitecture", 66);
}
