// Zoned decimals with the sign overpunched into the last digit, form 0 ("{" "A"-"I", "}" "J"-"R").
#pragma once

#include "common/ValueHandling/PlainDecimalSignByte.h"
#include "common/ValueHandling/PlainDecimalArchitectureSignedTrailing.h"

// Fixes the sign handling of PlainDecimalArchitectureSignedTrailing to overpunched form 0 and adds
// only construction, copying and cloning.
class PlainDecimalArchitectureSignedTypeTP : public PlainDecimalArchitectureSignedTrailing<PlainDecimalOverpunchedSignByte<OverpunchedForm::Form0>> {
 public:
  PlainDecimalArchitectureSignedTypeTP() = default;
  // The first two bases are virtual, so the most derived class must copy them itself; left out,
  // they would be default-constructed.
  PlainDecimalArchitectureSignedTypeTP(const PlainDecimalArchitectureSignedTypeTP& other)
      : ValueArchitecture(other), CharBasedValueArchitecture(other),
        PlainDecimalArchitectureSignedTrailing(other) {}
  Cloneable* clone() const override { return new PlainDecimalArchitectureSignedTypeTP(*this); }
};
