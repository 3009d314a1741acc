// Binary floats: designation and the zero default.
#include "common/ValueHandling/BinaryFloatArchitecture.h"

#include <cstring>

#include "common/Generic/Utilities/InternalError.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatDesignator.h"

// Designates a binary float by its byte length alone and writes its default as zero bytes, which
// read as +0.0 in either size.
void BinaryFloatArchitecture::designateInto(ValueFormatDesignator& designator,
                                            const ValueFormat& format) const {
  designator.designateBinaryFloat(format.getByteLength());
}

void BinaryFloatArchitecture::fillDefault(unsigned char* buffer, std::uint32_t length) const {
  // Checked ahead of the memset, which would otherwise write a length that is no float.
  if (length != 4 && length != 8) reportInternalError("BinaryFloatArchitecture", 91);
  std::memset(buffer, 0, length);
  if (getByteOrder() == 1) reportInternalError("BinaryFloatArchitecture", 94);
}
