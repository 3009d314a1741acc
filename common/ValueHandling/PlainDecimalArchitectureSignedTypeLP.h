// Zoned decimals with the sign overpunched into the first digit, form 0 ("{" "A"-"I", "}" "J"-"R").
#pragma once

#include "common/ValueHandling/PlainDecimalSignByte.h"
#include "common/ValueHandling/PlainDecimalArchitectureSignedLeading.h"

// Joins the leading position with overpunch form 0, for which the base passes sign form 1 to the
// designator. A three-byte default is "{00".
class PlainDecimalArchitectureSignedTypeLP : public PlainDecimalArchitectureSignedLeading<PlainDecimalOverpunchedSignByte<OverpunchedForm::Form0>> {
 public:
  PlainDecimalArchitectureSignedTypeLP() = default;
  // The virtual bases are named because the most derived class constructs them; left out, they
  // would be default-constructed.
  PlainDecimalArchitectureSignedTypeLP(const PlainDecimalArchitectureSignedTypeLP& other)
      : ValueArchitecture(other), CharBasedValueArchitecture(other),
        PlainDecimalArchitectureSignedLeading(other) {}
  Cloneable* clone() const override { return new PlainDecimalArchitectureSignedTypeLP(*this); }
};
