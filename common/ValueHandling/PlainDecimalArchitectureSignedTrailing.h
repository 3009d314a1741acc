// Signed zoned decimals whose sign stands at the end.
#pragma once

#include "common/ValueHandling/PlainDecimalArchitectureSigned.h"

// Fixes the sign at the end through the answer the base class uses when designating a format or
// filling a default.
template <class S>
class PlainDecimalArchitectureSignedTrailing : public PlainDecimalArchitectureSigned<S> {
 public:
  // Makes the base's fillDefault put the sign in byte length - 1.
  bool isTrailing() const override { return true; }

 protected:
  PlainDecimalArchitectureSignedTrailing() = default;
  PlainDecimalArchitectureSignedTrailing(const PlainDecimalArchitectureSignedTrailing& other)
      : ValueArchitecture(other), CharBasedValueArchitecture(other),
        PlainDecimalArchitectureSigned<S>(other) {}
};
