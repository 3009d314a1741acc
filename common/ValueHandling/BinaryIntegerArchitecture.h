// Binary integers: a precision (decimal digits, 0 when not known) over the bit base.
#pragma once

#include "common/ValueHandling/BitBaseNumberArchitecture.h"

class BinaryIntegerArchitecture : public BitBaseNumberArchitecture {
 public:
  std::int32_t getPrecision() const { return precision_; }
  // A negative precision is a broken invariant.
  void setPrecision(std::int32_t precision);
  virtual bool isSigned() const = 0;
  // Same class, byte order, scale and precision.
  bool isSameArchitecture(const ValueArchitecture& other) const override;
  void designateInto(ValueFormatDesignator& designator, const ValueFormat& format) const override;
  void configureDecoding(ValueFormatConverter*& converter, bool fixedLength,
                         std::uint32_t length) const override;
  void configureEncoding(ValueFormatConverter*& converter, bool fixedLength,
                         std::uint32_t length) const override;

 protected:
  BinaryIntegerArchitecture() = default;
  BinaryIntegerArchitecture(const BinaryIntegerArchitecture&) = default;

 private:
  std::int32_t precision_ = 0;
};
