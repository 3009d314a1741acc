// Binary floating-point numbers of 4 or 8 bytes.
#pragma once

#include "common/ValueHandling/BitBaseNumberArchitecture.h"

class BinaryFloatArchitecture : public BitBaseNumberArchitecture {
 public:
  BinaryFloatArchitecture() = default;
  BinaryFloatArchitecture(const BinaryFloatArchitecture&) = default;
  Cloneable* clone() const override { return new BinaryFloatArchitecture(*this); }
  bool suppressesInexactStatus() const override { return true; }
  void designateInto(ValueFormatDesignator& designator, const ValueFormat& format) const override;
  // Zero bytes for 4 or 8 bytes; other lengths and big-endian floats are broken invariants.
  void fillDefault(unsigned char* buffer, std::uint32_t length) const override;
};
