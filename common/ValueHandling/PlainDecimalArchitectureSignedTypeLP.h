// Zoned decimals with the sign overpunched into the first digit, form 0 ("{" "A"-"I", "}" "J"-"R").
#pragma once

#include "common/ValueHandling/PlainDecimalOverpunchedSignByte.h"
#include "common/ValueHandling/PlainDecimalArchitectureSignedLeading.h"

class PlainDecimalArchitectureSignedTypeLP : public PlainDecimalArchitectureSignedLeading<PlainDecimalOverpunchedSignByte<0>> {
 public:
  PlainDecimalArchitectureSignedTypeLP() = default;
  PlainDecimalArchitectureSignedTypeLP(const PlainDecimalArchitectureSignedTypeLP& other)
      : ValueArchitecture(other), CharBasedValueArchitecture(other),
        PlainDecimalArchitectureSignedLeading(other) {}
  Cloneable* clone() const override { return new PlainDecimalArchitectureSignedTypeLP(*this); }
};
