// Zoned decimals with the sign overpunched into the first digit, form 1 ("p"-"y" negative).
#pragma once

#include "common/ValueHandling/PlainDecimalSignByte.h"
#include "common/ValueHandling/PlainDecimalArchitectureSignedLeading.h"

// Joins the leading position with overpunch form 1, for which the base passes sign form 0 to the
// designator. The sign shares its byte with the first digit, so every byte holds a digit.
class PlainDecimalArchitectureSignedTypeLZ : public PlainDecimalArchitectureSignedLeading<PlainDecimalOverpunchedSignByte<OverpunchedForm::Form1>> {
 public:
  PlainDecimalArchitectureSignedTypeLZ() = default;
  PlainDecimalArchitectureSignedTypeLZ(const PlainDecimalArchitectureSignedTypeLZ& other)
      : ValueArchitecture(other), CharBasedValueArchitecture(other),
        PlainDecimalArchitectureSignedLeading(other) {}
  // The caller owns the copy.
  Cloneable* clone() const override { return new PlainDecimalArchitectureSignedTypeLZ(*this); }
};
