// A fixed-length string of digit characters (character value type).
#pragma once

#include "common/ValueHandling/CharBasedValueArchitecture.h"

class NumericStringArchitecture : public CharBasedValueArchitecture {
 public:
  NumericStringArchitecture() = default;
  NumericStringArchitecture(const NumericStringArchitecture&) = default;
  Cloneable* clone() const override { return new NumericStringArchitecture(*this); }
  int getValueType() const override { return kValueTypeCharacter; }
  // Fixed formats only: designateNumericString.
  void designateInto(ValueFormatDesignator& designator, const ValueFormat& format) const override;
  // Never asked: a broken invariant.
  bool isInterpretedData() const override;
};
