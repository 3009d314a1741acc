// Oracle's internal NUMBER in its 22-byte counted form: byte 0 counts the bytes that follow.
#pragma once

#include "common/ValueHandling/NumberValueArchitecture.h"

class OracleNumberArchitecture : public NumberValueArchitecture {
 public:
  OracleNumberArchitecture() = default;
  OracleNumberArchitecture(const OracleNumberArchitecture&) = default;
  Cloneable* clone() const override { return new OracleNumberArchitecture(*this); }
  void designateInto(ValueFormatDesignator& designator, const ValueFormat& format) const override;
  // Oracle's zero: 0x01 0x80.
  void fillDefault(unsigned char* buffer, std::uint32_t length) const override;
  // Zeroes the bytes after the counted ones.
  void clearUnusedBytes(unsigned char* buffer, std::uint32_t length) const override;
};
