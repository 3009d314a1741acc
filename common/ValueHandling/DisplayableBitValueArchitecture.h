// A bit written as text (a digit, "true" or "false").
#pragma once

#include "common/ValueHandling/ValueArchitecture.h"

class DisplayableBitValueArchitecture : public ValueArchitecture {
 public:
  Cloneable* clone() const override { return new DisplayableBitValueArchitecture(*this); }
  int getValueType() const override { return kValueTypeBit; }
  void designateInto(ValueFormatDesignator& designator, const ValueFormat& format) const override;
};
