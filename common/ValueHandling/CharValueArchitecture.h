// Plain character text.
#pragma once

#include "common/ValueHandling/CharBasedValueArchitecture.h"

class CharValueArchitecture : public CharBasedValueArchitecture {
 public:
  CharValueArchitecture() = default;
  CharValueArchitecture(const CharValueArchitecture& other) = default;
  Cloneable* clone() const override { return new CharValueArchitecture(*this); }
  int getValueType() const override { return kValueTypeCharacter; }
  // designateFixedChar or designateVariableChar with the encoding with byte order.
  void designateInto(ValueFormatDesignator& designator, const ValueFormat& format) const override;
  bool isInterpretedData() const override { return false; }
};
