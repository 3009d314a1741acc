// Zoned decimals of digits only.
#pragma once

#include "common/ValueHandling/PlainDecimalArchitecture.h"

// Describes zoned decimals that have no sign position and reports them to a designator through
// designateInto.
class PlainDecimalArchitectureUnsigned : public PlainDecimalArchitecture {
 public:
  PlainDecimalArchitectureUnsigned() = default;
  // The virtual bases are listed because the most derived class initialises them, not
  // PlainDecimalArchitecture.
  PlainDecimalArchitectureUnsigned(const PlainDecimalArchitectureUnsigned& other)
      : ValueArchitecture(other), CharBasedValueArchitecture(other),
        PlainDecimalArchitecture(other) {}
  Cloneable* clone() const override { return new PlainDecimalArchitectureUnsigned(*this); }
  void designateInto(ValueFormatDesignator& designator, const ValueFormat& format) const override;
};
