// Zoned decimals with a separate leading sign character.
#pragma once

#include "common/ValueHandling/PlainDecimalSignByte.h"
#include "common/ValueHandling/PlainDecimalArchitectureSignedLeading.h"

// Joins the leading position with a separate sign, which takes a byte of its own: a three-byte
// default is "+00", with two digits.
class PlainDecimalArchitectureSignedTypeLS : public PlainDecimalArchitectureSignedLeading<PlainDecimalSeparateSignByte> {
 public:
  PlainDecimalArchitectureSignedTypeLS() = default;
  PlainDecimalArchitectureSignedTypeLS(const PlainDecimalArchitectureSignedTypeLS& other)
      : ValueArchitecture(other), CharBasedValueArchitecture(other),
        PlainDecimalArchitectureSignedLeading(other) {}
  // Copies through the constructor above, and the caller owns the new object.
  Cloneable* clone() const override { return new PlainDecimalArchitectureSignedTypeLS(*this); }
};
