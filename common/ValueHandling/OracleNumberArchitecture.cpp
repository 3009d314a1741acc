// Oracle numbers: designation, Oracle's zero and the unused tail.
#include "common/ValueHandling/OracleNumberArchitecture.h"

#include <cstring>

#include "common/ValueHandling/ValueFormatDesignator.h"

// Gives Oracle numbers their designation, default and tail clean-up. The count in byte 0 sets the
// used length, so the clean-up can follow it without decoding digits.
void OracleNumberArchitecture::designateInto(ValueFormatDesignator& designator,
                                             const ValueFormat&) const {
  designator.designateOracleNumber();
}

void OracleNumberArchitecture::fillDefault(unsigned char* buffer, std::uint32_t length) const {
  if (length > 0) buffer[0] = 1;
  if (length > 1) buffer[1] = 0x80;
}

void OracleNumberArchitecture::clearUnusedBytes(unsigned char* buffer,
                                                std::uint32_t length) const {
  if (length == 0) return;
  // The count leaves itself out, hence the 1: zero, 01 80, uses 2 bytes, and a 22-byte field has
  // 20 cleared.
  std::uint32_t used = buffer[0] + 1u;
  if (length > used) std::memset(buffer + used, 0, length - used);
}
