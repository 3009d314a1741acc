// Oracle DATE (7 bytes) and TIMESTAMP (11 bytes): century + 100, year + 100, month, day,
// hour + 1, minute + 1, second + 1, then for TIMESTAMP the nanoseconds big-endian.
#pragma once

#include <cstdint>

#include "common/ValueHandling/DateValueArchitecture.h"

class OracleDateValueArchitecture : public DateValueArchitecture {
 public:
  OracleDateValueArchitecture() = default;
  OracleDateValueArchitecture(const OracleDateValueArchitecture&) = default;
  Cloneable* clone() const override { return new OracleDateValueArchitecture(*this); }
  void designateInto(ValueFormatDesignator& designator, const ValueFormat& format) const override;
  // No default value: a broken invariant.
  void fillDefault(unsigned char* buffer, std::uint32_t length) const override;
  std::int32_t getFractionDigits() const { return fractionDigits_; }
  void setFractionDigits(std::int32_t digits) { fractionDigits_ = digits; }
  // Conversions into Oracle dates support DATE only.
  void checkNoFraction() const;

 private:
  std::int32_t fractionDigits_ = 0;
};
