// Signed zoned decimals whose sign stands at the front.
#pragma once

#include "common/ValueHandling/PlainDecimalArchitectureSigned.h"

// Fixes the sign at the front by answering the one question the base class asks when it designates
// a format or fills a default.
template <class S>
class PlainDecimalArchitectureSignedLeading : public PlainDecimalArchitectureSigned<S> {
 public:
  // Makes the base's fillDefault put the sign in byte 0.
  bool isTrailing() const override { return false; }

 protected:
  PlainDecimalArchitectureSignedLeading() = default;
  PlainDecimalArchitectureSignedLeading(const PlainDecimalArchitectureSignedLeading& other)
      : ValueArchitecture(other), CharBasedValueArchitecture(other),
        PlainDecimalArchitectureSigned<S>(other) {}
};
