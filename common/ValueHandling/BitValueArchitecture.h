// Bit fields: a machine-word architecture of bit value type whose length may count bits.
#pragma once

#include "common/ValueHandling/BitBaseNumberArchitecture.h"

class BitValueArchitecture : public BitBaseNumberArchitecture {
 public:
  BitValueArchitecture() = default;
  BitValueArchitecture(const BitValueArchitecture&) = default;
  Cloneable* clone() const override { return new BitValueArchitecture(*this); }
  int getValueType() const override { return kValueTypeBit; }
  // designateBit with the length in bits.
  void designateInto(ValueFormatDesignator& designator, const ValueFormat& format) const override;
  // Bit fields have no default value: a broken invariant.
  void fillDefault(unsigned char* buffer, std::uint32_t length) const override;
};
