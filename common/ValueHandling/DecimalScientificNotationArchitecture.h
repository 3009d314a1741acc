// Decimal numbers in scientific notation, written as characters.
#pragma once

#include "common/ValueHandling/DisplayableDecimalArchitecture.h"

// Ties scientific notation to the displayable decimal architectures: it can be copied through
// clone, whose result the caller owns, and can designate itself.
class DecimalScientificNotationArchitecture : public DisplayableDecimalArchitecture {
 public:
  DecimalScientificNotationArchitecture() = default;
  // The virtual bases are initialized by the most derived class, so they must be named here;
  // otherwise they would be default-constructed and the copy would lose their state.
  DecimalScientificNotationArchitecture(const DecimalScientificNotationArchitecture& other)
      : ValueArchitecture(other), CharBasedValueArchitecture(other),
        DisplayableDecimalArchitecture(other) {}
  Cloneable* clone() const override { return new DecimalScientificNotationArchitecture(*this); }
  void designateInto(ValueFormatDesignator& designator, const ValueFormat& format) const override;
};
