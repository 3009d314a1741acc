// Zoned decimals with a separate trailing sign character.
#pragma once

#include "common/ValueHandling/PlainDecimalSignByte.h"
#include "common/ValueHandling/PlainDecimalArchitectureSignedTrailing.h"

// Binds the trailing-sign base to a sign byte of its own; what is added here is construction,
// copying and cloning.
class PlainDecimalArchitectureSignedTypeTS : public PlainDecimalArchitectureSignedTrailing<PlainDecimalSeparateSignByte> {
 public:
  PlainDecimalArchitectureSignedTypeTS() = default;
  PlainDecimalArchitectureSignedTypeTS(const PlainDecimalArchitectureSignedTypeTS& other)
      : ValueArchitecture(other), CharBasedValueArchitecture(other),
        PlainDecimalArchitectureSignedTrailing(other) {}
  // The copy has this same type and is allocated with new, so the caller has to delete it.
  Cloneable* clone() const override { return new PlainDecimalArchitectureSignedTypeTS(*this); }
};
