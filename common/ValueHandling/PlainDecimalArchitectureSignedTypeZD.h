// Zoned decimals with the sign overpunched into the last digit, form 1 ("p"-"y" negative).
#pragma once

#include "common/ValueHandling/PlainDecimalSignByte.h"
#include "common/ValueHandling/PlainDecimalArchitectureSignedTrailing.h"

// Selects overpunched form 1 for the trailing-sign base and defines nothing else but construction,
// copying and cloning.
class PlainDecimalArchitectureSignedTypeZD : public PlainDecimalArchitectureSignedTrailing<PlainDecimalOverpunchedSignByte<OverpunchedForm::Form1>> {
 public:
  PlainDecimalArchitectureSignedTypeZD() = default;
  // Virtual bases are initialised by the most derived class, so dropping one from this list would
  // default-construct it instead of copying it.
  PlainDecimalArchitectureSignedTypeZD(const PlainDecimalArchitectureSignedTypeZD& other)
      : ValueArchitecture(other), CharBasedValueArchitecture(other),
        PlainDecimalArchitectureSignedTrailing(other) {}
  Cloneable* clone() const override { return new PlainDecimalArchitectureSignedTypeZD(*this); }
};
